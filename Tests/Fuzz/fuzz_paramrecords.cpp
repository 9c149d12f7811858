// Arbitrary bytes for every reader of parameter records. The first byte picks the reader:
//   bits 0-2  0 item table, 1 change record, 2 data set, 3 description, 4 preset, 5 bank,
//             6 shared preset list, 7 a preset or bank loaded by name (bit 3: bank)
//   bits 4-5  the data set's shape (numeric of element size 1 or 2, strings, raw data); for
//             loads by name, bit 4 wraps the rest in a valid compressed block of the right tag
//             so that the record reader behind it is reached
//   bit 6     a stream that cannot tell its size, so counts are not checked up front
// Every input is either refused with an error or read; what was read must write, read back and
// write again to the same bytes. A change record that reads is also applied to a storage.
#include "FuzzSupport.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CAudioPresetBank.h"
#include "CConsole.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace lumo;
using fuzz::check;
using fuzz::PlainStream;

namespace {

using Bytes = std::vector<unsigned char>;


// A converter that reads plain numbers, so descriptions naming it resolve.
class CNumberConverter : public CAudioParamConverter {
public:
    static CObject* create() { return new CNumberConverter; }
    double convertStringToReal(const CAudioParamInfo&, int, const CString& text, bool* ok) const override
    {
        return text.getDouble(0.0, ok);
    }
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override
    {
        return convertStringToReal(info, component, text, ok);
    }
    CString convertRealToString(const CAudioParamInfo&, int, double value, const CAudioParamData*, int) const override
    {
        return CString::ftos(value, 3);
    }
};

// The shared tree of the descriptions: "audio.paramcvt.lin" and "audio.paramcvt.pct".
class Environment {
public:
    Environment()
    {
        CConsole::setLogFileName("/dev/null");
        CObject::registerHandlers(CObject::DefHandlers);
        CAudioParamConverter::registerHandlers(handlers);
        CObject::Creators[CString("fuzz:cvt")] = CObject::CObjectCreator{ &CNumberConverter::create, &handlers };
        CObject::Creators[CString("fuzz:folder")] = CObject::CObjectCreator{ &CObject::create, &CObject::DefHandlers };
        auto* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CObject* folder = add(add(shared, "fuzz:folder", "audio"), "fuzz:folder", "paramcvt");
        add(folder, "fuzz:cvt", "lin");
        add(folder, "fuzz:cvt", "pct");
    }

    static CObject* add(CObject* parent, const char* tag, const char* name)
    {
        CObject* child = nullptr;
        long error = parent->addChild(child, CString(tag), CString(name), false);
        if (error == 0)
            error = child->init();
        if (error == 0)
            error = child->initAttrs();
        if (error == 0)
            error = child->initChilds();
        check(error == 0);
        return child;
    }

    CObjectHandlers handlers;
};

template <class Write>
Bytes writtenBy(Write write)
{
    CWriteSeqBuffer out(256);
    check(write(out) == 0);
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    return Bytes(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
}

// The log goes nowhere during the run, so a broken round trip says itself what broke.
[[noreturn]] void failRoundTrip(const char* what, const Bytes& written, const long* error)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    if (error != nullptr) {
        CBuffer<unsigned char, 48> text;
        getErrorChainText(*error).convertToUTF8(text);
        std::fprintf(stderr, "%.*s", text.getCapacity(), reinterpret_cast<const char*>(text.getPtr()));
    }
    std::fprintf(stderr, "written (%zu bytes):", written.size());
    for (const unsigned char b : written)
        std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "\n");
    std::abort();
}

// Reads with read into a fresh record; when that succeeds, the record's own output must read back
// and write the same bytes again.
template <class Record, class Read, class Write>
void readAndRoundTrip(CInputStream& stream, Read read, Write write)
{
    Record first;
    if (isError(read(first, stream)))
        return;
    const Bytes once = writtenBy([&](COutputStream& out) { return write(first, out); });
    Record second;
    CMemoryReader again(once.data(), static_cast<int>(once.size()));
    const long error = read(second, again);
    if (error != 0)
        failRoundTrip("the written bytes do not read back", once, &error);
    if (writtenBy([&](COutputStream& out) { return write(second, out); }) != once)
        failRoundTrip("the record read back writes other bytes", once, nullptr);
}

CAudioParamStorageInfo dataSetShape(unsigned mode)
{
    CAudioParamStorageInfo info;
    const unsigned kind = (mode >> 4) & 3;
    info.elementSize = kind == 1 ? 2 : 1;
    info.dataType = kind >= 2 ? static_cast<int>(kind) - 1 : 0;
    return info;
}

// A change record owns nothing, so its loader travels with it.
struct LoadedRecord {
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData record;
};

struct DataSet {
    CAudioParamStorage storage;
};

void readFrom(CInputStream& stream, unsigned mode)
{
    switch (mode & 7) {
    case 0:
        readAndRoundTrip<CAudioParamData>(
            stream, [](CAudioParamData& t, CInputStream& s) { return t.load(s); },
            [](const CAudioParamData& t, COutputStream& s) { return t.store(s); });
        break;
    case 1:
        readAndRoundTrip<LoadedRecord>(
            stream, [](LoadedRecord& r, CInputStream& s) { return r.loader.load(s, r.record, nullptr); },
            [](const LoadedRecord& r, COutputStream& s) { return r.record.store(s); });
        break;
    case 2:
        readAndRoundTrip<DataSet>(
            stream,
            [mode](DataSet& d, CInputStream& s) {
                d.storage.setInfo(dataSetShape(mode));
                return d.storage.load(s);
            },
            [](const DataSet& d, COutputStream& s) { return d.storage.store(s, -1); });
        break;
    case 3:
        readAndRoundTrip<CAudioParamInfo>(
            stream, [](CAudioParamInfo& i, CInputStream& s) { return i.load(s); },
            [](const CAudioParamInfo& i, COutputStream& s) { return i.store(s); });
        break;
    case 4:
        readAndRoundTrip<CAudioPreset>(
            stream, [](CAudioPreset& p, CInputStream& s) { return p.importData(s); },
            [](const CAudioPreset& p, COutputStream& s) { return p.exportData(s); });
        break;
    case 5:
        readAndRoundTrip<CAudioPresetBank>(
            stream, [](CAudioPresetBank& b, CInputStream& s) { return b.importData(s); },
            [](const CAudioPresetBank& b, COutputStream& s) { return b.exportData(s); });
        break;
    case 6:
        readAndRoundTrip<CAudioPresetBank::CBankList>(
            stream, [](CAudioPresetBank::CBankList& l, CInputStream& s) { return CAudioPresetBank::importList(s, l); },
            [](const CAudioPresetBank::CBankList& l, COutputStream& s) { return CAudioPresetBank::exportList(s, l); });
        break;
    default:
        break;
    }
}

// What applying a record may make beyond its own bytes: the gaps before its offset, filled from
// the defaults (CAudioParamStorage::MaxGapValues doubles, MaxGapItemBytes of items) in two
// groups, with room for what the items cost beyond their estimate.
constexpr long long MaxApplyGrowth = 8LL << 20;

// A change record that reads is applied as a receiver applies it: to a storage of its shape and
// as a redefinition. A damaged record must be ignored or applied, never crash or make memory its
// bytes do not bring; what the storage then holds must write.
void applyRecord(CInputStream& stream, int bytes)
{
    const long long before = fuzz::heldBytes();
    LoadedRecord loaded;
    if (isError(loaded.loader.load(stream, loaded.record, nullptr)))
        return;
    CAudioParamChangeData& record = loaded.record;
    CAudioParamStorage storage;
    if (record.storageInfo.elementSize >= 1 && (!record.storageInfo.hasItems() || record.storageInfo.elementSize == 1))
        storage.setInfo(record.storageInfo);
    storage.setElements(record);
    record.group = CAudioParamChangeData::RedefinitionGroup;
    storage.setElements(record);
    check(fuzz::heldBytes() - before <= MaxApplyGrowth + 16LL * bytes);
    writtenBy([&](COutputStream& out) { return storage.store(out, -1); });
}

// A preset or bank by name from an embedded resource holding the bytes, raw or as the content
// of a valid block.
void loadByName(const unsigned char* data, int size, unsigned mode)
{
    const bool bank = mode & 0x08;
    const int tag = bank ? CAudioPresetBank::FileTag : CAudioPreset::FileTag;
    Bytes resource(data, data + size);
    if (mode & 0x10) {
        CBuffer<unsigned char, 48> payload;
        payload.allocinit(size);
        if (size > 0)
            std::memcpy(payload.getPtr(), data, static_cast<size_t>(size));
        resource = writtenBy([&](COutputStream& out) { return out.writeCompressedData(payload, tag); });
    }
    const CString name("fuzz-record");
    CResourceReader::addMemoryResource(name, resource.data(), static_cast<int>(resource.size()));
    if (bank) {
        CAudioPresetBank record;
        isError(record.load(name));
    } else {
        CAudioPreset record;
        isError(record.load(name));
    }
    CResourceReader::MemoryResList.erase(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Environment env;
    if (size < 1 || size > (1u << 20))
        return 0;
    const unsigned mode = data[0];
    // An exact heap copy, so any read past the bytes is caught.
    Bytes bytes(data + 1, data + size);
    const int length = static_cast<int>(bytes.size());
    if ((mode & 7) == 7) {
        loadByName(bytes.data(), length, mode);
        return 0;
    }
    if (mode & 0x40) {
        PlainStream stream(bytes.data(), length);
        readFrom(stream, mode);
    } else {
        CMemoryReader reader(bytes.data(), length);
        readFrom(reader, mode);
    }
    if ((mode & 7) == 1) {
        CMemoryReader reader(bytes.data(), length);
        applyRecord(reader, length);
    }
    return 0;
}
