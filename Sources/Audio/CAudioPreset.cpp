#include "CAudioPreset.h"

#include "CAudioParamReader.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioPreset")

namespace lumo {

namespace {

// An item in the stream: an empty key and a length of 0.
constexpr int MinItemBytes = 8;

} // namespace

long CAudioPreset::exportData(COutputStream& stream) const
{
    long error = stream.writeString(name);
    if (error == 0)
        error = stream.writeInt32(items.getCount());
    for (auto it = items.begin(); error == 0 && it != items.end(); ++it) {
        const CBuffer<unsigned char, 48>& bytes = it.value().data;
        error = stream.writeString(it.key());
        if (error == 0)
            error = stream.writeInt32(bytes.getCapacity());
        if (error == 0 && bytes.getCapacity() > 0)
            error = stream.write(bytes.getPtr(), bytes.getCapacity());
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPreset::importData(CInputStream& stream)
{
    int dropped = 0;
    return importData(stream, [](const CString&) { return true; }, dropped);
}

long CAudioPreset::importData(CInputStream& stream, const std::function<bool(const CString&)>& keep, int& dropped)
{
    dropped = 0;
    CAudioParamReader reader(stream);
    int count = 0;
    long error = stream.readString(name);
    if (error == 0)
        error = stream.readInt32(count);
    if (error == 0)
        error = reader.checkBytes(count, "item count", MinItemBytes);
    // The entries already here are overwritten in order while the keys read match theirs, as
    // they do when a list is read again over its last reading: no entry is freed and made anew.
    // From the first key that differs on, the rest go and the items are entered as usual.
    auto reuse = items.begin();
    const auto dropRest = [&] {
        while (reuse != items.end()) {
            auto gone = reuse;
            ++reuse;
            items.erase(gone);
        }
    };
    CString key;
    CBuffer<unsigned char, 48> bytes;
    for (int i = 0; error == 0 && i < count; ++i) {
        int length = 0;
        error = stream.readString(key);
        if (error == 0)
            error = reader.readCount(length, "item length", 0, INT32_MAX, 1);
        if (error == 0)
            error = reader.readBytes(bytes, length);
        // An item cut off inside its bytes is not entered. The stored form is in key order.
        if (error != 0)
            break;
        if (!keep(key)) {
            ++dropped;
            continue;
        }
        if (reuse != items.end() && mapkey::compare(key, reuse.key()) == 0) {
            reuse.value().data.moveFrom(bytes);
            ++reuse;
            continue;
        }
        dropRest();
        items.insertNodeLast(key)->value.data.moveFrom(bytes);
    }
    // As if the preset had been cleared first: what was not read over goes.
    dropRest();
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPreset::readFileBlock(const CString& name, int tag, CBuffer<unsigned char, 48>& out)
{
    CResourceReader reader;
    long error = reader.open(name);
    if (error == 0)
        error = reader.readCompressedData(out, tag);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPreset::load(const CString& name)
{
    const auto import = [this](CInputStream& stream) { return importData(stream); };
    if (long error = CAudioPreset::readFile(name, FileTag, import))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
