#include "CAudioPresetBank.h"

#include "CAudioParamReader.h"
#include "CCompressedBlockReader.h"
#include "COutputSizeStream.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"
#include "PresetPlainForm.h"

#include <algorithm>
#include <utility>

LUMO_SOURCE_FILE("Sources/Audio/CAudioPresetBank")

namespace lumo {

namespace {

using presetform::MinRecordBytes;
// Most records handed to one run.
constexpr int RunRecords = 16;

// The limits of a list of formBytes bytes.
presetform::Limits listLimits(long long formBytes)
{
    return { CAudioPreset::MaxItemCount,           CAudioPresetBank::MaxPresetCount,
             CAudioPresetBank::MaxListBankCount,   CAudioPresetBank::MaxListPresetCount,
             CAudioPresetBank::MaxBankItemCount,   CAudioPresetBank::listItemBound(formBytes) };
}

// The items a list read from the stream may bring: by what its bytes leave of the list's cost
// when the stream tells how many there are, else by the items bound alone.
int listItemsFor(CInputStream& stream)
{
    const long long remaining = CAudioParamReader(stream).remainingBytes();
    return remaining >= 0 ? CAudioPresetBank::listItemBound(remaining) : CAudioPresetBank::MaxListItemCount;
}

// Reads count records of a list in turn; a count outside 0 ... most is refused before anything
// is read. The list is sized to count up front only when the stream has vouched for the bytes;
// otherwise it keeps at most its present records and grows as records arrive, so a forged count
// allocates nothing ahead of the data. readRun(records, n) may take up to n records at once and
// says how many it read (0: read the next one alone).
template <class T, class Read, class ReadRun>
long readRecords(CInputStream& stream, CStructArray<T, 32>& list, int count, int most, const char* field, Read read,
                 ReadRun readRun)
{
    const CAudioParamReader reader(stream);
    if (long error = reader.checkRange(count, field, 0, most))
        return error;
    if (long error = reader.checkBytes(count, field, MinRecordBytes))
        return error;
    const bool vouched = reader.remainingBytes() >= 0;
    list.setItemCount(vouched || count < list.getCount() ? count : list.getCount());
    T* run[RunRecords];
    for (int i = 0; i < count;) {
        if (i == list.getCount())
            list.add();
        const int most = std::min({ RunRecords, count - i, list.getCount() - i });
        for (int k = 0; k < most; ++k)
            run[k] = &list[i + k];
        if (const int taken = readRun(run, most); taken > 0) {
            i += taken;
            continue;
        }
        if (long error = read(list[i]))
            return error;
        ++i;
    }
    return 0;
}

} // namespace

int CAudioPresetBank::listItemBound(long long formBytes)
{
    const long long room = MaxListCost - memoryCost(formBytes, 0);
    return room <= 0 ? 0 : static_cast<int>(std::min<long long>(MaxListItemCount, room / ItemHeldBytes));
}

long long CAudioPresetBank::countItems(const CBankList& banks)
{
    long long items = 0;
    for (int k = 0; k < banks.getCount(); ++k)
        for (int p = 0; p < banks[k].getItemCount(); ++p)
            items += banks[k][p].items.getCount();
    return items;
}

CAudioPresetBank& CAudioPresetBank::operator=(CAudioPresetBank&& other) noexcept
{
    if (&other == this)
        return *this;
    std::swap(name, other.name);
    presets.swap(other.presets);
    return *this;
}

CAudioPresetBank& CAudioPresetBank::operator=(const CAudioPresetBank& other)
{
    if (&other == this)
        return *this;
    name = other.name;
    presets.setItemCount(other.presets.getCount());
    for (int i = 0; i < other.presets.getCount(); ++i)
        presets[i] = other.presets[i];
    return *this;
}

long CAudioPresetBank::exportData(COutputStream& stream) const
{
    long error = stream.writeString(name);
    if (error == 0)
        error = stream.writeInt32(presets.getCount());
    for (int i = 0; error == 0 && i < presets.getCount(); ++i)
        error = presets[i].exportData(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long long CAudioPresetBank::formBytes() const
{
    COutputSizeStream size;
    // The size stream never fails: an export failing on its own (a name no reader takes) is
    // met again where the bank is written.
    isError(exportData(size));
    return size.getSize();
}

long CAudioPresetBank::importData(CInputStream& stream)
{
    int itemsLeft = MaxBankItemCount;
    return readBank(stream, MaxPresetCount, itemsLeft, nullptr);
}

long CAudioPresetBank::readBank(CInputStream& stream, int mostPresets, int& itemsLeft,
                                const CAudioPreset::ItemFilter* keep, bool checked)
{
    int count = 0;
    long error = stream.readRecordString(name);
    if (error == 0)
        error = stream.readInt32(count);
    const int mostItems = std::min(itemsLeft, MaxBankItemCount);
    int left = mostItems;
    // Presets in memory are read several at a time while they have the plain form (every item
    // entered).
    auto* memory = keep == nullptr ? dynamic_cast<CMemoryReader*>(&stream) : nullptr;
    if (error == 0)
        error = readRecords(
            stream, presets, count, mostPresets, "preset count",
            [&](CAudioPreset& preset) { return preset.importBounded(stream, left, keep, checked); },
            [&](CAudioPreset* const* run, int n) {
                return memory != nullptr ? CAudioPreset::importPlainRun(*memory, run, n, left, checked) : 0;
            });
    itemsLeft -= mostItems - left;
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::load(const CString& name)
{
    CResourceReader file;
    CCompressedBlockReader block;
    long error = file.open(name);
    if (error == 0)
        error = block.open(file, FileTag, MaxFormBytes);
    if (error == 0)
        error = importData(block);
    if (error == 0)
        error = CAudioPreset::checkEnd(block, "record");
    // The block's end and check value come last: nothing read counts before they are good.
    if (error == 0)
        error = block.finish();
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::exportList(COutputStream& stream, const CBankList& banks)
{
    long error = stream.writeInt32(banks.getCount());
    for (int i = 0; error == 0 && i < banks.getCount(); ++i)
        error = banks[i].exportData(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::importList(CInputStream& stream, CBankList& banks)
{
    CBankList spare;
    return importList(stream, banks, spare);
}

long CAudioPresetBank::importList(CInputStream& stream, CBankList& banks, CBankList& spare)
{
    return importList(stream, banks, spare, nullptr);
}

long CAudioPresetBank::importList(CInputStream& stream, CBankList& banks, CBankList& spare,
                                  const CAudioPreset::ItemFilter& keep)
{
    return importList(stream, banks, spare, &keep);
}

long CAudioPresetBank::importList(CInputStream& stream, CBankList& banks, CBankList& spare,
                                  const CAudioPreset::ItemFilter* keep)
{
    // A list in memory whose every byte has been checked cannot fail halfway: it is read over
    // the banks themselves, whose entries it mostly matches, and one list stays in the cache
    // instead of two.
    if (auto* memory = dynamic_cast<CMemoryReader*>(&stream)) {
        int available = 0;
        const unsigned char* data = memory->peek(available);
        if (presetform::isPlainList(data, available, listLimits(available)))
            return readList(stream, banks, keep, true);
    }
    // Read aside: a damaged block must leave the caller's banks whole, not half replaced.
    if (const long error = readList(stream, spare, keep))
        return error;
    if (const long error = CAudioPreset::checkEnd(stream, "bank list"))
        return LUMO_ERROR_PASS(error, getFullName());
    // Handing the read banks over by swap: a copy would cost as much again as the read itself.
    banks.swap(spare);
    return 0;
}

long CAudioPresetBank::readList(CInputStream& stream, CBankList& banks, const CAudioPreset::ItemFilter* keep,
                                bool checked)
{
    // The presets and items of all banks share one bound each: a bank may bring what the
    // earlier ones left.
    int left = MaxListPresetCount;
    int itemsLeft = listItemsFor(stream);
    int count = 0;
    long error = stream.readInt32(count);
    if (error == 0)
        error = readRecords(
            stream, banks, count, MaxListBankCount, "bank count",
            [&](CAudioPresetBank& bank) {
                const long failed = bank.readBank(stream, std::min(left, MaxPresetCount), itemsLeft, keep, checked);
                left -= bank.getItemCount();
                return failed;
            },
            [](CAudioPresetBank* const*, int) { return 0; });
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::importListPreset(CInputStream& stream, int bank, int index, CAudioPreset& out)
{
    const CAudioPreset::ItemFilter none;
    const CAudioParamReader reader(stream);
    int itemsLeft = listItemsFor(stream);
    int count = 0;
    long error = stream.readInt32(count);
    if (error == 0)
        error = reader.checkRange(count, "bank count", 0, MaxListBankCount);
    if (error == 0)
        error = reader.checkRange(bank, "bank index", 0, count - 1);
    // The bounds as the list reader counts them, up to the preset asked for.
    int presetsLeft = MaxListPresetCount;
    CAudioPreset passed;
    CString name;
    for (int k = 0; error == 0 && k <= bank; ++k) {
        int presets = 0;
        error = stream.readRecordString(name);
        if (error == 0)
            error = stream.readInt32(presets);
        if (error == 0)
            error = reader.checkRange(presets, "preset count", 0, std::min(presetsLeft, MaxPresetCount));
        if (error == 0 && k == bank)
            error = reader.checkRange(index, "preset index", 0, presets - 1);
        const int mostItems = std::min(itemsLeft, MaxBankItemCount);
        int left = mostItems;
        for (int p = 0; error == 0 && p < presets; ++p) {
            if (k == bank && p == index) {
                error = out.importBounded(stream, left, nullptr);
                if (error != 0)
                    break;
                return 0;
            }
            error = passed.importBounded(stream, left, &none);
        }
        presetsLeft -= presets;
        itemsLeft -= mostItems - left;
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

bool CAudioPresetBank::readStoredPreset(CAppData& store, const CString& key, int bank, int index, const CString& name,
                                        CAudioPreset& out)
{
    CAppData::CSharedBlock block;
    if (store.getShared(key, block, ListTag, false, MaxListFormBytes) != CAppData::EDataState::Read ||
        block == nullptr)
        return false;
    CMemoryReader reader(*block);
    if (isError(importListPreset(reader, bank, index, out)))
        return false;
    return out.name.compare(name) == 0;
}

} // namespace lumo
