// Arbitrary bytes as one editor request to an engine: a master registry with a factory bank, a
// parameter of three groups and a string parameter naming the preset. Before the request the
// engine has a parameter listener 1, a registry listener 1 and an open undo record 1, so that
// requests naming them reach the registry and the parameters (presets come from user files).
// Every request either fails with an error or runs; the engine is built anew for each input.
// Descriptions carry no converters: nothing here converts text.
#include "FuzzSupport.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioPresetBank.h"
#include "CConsole.h"
#include "CMemoryReader.h"
#include "CParamInterfaceBase.h"
#include "CParamInterfaceUni.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

class CFuzzInterfaceBase : public CParamInterfaceBase {
public:
    static CObject* create() { return new CFuzzInterfaceBase; }
};

constexpr const char* FactoryFile = "/nonexistent-lumo-folder/FuzzMessaging.cbf";

class Environment {
public:
    Environment()
    {
        CConsole::setLogFileName("/dev/null");
        // Application data goes to a scratch folder, never to the user's.
        char folder[] = "/tmp/lumo-fuzz-messaging-XXXXXX";
        check(mkdtemp(folder) != nullptr);
        setenv("LUMO_PREFS_USER", folder, 1);
        setenv("LUMO_PREFS_LOCAL", folder, 1);
        CObject::registerHandlers(CObject::DefHandlers);
        CParamInterfaceBase::registerHandlers(baseHandlers);
        creator("fuzz:folder", &CObject::create, &CObject::DefHandlers);
        creator("fuzz:interface-base", &CFuzzInterfaceBase::create, &baseHandlers);
        creator("audio:audio-env", &CAudioEnv::create, &CObject::DefHandlers);
        creator("audio:param-collector", &CAudioParamCollector::create, &CObject::DefHandlers);
        creator("audio:param-registry", &CAudioParamRegistry::create, &CObject::DefHandlers);
        creator(CParamInterfaceBaseConnectorUni::Tag, &CParamInterfaceBaseConnectorUni::create, &CObject::DefHandlers);
        auto* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        describe(gainInfo, 0, "plugin.modMain.gain", 3);
        gainInfo.isStorable = true;
        describe(nameInfo, 1, "plugin.modMain.preset-name", 1);
        nameInfo.isPersistent = true;
        // A factory bank of two presets, the first with a stored gain.
        CAudioPresetBank bank;
        bank.presets.add().name = CString("DRVL:Lead");
        bank.presets.add().name = CString("DRVL:Clean");
        CWriteSeqBuffer item(256);
        check(item.writeString(gainInfo.fullName) == 0);
        for (int v : { 1, 1, 0, 1, 1 })
            check(item.writeInt32(v) == 0);
        check(item.writeDouble(7.0) == 0);
        item.moveToBuffer(bank.presets[0].items[CString("gain")].data);
        CWriteSeqBuffer plain(256);
        check(bank.exportData(plain) == 0);
        CBuffer<unsigned char, 48> payload;
        plain.moveToBuffer(payload);
        CWriteSeqBuffer block(256);
        check(block.writeCompressedData(payload, CAudioPresetBank::FileTag) == 0);
        block.moveToBuffer(factoryBlock);
        CResourceReader::addMemoryResource(CString(FactoryFile), factoryBlock.getPtr(), factoryBlock.getCapacity());
    }

    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* table)
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, table };
    }

    // A description whose defaults are groups of elements 1, 2, 3 (string keys name empty items).
    static void describe(CAudioParamInfo& info, int dataType, const char* name, int groups)
    {
        info.fullName = CString(name);
        info.storageInfo.dataType = dataType;
        info.defaultValues.setInfo(info.storageInfo);
        const double run[3] = { 1, 2, 3 };
        info.defaultValues.setDefElements(run, 3, nullptr);
        for (int g = 0; g < groups; ++g) {
            CAudioParamChangeData record;
            record.group = g;
            record.elementCount = 3;
            record.isReplacing = true;
            record.storageInfo = info.storageInfo;
            record.values = run;
            info.defaultValues.setElements(record);
        }
    }

    static CObject* add(CObject* parent, const char* tag, const char* name,
                        std::initializer_list<std::pair<const char*, const char*>> attrs = {})
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* child = nullptr;
        check(parent->createChild(child, CString(tag), CString(name), false, nullptr, &map) == 0);
        return child;
    }

    CObjectHandlers baseHandlers;
    CAudioParamInfo gainInfo, nameInfo;
    CBuffer<unsigned char, 48> factoryBlock;
};

Environment& environment()
{
    static Environment* env = new Environment;
    return *env;
}

// Runs one request given as bytes; the result, not the error text, matters here.
bool run(CParamInterfaceBaseConnector* connector, const unsigned char* data, int size)
{
    CMemoryReader reader(data, size);
    return !isError(connector->processClientData(reader));
}

// A request written field by field.
class Request {
public:
    explicit Request(const char* name) { text(name); }
    Request& i32(int v)
    {
        check(out.writeInt32(v) == 0);
        return *this;
    }
    Request& text(const char* t)
    {
        check(out.writeString(CString(t)) == 0);
        return *this;
    }
    bool runOn(CParamInterfaceBaseConnector* connector)
    {
        CBuffer<unsigned char, 48> bytes;
        out.moveToBuffer(bytes);
        return run(connector, bytes.getPtr(), bytes.getCapacity());
    }

private:
    CWriteSeqBuffer out{ 256 };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& env = environment();
    if (size > 1 << 20)
        return 0;
    auto* root = new CObject;
    root->initRoot(nullptr);
    CObject* plugin = Environment::add(root, "fuzz:folder", "plugin");
    Environment::add(plugin, "audio:audio-env", "audio-env");
    auto* collector = dynamic_cast<CAudioParamCollector*>(
        Environment::add(plugin, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
    auto* connector = dynamic_cast<CParamInterfaceBaseConnectorUni*>(
        Environment::add(plugin, CParamInterfaceBaseConnectorUni::Tag, "interface-base-connector"));
    Environment::add(plugin, "fuzz:interface-base", "interface-base",
                     { { "base-connector", "^interface-base-connector" }, { "param-collector", "^param-collector" } });
    CAudioParamDist direct(nullptr, nullptr, true);
    collector->getParam(env.gainInfo.fullName)->assignParamInfo(env.gainInfo, nullptr, direct);
    collector->getParam(env.nameInfo.fullName)->assignParamInfo(env.nameInfo, nullptr, direct);
    Environment::add(plugin, "audio:param-registry", "param-registry",
                     { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modMain" }, { "is-master", "true" },
                       { "id", "DRVL" }, { "file", FactoryFile }, { "param-undo", "^interface-base" },
                       { "preset-name-param", "plugin.modMain.preset-name" } });
    collector->enableRegistries();
    check(Request("listen-param").text("plugin.modMain.gain").i32(1).runOn(connector));
    check(Request("listen-registry").text("plugin.param-registry").i32(1).runOn(connector));
    check(Request("create-undo-data").i32(1).text("Fuzz").i32(1).i32(7).runOn(connector));
    run(connector, data, static_cast<int>(size));
    root->release();
    return 0;
}
