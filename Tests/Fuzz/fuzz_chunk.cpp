// Damaged state chunks for the instance object's SetChunk, and damaged "ccmap" values for the
// controller table. The first byte picks the road:
//   bit 0  0: SetChunk; 1: the controller table reads the rest
//   bit 1  wrap: the rest becomes the content of a well-formed "aprs" block, so that the
//          registry's preset reader behind the block is reached
// Properties: SetChunk answers 0 for its chunk ID and changes nothing unless the whole blob
// read; keys that name no member never make one; no input leaves more than 64 MB held beyond
// the fixture's; the controller table keeps every entry empty.
#include "FuzzRegistryTree.h"
#include "FuzzSupport.h"
#include "CAppData.h"
#include "CAudioCCTable.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamSync.h"
#include "CAudioParamUndo.h"
#include "CAudioWrapperAAX.h"
#include "CConsole.h"
#include "CObjectKeeper.h"
#include "CWriteSeqBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* Keys[] = { "plugin.modMain.gain", "plugin.modMain.drive", "plugin.modMain.preset-name" };
constexpr int KeyCount = 3;

// The instance object with a master registry of its own in place of a built engine: SetChunk
// and the state calls reach only the registry.
class ChunkInstance : public CAudioWrapperAAX {
public:
    explicit ChunkInstance(CAudioParamRegistry* registry) { masterRegistry = registry; }
    ~ChunkInstance() override { masterRegistry = nullptr; }
};

class Environment {
public:
    Environment()
    {
        fuzz::registry::registerCreators();
        for (int i = 0; i < KeyCount; ++i) {
            const bool text = i == 2;
            fuzz::registry::describe(infos[i], CString(Keys[i]), 1,
                                     text ? CAudioParamStorageInfo::DataTypeString : CAudioParamStorageInfo::DataTypeReal,
                                     !text, text);
        }
    }

    CAudioParamInfo infos[KeyCount];
};

struct Instance {
    explicit Instance(Environment& env) : tree("Drvl")
    {
        tree.addMembers(env.infos, params, KeyCount);
        instance = new ChunkInstance(master);
    }
    ~Instance() { delete instance; }

    // The state chunk as the host would save it.
    Bytes chunk()
    {
        uint32_t size = 0;
        check(instance->GetChunkSize(1, &size) == HostResults::Ok);
        Bytes bytes(size);
        HostChunk c;
        c.size = static_cast<int32_t>(size);
        c.data = bytes.data();
        check(instance->GetChunk(1, &c) == HostResults::Ok);
        bytes.resize(static_cast<size_t>(c.size));
        return bytes;
    }

    fuzz::registry::Tree tree;
    CAudioParamRegistry* const& master = tree.master;
    CAudioParam* params[KeyCount] = {};
    ChunkInstance* instance = nullptr;
};

Bytes wrapped(const unsigned char* data, size_t size)
{
    CBuffer<unsigned char, 48> content;
    content.allocinit(static_cast<int>(size));
    if (size > 0)
        std::memcpy(content.getPtr(), data, size);
    CWriteSeqBuffer out(256);
    check(out.writeCompressedData(content, makeTag("aprs")) == 0);
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    return Bytes(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    static fuzz::MemoryBound memory;
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;

    if (mode & 1) {
        CAudioCCTable table;
        const long error = table.loadTableFrom(data, static_cast<int>(size));
        isError(error);
        for (int n = 0; n < CAudioCCTable::ControllerCount; ++n)
            check(table.getEntry(n) == nullptr);
        return 0;
    }

    Instance instance(env);
    memory.settle();
    const int members = instance.master->getMemberCount();
    const Bytes before = instance.chunk();
    const Bytes blob = (mode & 2) ? wrapped(data, size) : Bytes(data, data + size);
    HostChunk chunk;
    chunk.chunkId = 1;
    chunk.size = static_cast<int32_t>(blob.size());
    chunk.data = const_cast<unsigned char*>(blob.data());
    check(instance.instance->SetChunk(1, &chunk) == HostResults::Ok);
    // A blob that does not decode whole changes nothing.
    CMemoryReader reader(blob.data(), static_cast<int>(blob.size()));
    CBuffer<unsigned char, 48> block;
    if (blob.empty() || isError(reader.readCompressedData(block, makeTag("aprs"))))
        check(instance.chunk() == before);
    check(instance.master->getMemberCount() <= members);
    memory.check();
    return 0;
}
