#include "CAudioPresetBank.h"

#include "CAudioParamReader.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioPresetBank")

namespace lumo {

namespace {

// A preset or a bank in the stream: an empty name and a count of 0.
constexpr int MinRecordBytes = 8;

// Reads count records of a list in turn. The list is sized to count up front only when the
// stream has vouched for the bytes; otherwise it keeps at most its present records and grows as
// records arrive, so a forged count allocates nothing ahead of the data.
template <class T, class Read>
long readRecords(CInputStream& stream, CStructArray<T, 32>& list, int count, const char* field, Read read)
{
    count = count > 0 ? count : 0;
    const CAudioParamReader reader(stream);
    if (long error = reader.checkBytes(count, field, MinRecordBytes))
        return error;
    const bool vouched = reader.remainingBytes() >= 0;
    list.setItemCount(vouched || count < list.getCount() ? count : list.getCount());
    for (int i = 0; i < count; ++i) {
        if (i == list.getCount())
            list.add();
        if (long error = read(list[i]))
            return error;
    }
    return 0;
}

} // namespace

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

long CAudioPresetBank::importData(CInputStream& stream)
{
    int count = 0;
    long error = stream.readString(name);
    if (error == 0)
        error = stream.readInt32(count);
    if (error == 0)
        error = readRecords(stream, presets, count, "preset count",
                            [&](CAudioPreset& preset) { return preset.importData(stream); });
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPresetBank::load(const CString& name)
{
    const auto import = [this](CInputStream& stream) { return importData(stream); };
    if (long error = CAudioPreset::readFile(name, FileTag, import))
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
    // Read aside: a damaged block must leave the caller's banks whole, not half replaced.
    int count = 0;
    long error = stream.readInt32(count);
    if (error == 0)
        error = readRecords(stream, spare, count, "bank count",
                            [&](CAudioPresetBank& bank) { return bank.importData(stream); });
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // Handing the read banks over by swap: a copy would cost as much again as the read itself.
    banks.swap(spare);
    return 0;
}

} // namespace lumo
