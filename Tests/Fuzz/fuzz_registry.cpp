// Damaged preset and bank streams for the activations of a small master registry, made afresh
// for every input. The first byte picks the road:
//   bits 0-1  0 activatePreset, 1 activateBank, 2 setDefaultPreset, 3 activatePreset for a group
//   bit 2     wrap: the rest becomes one item of a well-formed preset of the registry's id (the
//             second byte picks its key, a good item of another member goes with it), so that
//             the item reader behind the stream is reached; a bank holds it as its first preset
//   bit 3     persistent parameters included
//   bits 4-5  the group of road 3
// Properties: an activation that returns an error changes no value, no default and no program;
// a wrapped item that does not read for a member that takes it is such an error; a preset that
// does not read changes no default; no input leaves more than 64 MB held beyond the fixture's.
#include "FuzzRegistryTree.h"
#include "FuzzSupport.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamSync.h"
#include "CAudioParamUndo.h"
#include "CConsole.h"
#include "CObjectKeeper.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

using Bytes = std::vector<unsigned char>;

struct Member {
    const char* key;
    int elementSize;
    int dataType;
    bool storable;
    bool persistent;
};

// Keys below "plugin.modMain."; the last names no parameter, so the collector makes one.
const Member Members[] = {
    { "gain", 1, CAudioParamStorageInfo::DataTypeReal, true, false },
    { "pair", 2, CAudioParamStorageInfo::DataTypeReal, true, false },
    { "label", 1, CAudioParamStorageInfo::DataTypeString, true, false },
    { "size", 1, CAudioParamStorageInfo::DataTypeReal, false, true },
    { "preset-name", 1, CAudioParamStorageInfo::DataTypeString, false, true },
};
constexpr int MemberCount = sizeof(Members) / sizeof(Members[0]);
const char* const KeyChoices[] = { "gain", "pair", "label", "size", "preset-name", "unknown" };

// Descriptions outlive every instance: one per member.
class Environment {
public:
    Environment()
    {
        fuzz::registry::registerCreators();
        for (int i = 0; i < MemberCount; ++i) {
            const Member& m = Members[i];
            fuzz::registry::describe(infos[i], CString("plugin.modMain.") + m.key, m.elementSize, m.dataType,
                                     m.storable, m.persistent);
        }
    }

    CAudioParamInfo infos[MemberCount];
};

// One instance: collector, undo history, master registry and the members, registries enabled,
// every member changed away from its defaults so that resets show.
struct Instance {
    explicit Instance(Environment& env) : tree("DRVL")
    {
        tree.addMembers(env.infos, params, MemberCount);
        for (int i = 0; i < MemberCount; ++i) {
            const double v[2] = { 3.0, 4.0 };
            if (env.infos[i].storageInfo.dataType == CAudioParamStorageInfo::DataTypeString)
                params[i]->setStringElement(0, 0, CString("Edited"), nullptr, nullptr, CAudioParamDist());
            else {
                CAudioParamChangeData record;
                record.storageInfo = env.infos[i].storageInfo;
                record.elementCount = 1;
                record.isReplacing = true;
                record.values = v;
                params[i]->setElements(record, nullptr, CAudioParamDist());
            }
        }
    }

    // Every member's values and reset values, and the programs' names.
    Bytes snapshot()
    {
        CWriteSeqBuffer out(256);
        for (CAudioParam* param : params) {
            CAudioParamSync sync(param, nullptr);
            check(sync.getStorage().store(out, -1) == 0);
            check(param->getDefaultStorage().store(out, -1) == 0);
        }
        for (int i = 0; i < master->getProgramCount(); ++i)
            check(out.writeString(master->getProgramName(i)) == 0);
        CBuffer<unsigned char, 48> bytes;
        out.moveToBuffer(bytes);
        return Bytes(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
    }

    fuzz::registry::Tree tree;
    CAudioParamRegistry* const& master = tree.master;
    CAudioParam* params[MemberCount] = {};
};

Bytes written(const CAudioPreset* preset, const CAudioPresetBank* bank)
{
    CWriteSeqBuffer out(256);
    check(!isError(preset != nullptr ? preset->exportData(out) : bank->exportData(out)));
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    return Bytes(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
}

// Whether the bytes read as a state item of that member's shape: what an activation checks.
bool itemReads(const CAudioParamInfo& info, const unsigned char* data, int size)
{
    CMemoryReader reader(data, size);
    CString name;
    if (isError(reader.readString(name)))
        return false;
    CAudioParamStorage loaded;
    loaded.setInfo(info.storageInfo);
    return !isError(loaded.load(reader));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    static fuzz::MemoryBound memory;
    if (size < 1)
        return 0;
    const unsigned mode = data[0];
    const int road = mode & 3;
    const bool wrap = (mode & 4) != 0;
    const bool includePersistent = (mode & 8) != 0 && road != 2;
    const int group = road == 3 ? static_cast<int>((mode >> 4) & 3) - 1 : -1;

    Instance instance(env);
    memory.settle();
    const int members = instance.master->getMemberCount();
    Bytes stream(data + 1, data + size);
    // Set when the wrapped item must be refused: a member takes it and it does not read.
    bool mustFail = false;
    if (wrap && size >= 2) {
        const int choice = data[1] % 6;
        const unsigned char* item = data + 2;
        const int itemSize = static_cast<int>(size - 2);
        CAudioPreset preset;
        preset.name = CString("DRVL:Fuzzed");
        // A good item first, so that a refusal after it shows.
        const int goodMember = choice == 0 ? 1 : 0;
        CBuffer<unsigned char, 48> good;
        instance.params[goodMember]->exportStorage(good, nullptr, -1);
        preset.items[CString(Members[goodMember].key)].data.copy(good);
        CAudioPresetItem& fuzzed = preset.items[CString(KeyChoices[choice])];
        fuzzed.data.allocinit(itemSize);
        for (int i = 0; i < itemSize; ++i)
            fuzzed.data[i] = item[i];
        if (choice < MemberCount) {
            const Member& m = Members[choice];
            const bool takes = m.storable || (m.persistent && includePersistent);
            mustFail = takes && !itemReads(env.infos[choice], item, itemSize);
        }
        if (road == 1) {
            // The registry has one program: the wrapped preset replaces it, the next is ignored.
            CAudioPresetBank bank;
            bank.presets.add() = preset;
            bank.presets.add().name = CString("DRVL:Ignored");
            stream = written(nullptr, &bank);
        } else {
            stream = written(&preset, nullptr);
        }
    }

    const Bytes before = instance.snapshot();
    CMemoryReader reader(stream.data(), static_cast<int>(stream.size()));
    long error = 0;
    switch (road) {
    case 0:
    case 3:
        error = instance.master->activatePreset(reader, includePersistent, group);
        break;
    case 1:
        error = instance.master->activateBank(reader, includePersistent);
        break;
    default: {
        CAudioPreset probe;
        CMemoryReader probeReader(stream.data(), static_cast<int>(stream.size()));
        const bool reads = !isError(probe.importData(probeReader));
        instance.master->setDefaultPreset(reader);
        if (!reads || mustFail)
            check(instance.snapshot() == before);
        check(instance.master->getMemberCount() <= members);
        memory.check();
        return 0;
    }
    }
    if (mustFail)
        check(error != 0);
    if (error != 0)
        check(instance.snapshot() == before);
    isError(error);
    // Keys that name no member never make one, and nothing the input asks for outlives it.
    check(instance.master->getMemberCount() <= members);
    memory.check();
    return 0;
}
