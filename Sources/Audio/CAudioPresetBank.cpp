#include "CAudioPresetBank.h"

#include "CAudioParamReader.h"
#include "CCompressedBlockReader.h"
#include "CFileReader.h"
#include "COutputSizeStream.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"
#include "PresetPlainForm.h"
#include "PresetShownName.h"
#include "StoredName.h"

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
    return { CAudioPreset::MaxItemCount,
             CAudioPresetBank::MaxPresetCount,
             CAudioPresetBank::MaxListBankCount,
             CAudioPresetBank::MaxListPresetCount,
             CAudioPresetBank::MaxBankItemCount,
             CAudioPresetBank::MaxListItemCount,
             CAudioPresetBank::MaxListCost - formBytes,
             CAudioPreset::ItemHeldBytes };
}

// What a list read from the stream may cost: its bytes, as the block that holds them (when the
// stream tells them), and then its records.
CAudioPreset::CHeldCost listCostOf(CInputStream& stream)
{
    const long long remaining = CAudioParamReader(stream).remainingBytes();
    return { remaining > 0 ? remaining : 0, CAudioPresetBank::MaxListCost };
}

// A bank's head as every list reader reads it: its name (its cost taken) and its preset count,
// at most most.
long readBankHead(CInputStream& stream, CString& name, int& count, int most, CAudioPreset::CHeldCost* cost)
{
    const CAudioParamReader reader(stream);
    long error = storedname::read(stream, name);
    if (error == 0 && cost != nullptr)
        error = cost->take(CAudioPreset::heldBytes(name));
    if (error == 0)
        error = stream.readInt32(count);
    if (error == 0)
        error = reader.checkRange(count, "preset count", 0, most);
    if (error == 0)
        error = reader.checkBytes(count, "preset count", MinRecordBytes);
    // A refused count is no count: the caller's running bounds subtract it.
    if (error != 0)
        count = 0;
    return error;
}

// Reads count records of a list in turn; a count outside 0 ... most is refused before anything
// is read. The list is sized to count up front only when the stream has vouched for the bytes;
// otherwise it keeps at most its present records and grows as records arrive, so a forged count
// allocates nothing ahead of the data. readRun(records, n) may take up to n records at once and
// says how many it read (0: read the next one alone). walking: every record is read over one,
// which is all the list then holds.
template <class T, class Read, class ReadRun>
long readRecords(CInputStream& stream, CStructArray<T, 32>& list, int count, int most, const char* field, bool walking,
                 Read read, ReadRun readRun)
{
    const CAudioParamReader reader(stream);
    if (long error = reader.checkRange(count, field, 0, most))
        return error;
    if (long error = reader.checkBytes(count, field, MinRecordBytes))
        return error;
    if (walking) {
        list.setItemCount(std::min(count, 1));
        for (int i = 0; i < count; ++i)
            if (long error = read(list[0]))
                return error;
        return 0;
    }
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

long long CAudioPresetBank::heldBytes() const
{
    long long held = CAudioPreset::heldBytes(name);
    for (int p = 0; p < presets.getCount(); ++p)
        held += presets[p].heldBytes();
    return held;
}

long long CAudioPresetBank::heldBytes(const CBankList& banks)
{
    long long held = 0;
    for (int k = 0; k < banks.getCount(); ++k)
        held += banks[k].heldBytes();
    return held;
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
    long error = storedname::write(stream, name);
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
    CAudioPreset::CHeldCost cost{ 0, MaxBankCost };
    int count = 0;
    return readBank(stream, MaxPresetCount, itemsLeft, CReading{ nullptr, false, false, &cost }, count);
}

long CAudioPresetBank::readBank(CInputStream& stream, int mostPresets, int& itemsLeft, const CReading& how, int& count)
{
    count = 0;
    CAudioPreset::CHeldCost* const cost = how.checked ? nullptr : how.cost;
    long error = storedname::read(stream, name);
    if (error == 0 && cost != nullptr)
        error = cost->take(CAudioPreset::heldBytes(name));
    // Moved in: the string read whole gives its block back.
    if (error == 0 && how.namesShown && name.getLength() > presetname::MostShown)
        name = presetname::shown(name);
    if (error == 0)
        error = stream.readInt32(count);
    const int mostItems = std::min(itemsLeft, MaxBankItemCount);
    int left = mostItems;
    // Presets in memory are read several at a time while they have the plain form (every item
    // entered).
    auto* memory = how.keep == nullptr && !how.namesShown ? dynamic_cast<CMemoryReader*>(&stream) : nullptr;
    if (error == 0)
        error = readRecords(
            stream, presets, count, mostPresets, "preset count", how.walking,
            [&](CAudioPreset& preset) {
                const long failed = preset.importBounded(stream, left, how.keep, how.checked, how.cost);
                if (failed == 0 && how.namesShown && preset.name.getLength() > presetname::MostShown)
                    preset.name = presetname::heldForShowing(preset.name);
                return failed;
            },
            [&](CAudioPreset* const* run, int n) {
                return memory != nullptr ? CAudioPreset::importPlainRun(*memory, run, n, left, how.checked, how.cost)
                                         : 0;
            });
    itemsLeft -= mostItems - left;
    if (error != 0) {
        count = 0;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CAudioPresetBank::load(const CString& name)
{
    CAudioPreset::CHeldCost cost{ 0, MaxBankCost };
    if (const long error = loadBounded(name, cost))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::load(const CString& name, long long room, CRecordFileRefusal& why)
{
    why = CRecordFileRefusal::probe(name, FileTag, MaxFormBytes);
    if (why.why != CRecordFileRefusal::EWhy::None)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioPresetBank_load_Refused Bank file '%1' refused.", name);
    // The store holds the bank's form besides its records.
    CAudioPreset::CHeldCost cost{ 0, room - why.bytes };
    const long error = cost.most < 0 ? cost.take(0) : loadBounded(name, cost, &why.after);
    if (error == 0)
        return 0;
    why.why = cost.isPassed()    ? CRecordFileRefusal::EWhy::NoRoom
              : why.after > 0 ? CRecordFileRefusal::EWhy::BytesAfter
                              : CRecordFileRefusal::EWhy::Damaged;
    if (cost.isPassed())
        why.most = room;
    return LUMO_ERROR_PASS(error, getFullName());
}

long CAudioPresetBank::loadBounded(const CString& name, CAudioPreset::CHeldCost& cost, long long* after)
{
    CResourceReader file;
    CCompressedBlockReader block;
    long error = file.open(name);
    if (error == 0)
        error = block.open(file, FileTag, MaxFormBytes);
    int itemsLeft = MaxBankItemCount;
    int count = 0;
    if (error == 0)
        error = readBank(block, MaxPresetCount, itemsLeft, CReading{ nullptr, false, false, &cost }, count);
    if (error == 0)
        error = CAudioPreset::checkEnd(block, "record");
    // The block's end and check value come last: nothing read counts before they are good.
    if (error == 0)
        error = block.finish();
    // The file ends with its block: bytes after it are no part of a bank file, however large.
    if (const long long beyond = error == 0 ? CRecordFileRefusal::bytesAfter(file, block) : 0; beyond > 0) {
        if (after != nullptr)
            *after = beyond;
        error = LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioPresetBank_load_BytesAfter Bank file '%1' goes on for %2 bytes after its bank.", name,
            CString::itos(beyond));
    }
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

long CAudioPresetBank::importShownList(CInputStream& stream, CBankList& banks, CBankList& spare,
                                       const CAudioPreset::ItemFilter& keep)
{
    return importList(stream, banks, spare, &keep, true);
}

long CAudioPresetBank::importList(CInputStream& stream, CBankList& banks, CBankList& spare,
                                  const CAudioPreset::ItemFilter* keep, bool namesShown)
{
    // A list in memory whose every byte has been checked cannot fail halfway: it is read over
    // the banks themselves, whose entries it mostly matches, and one list stays in the cache
    // instead of two. A list of other texts is walked whole before.
    if (auto* memory = dynamic_cast<CMemoryReader*>(&stream)) {
        int available = 0;
        const unsigned char* data = memory->peek(available);
        if (presetform::isPlainList(data, available, listLimits(available)))
            return readList(stream, banks, CReading{ keep, true, false, nullptr, namesShown });
        // Walked as it would be read aside, refused as that would refuse it.
        CMemoryReader walked(*memory);
        CAudioPreset::CHeldCost cost = listCostOf(walked);
        if (const long error = checkList(walked, cost))
            return error;
        return readList(stream, banks, CReading{ keep, false, false, nullptr, namesShown });
    }
    // Read aside: a damaged block must leave the caller's banks whole, not half replaced.
    if (const long error = readWholeList(stream, spare, CReading{ keep, false, false, nullptr, namesShown }))
        return error;
    // Handing the read banks over by swap: a copy would cost as much again as the read itself.
    banks.swap(spare);
    return 0;
}

long CAudioPresetBank::readList(CInputStream& stream, CBankList& banks, const CReading& how)
{
    // The presets, items and cost of all banks share one bound each: a bank may bring what the
    // earlier ones left.
    int left = MaxListPresetCount;
    int itemsLeft = MaxListItemCount;
    CAudioPreset::CHeldCost ownCost = listCostOf(stream);
    CReading bankHow = how;
    if (bankHow.cost == nullptr)
        bankHow.cost = &ownCost;
    int count = 0;
    long error = stream.readInt32(count);
    if (error == 0)
        error = readRecords(
            stream, banks, count, MaxListBankCount, "bank count", how.walking,
            [&](CAudioPresetBank& bank) {
                int presets = 0;
                const long failed = bank.readBank(stream, std::min(left, MaxPresetCount), itemsLeft, bankHow, presets);
                left -= presets;
                return failed;
            },
            [](CAudioPresetBank* const*, int) { return 0; });
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::importListPreset(CInputStream& stream, int bank, int index, CAudioPreset& out)
{
    CAudioPreset::CHeldCost cost = listCostOf(stream);
    if (const long error = walkList(stream, cost, bank, index, &out))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::importListBankName(CInputStream& stream, int bank, CString& name)
{
    CAudioPreset::CHeldCost cost = listCostOf(stream);
    if (const long error = walkList(stream, cost, bank, -1, nullptr, &name))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::checkList(CInputStream& stream, CAudioPreset::CHeldCost& cost)
{
    // The list reader itself, keeping one bank of one preset's name at a time: it refuses exactly
    // what a reading refuses, with the same message.
    const CAudioPreset::ItemFilter none;
    CBankList walked;
    return readWholeList(stream, walked, CReading{ &none, false, true, &cost });
}

long CAudioPresetBank::readWholeList(CInputStream& stream, CBankList& banks, const CReading& how)
{
    if (const long error = readList(stream, banks, how))
        return error;
    if (const long error = CAudioPreset::checkEnd(stream, "bank list"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::walkList(CInputStream& stream, CAudioPreset::CHeldCost& cost, int bank, int index,
                                CAudioPreset* out, CString* bankName)
{
    const CAudioPreset::ItemFilter none;
    const CAudioParamReader reader(stream);
    int count = 0;
    long error = stream.readInt32(count);
    if (error == 0)
        error = reader.checkRange(count, "bank count", 0, MaxListBankCount);
    if (error == 0)
        error = reader.checkBytes(count, "bank count", MinRecordBytes);
    if (error == 0 && (out != nullptr || bankName != nullptr))
        error = reader.checkRange(bank, "bank index", 0, count - 1);
    // The bounds as the list reader counts them; the presets passed over keep only their names,
    // one at a time.
    int presetsLeft = MaxListPresetCount;
    int itemsLeft = MaxListItemCount;
    CAudioPreset passed;
    CString name;
    for (int k = 0; error == 0 && k < count; ++k) {
        int presets = 0;
        error = readBankHead(stream, name, presets, std::min(presetsLeft, MaxPresetCount), &cost);
        if (error == 0 && bankName != nullptr && k == bank) {
            *bankName = name;
            return 0;
        }
        if (error == 0 && out != nullptr && k == bank)
            error = reader.checkRange(index, "preset index", 0, presets - 1);
        const int mostItems = std::min(itemsLeft, MaxBankItemCount);
        int left = mostItems;
        for (int p = 0; error == 0 && p < presets; ++p) {
            if (out != nullptr && k == bank && p == index)
                return out->importBounded(stream, left, nullptr, false, &cost);
            error = passed.importBounded(stream, left, &none, false, &cost);
        }
        presetsLeft -= presets;
        itemsLeft -= mostItems - left;
    }
    if (error == 0)
        error = CAudioPreset::checkEnd(stream, "bank list");
    return error;
}

int CAudioPresetBank::wholeLength(CAppData& store, const CString& key)
{
    const CString path = store.getUserFile(key);
    if (path.isEmpty())
        return 0;
    CFileReader file;
    CCompressedBlockReader block;
    long error = file.open(path, false);
    if (error == 0)
        error = block.open(file, ListTag, MaxListFormBytes);
    long long length = 0;
    if (error == 0)
        error = block.getSize(length);
    CAudioPreset::CHeldCost cost = listCostOf(block);
    if (error == 0)
        error = checkList(block, cost);
    if (error == 0)
        error = block.finish();
    return isError(error) ? 0 : static_cast<int>(length);
}

CAppData::EDataState CAudioPresetBank::readStore(CAppData& store, const CString& key, bool forceReload,
                                                 CAppData::CSharedBlock& block, bool isHolding,
                                                 const std::function<void()>& letGoHeld)
{
    const CAppData::CBlockCheck check = [](CInputStream& stream, CString& reason) {
        CAudioPreset::CHeldCost cost = listCostOf(stream);
        const long long formBytes = cost.held;
        const long error = checkList(stream, cost);
        if (error != 0 && cost.isPassed())
            reason = refusalText(formBytes);
        return error;
    };
    // The readers keep what they read: the block they read before goes first, never held beside
    // the new one.
    if (forceReload) {
        const int length = isHolding ? wholeLength(store, key) : 0;
        // The replacement reads whole: what was read before goes before it inflates.
        if (length > 0 && letGoHeld)
            letGoHeld();
        store.letGo(key, length);
    }
    return store.getShared(key, block, ListTag, forceReload, MaxListFormBytes, check);
}

CString CAudioPresetBank::refusalText(long long formBytes)
{
    return CRecordFileRefusal::megabytes(formBytes) + ", over " + CString::itos(MaxListCost >> 20) + " MB once read";
}

bool CAudioPresetBank::readStoredPreset(CAppData& store, const CString& key, int bank, int index, const CString& name,
                                        CAudioPreset& out)
{
    CAppData::CSharedBlock block;
    if (readStore(store, key, false, block) != CAppData::EDataState::Read || block == nullptr)
        return false;
    CMemoryReader reader(*block);
    if (isError(importListPreset(reader, bank, index, out)))
        return false;
    // A list shown by its names may hold them cut: a name is the one shown when it is cut alike.
    return presetname::heldForShowing(out.name).compare(presetname::heldForShowing(name)) == 0;
}

} // namespace lumo
