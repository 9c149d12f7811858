/*
 * Builds an engine tree and an editor tree on one thread and lets a test drive the parameter
 * messages between them step by step. SetUp fills the handler tables and creators, then makes the
 * engine's objects, and the editor's last, as each object names others made before it. A test
 * sends bytes with request(), and either takes waiting messages with queued() or has drain() move
 * the manual clock and pump the loop. Recording subclasses turn callbacks into strings to compare.
 * TearDown releases the editor before the engine and takes back the process-wide registrations.
 */
#pragma once
// The messaging tests' engine and editor. The engine ("plugin" of the parameter harness) holds
// the base connector, the interface base, a parameter of three stored groups ("gain", six
// elements each), a string parameter naming the preset, and a master registry with a factory
// bank of three presets. The editor tree has its event bridge "ui" on a main loop bound to the
// test thread (manual clock), a client connector draining on a "core:timer" and a client. The
// editor root reaches the engine's root through "BaseConnectorRootPtr".
#include "TestAppDataFolders.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CNotifyServer.h"
#include "CParamInterfaceBase.h"
#include "CParamInterfaceClient.h"
#include "CParamInterfaceParamListener.h"
#include "CParamInterfaceRegistryListener.h"
#include "CParamInterfaceUni.h"
#include "CResourceReader.h"
#include "CStdEventBridge.h"
#include "CTimer.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "ParamRoadSupport.h"
#include "TestEventFixture.h"

#include <filesystem>
#include <thread>
#include <list>
#include <string>
#include <vector>

namespace lumo::msgtest {

using namespace paramtest;
using Strings = std::vector<std::string>;

// The interface base with the host gestures journalled.
class CTestInterfaceBase : public CParamInterfaceBase {
public:
    static CObject* create() { return new CTestInterfaceBase; }

    void beginParamEdit(CAudioParam*, int group, int element) override
    {
        // The base class version is not called, so the gesture ends here as text: element 3 of
        // group 0 gives "begin 0,3".
        edits.push_back("begin " + std::to_string(group) + "," + std::to_string(element));
    }
    void endParamEdit(CAudioParam*, int group, int element) override
    {
        edits.push_back("end " + std::to_string(group) + "," + std::to_string(element));
    }

    // Begins and ends share one list in the order of the calls, so a test can check how they pair
    // up.
    Strings edits;
};

// The editor-side client as the audio client will be: the update events of its base.
class CTestClient : public CParamInterfaceClient {
public:
    static CObject* create() { return new CTestClient; }
};

// What an editor parameter listener hears, as text.
class RecParamListener : public CParamInterfaceParamListener {
public:
    long onParamInfoChange(CInputStream& stream) override
    {
        int flag = 0;
        // A read error goes back to the caller before anything is recorded, so a broken message
        // leaves no line in heard.
        if (long error = stream.readInt32(flag))
            return error;
        // Zero stands for a parameter without info; no info record is read after it.
        if (flag == 0) {
            heard.push_back("info none");
            return 0;
        }
        CPtrKeeper<CAudioParamInfo*> info;
        if (long error = CAudioParamInfo::createAndLoad(info, stream))
            return error;
        heard.push_back("info " + str(info->fullName));
        return 0;
    }
    void onParamChange(const CAudioParamChangeData& c) override
    {
        std::string text = "change " + std::to_string(c.group) + " " + std::to_string(c.elementOffset) + " " +
                           std::to_string(c.elementCount) + ":";
        // The values are counted in components, not elements: two elements of size 3 give six
        // numbers. The cast drops the fraction, so 10.7 is heard as 10.
        for (int i = 0; i < c.elementCount * c.storageInfo.elementSize; ++i)
            text += " " + std::to_string(static_cast<int>(c.values[i]));
        heard.push_back(text);
    }

    Strings heard;
};

// Journals what an editor registry listener is told, one line of text per call. The data callbacks
// return 0, the same value the parameter listener returns when all went well.
class RecRegistryListener : public CParamInterfaceRegistryListener {
public:
    void onRegistryAttach() override { heard.push_back("attach " + std::to_string(idSeenAtAttach ? *idSeenAtAttach : 0)); }
    void onRegistryChange(bool factory, const CString& id, const CStructArray<CString, 32>& names, int current) override
    {
        // A change reads like "factory DRVL 0: Lead Clean Crunch": the kind, the id, the current
        // index, then the names.
        std::string text = std::string(factory ? "factory " : "programs ") + str(id) + " " + std::to_string(current) + ":";
        for (int i = 0; i < names.getCount(); ++i)
            text += " " + str(names[i]);
        heard.push_back(text);
    }
    long onRegistryPresetData(int tag, const CAudioPreset& preset) override
    {
        // Only the name and the number of items are kept; a test that needs an item's content must
        // get it elsewhere.
        heard.push_back("preset " + std::to_string(tag) + " " + str(preset.name) + " items " +
                        std::to_string(preset.items.getCount()));
        return 0;
    }
    long onRegistryBankData(int tag, const CAudioPresetBank& bank) override
    {
        std::string text = "bank " + std::to_string(tag) + ":";
        for (int i = 0; i < bank.getItemCount(); ++i)
            text += " " + str(bank[i].name);
        heard.push_back(text);
        return 0;
    }

    // Not owned. It is read at the moment of the attach call, so it shows whether the id was
    // already set by then; without a pointer the line says 0.
    const int* idSeenAtAttach = nullptr;
    Strings heard;
};

class ParamInterfaceTest : public ParamRoadTest {
protected:
    // The tables are static because the creators store their addresses. They are shared by all
    // tests of the process, and which must be 0 to 4.
    static CObjectHandlers& handlers(int which)
    {
        static CObjectHandlers tables[5];
        return tables[which];
    }

    void SetUp() override
    {
        // Must come first: instance and collector, used further down, are not made in this class.
        ParamRoadTest::SetUp();
        loop.bindToCurrentThread();
        loop.makeMain();
        CParamInterfaceBase::registerHandlers(handlers(0));
        CParamInterfaceClientConnectorUni::registerHandlers(handlers(1));
        CParamInterfaceClient::registerHandlers(handlers(2));
        CTimer::registerHandlers(handlers(3));
        CStdEventBridge::registerHandlers(handlers(4));
        // The default table serves the types registered below without one of their own, the base
        // connector and the parameter registry.
        CObject::registerHandlers(CObject::DefHandlers);
        evtest::CListener::registerHandlers(listenerHandlers());
        creator("test:interface-base", &CTestInterfaceBase::create, &handlers(0));
        creator(CParamInterfaceBaseConnectorUni::Tag, &CParamInterfaceBaseConnectorUni::create, &CObject::DefHandlers);
        creator(CParamInterfaceClientConnectorUni::Tag, &CParamInterfaceClientConnectorUni::create, &handlers(1));
        creator("test:interface-client", &CTestClient::create, &handlers(2));
        creator("core:timer", &CTimer::create, &handlers(3));
        creator(CStdEventBridge::Tag, &CStdEventBridge::create, &handlers(4));
        creator("audio:param-registry", &CAudioParamRegistry::create, &CObject::DefHandlers);
        creator("test:listener", &evtest::CListener::create, &listenerHandlers());
        prefs = apptest::makePrefsFolders("lumo-messaging");
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with members that are still null.
        ASSERT_FALSE(prefs.empty());
        // Dropped here and again in TearDown, so that application data held by one test does not
        // carry over into the next.
        AppDataGlobal.reset();
        AppDataLocal.reset();

        plugin = instance->findObject(CString("plugin"));
        engineRoot = instance.get();
        baseConnector = dynamic_cast<CParamInterfaceBaseConnectorUni*>(
            addInitialised(plugin, CParamInterfaceBaseConnectorUni::Tag, "interface-base-connector", {}));
        // The interface base names the connector in its attributes, so the connector is made
        // before it.
        base = dynamic_cast<CTestInterfaceBase*>(
            addInitialised(plugin, "test:interface-base", "interface-base",
                           { { "base-connector", "^interface-base-connector" }, { "param-collector", "^param-collector" },
                             { "undo-count-max", "32" } }));
        ASSERT_NE(base, nullptr);
        describe(gainInfo, 1, 0, 0.0, 100.0, "1,2,3,4,5,6;1,2,3,4,5,6;1,2,3,4,5,6");
        gainInfo.isStorable = true;
        gain = defined("plugin.modMain.gain", gainInfo);
        describe(nameInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "Lead");
        nameInfo.isPersistent = true;
        presetName = defined("plugin.modMain.preset-name", nameInfo);
        // Needs gain to exist, and must run before the registry is made, whose "file" attribute
        // names the resource embedded here.
        embedFactoryBank();
        if (withRegistry) {
            registry = dynamic_cast<CAudioParamRegistry*>(addInitialised(
                plugin, "audio:param-registry", "param-registry",
                { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modMain" }, { "is-master", "true" },
                  { "id", "DRVL" }, { "file", FactoryFile }, { "param-undo", "^interface-base" },
                  { "preset-name-param", "plugin.modMain.preset-name" }, { "preset-naming", "Preset" } }));
        }
        // Checks both ways: a registry that was wanted but not made fails, and so does one that
        // was made unasked.
        ASSERT_EQ(registry != nullptr, withRegistry);
        collector->enableRegistries();

        server = CNotifyServer::createRegistered();
        editor = new CObject;
        editor->initRoot(server);
        editorKeeper = editor;
        // Passes the address of the engineRoot member, not the root itself, so that member must be
        // set by now and stay in place while the editor lives.
        editor->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                             static_cast<void*>(&engineRoot), true);
        CConsole::attachConsole(&console);
        // The bridge comes before the connector and the client, which are both added beneath it;
        // the client then names the connector.
        ui = addInitialised(editor, CStdEventBridge::Tag, "ui", {});
        connector = addConnector("interface-client-connector");
        client = dynamic_cast<CTestClient*>(addInitialised(ui, "test:interface-client", "interface-client",
                                                           { { "client-connector", "^interface-client-connector" } }));
        ASSERT_NE(client, nullptr);
        // Runs one tick now, so that messages due from the setup itself are handled before the
        // test body starts.
        drain();
    }

    void TearDown() override
    {
        // The editor goes first because it holds a way into the engine tree. The console is
        // detached only after both are released, so lines logged while they go can still reach it.
        editorKeeper.reset();
        instance.reset();
        CConsole::attachConsole(nullptr);
        // The creator map is process-wide. This list mirrors the creator() calls in SetUp, so a
        // tag added there belongs here too.
        for (const char* tag : { "test:interface-base", CParamInterfaceBaseConnectorUni::Tag,
                                 CParamInterfaceClientConnectorUni::Tag, "test:interface-client", "core:timer",
                                 CStdEventBridge::Tag, "audio:param-registry", "test:listener" })
            CObject::Creators.erase(CString(tag));
        // The resource list outlives the fixture, so the entry is removed while factoryBlock,
        // which supplied its bytes, still exists.
        CResourceReader::MemoryResList.erase(CString(FactoryFile));
        AppDataGlobal.reset();
        AppDataLocal.reset();
        std::filesystem::remove_all(prefs);
        ParamRoadTest::TearDown();
    }

    static CObjectHandlers& listenerHandlers()
    {
        static CObjectHandlers table;
        return table;
    }

    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* table)
    {
        // Assigning through the index replaces an entry already there under the same tag. Only the
        // table's address is kept, so the table must be static.
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, table };
    }

    CParamInterfaceClientConnectorUni* addConnector(const char* name)
    {
        // Gives null when the object is not of this type. A test can add a second connector under
        // another name, and it talks to the same base connector.
        return dynamic_cast<CParamInterfaceClientConnectorUni*>(
            addInitialised(ui, CParamInterfaceClientConnectorUni::Tag, name,
                           { { "base-connector", "plugin.interface-base-connector" }, { "timer-tag", "core:timer" } }));
    }

    // The factory bank: "Lead" (gain 10 in group 0), "Clean", "Crunch".
    void embedFactoryBank()
    {
        CAudioPresetBank factory;
        // The stored names carry the prefix "DRVL:", the same text as the registry's "id"
        // attribute.
        for (const char* n : { "DRVL:Lead", "DRVL:Clean", "DRVL:Crunch" })
            factory.presets.add().name = CString(n);
        // The value is written into the live parameter to be exported from there, and is not set
        // back here: gain still holds the 10 when this function returns.
        setElement(gain, 0, 0, 10);
        CBuffer<unsigned char, 48> blob;
        gain->exportStorage(blob, nullptr, -1);
        // Only the first preset gets an item; the other two stay without any. The key is the
        // parameter's path below "plugin.modMain", the registry's hierarchy.
        factory.presets[0].items[CString("gain")].data.copy(blob);
        const Bytes bank = written([&](COutputStream& out) { return factory.exportData(out); });
        CBuffer<unsigned char, 48> payload;
        streamtest::fillBuffer(payload, bank);
        // The bank is wrapped twice: its plain export becomes the payload of one compressed block
        // with the bank's file tag. The block is kept in a member so its bytes outlast this
        // function.
        factoryBlock = written([&](COutputStream& out) { return out.writeCompressedData(payload, CAudioPresetBank::FileTag); });
        CResourceReader::addMemoryResource(CString(FactoryFile), factoryBlock.data(), static_cast<int>(factoryBlock.size()));
    }

    // Every component of the element takes the value.
    static void setElement(CAudioParam* param, int group, int element, double value)
    {
        CAudioParamChangeData r;
        r.group = group;
        r.elementOffset = element;
        r.elementCount = 1;
        r.storageInfo = param->getInfo()->storageInfo;
        // One copy of the value per component: size 3 and value 10 give 10, 10, 10. The change
        // record only points at this vector, so it must live until setElements returns.
        const std::vector<double> components(static_cast<size_t>(r.storageInfo.elementSize), value);
        r.values = components.data();
        param->setElements(r, nullptr, CAudioParamDist());
    }

    static std::string values(CAudioParam* param, int group)
    {
        CAudioParamSync sync(param, nullptr);
        const auto content = storageContent(sync.getStorage());
        std::string text;
        // A group beyond the stored ones gives "", the same as a group without elements. Otherwise
        // the elements are joined by commas, as in "10,2,3".
        if (group < static_cast<int>(content.size()))
            for (const std::string& v : content[group])
                text += (text.empty() ? "" : ",") + v;
        return text;
    }

    // Ticks the connector's drain: the timer fires, its tick reaches the connector through the
    // bridge, and the queue is run.
    void drain()
    {
        // The first call sets 40 frames a second, which is one tick every 25 ms; the clock step
        // below is exactly that period, so changing one means changing the other.
        if (connector->getTimer() == nullptr) {
            ASSERT_EQ(firstLine(connector->setAttribute(CString("fps"), 40.0, true)), "");
        }
        clock.advanceMs(25);
        loop.pump();
        // The tick was posted to the bridge's thread: the next pass runs it.
        loop.pump();
    }

    // Runs a request through the client connector; true when it ran without error.
    bool request(const Bytes& bytes, CParamInterfaceClientConnector* through = nullptr)
    {
        CBuffer<unsigned char, 48> message;
        streamtest::fillBuffer(message, bytes);
        // Without a connector given, the request goes through the fixture's own.
        return (through != nullptr ? through : connector)->sendDataToBase(message);
    }

    // Every message queued for a client, taken out as bytes.
    std::vector<Bytes> queued(int clientId)
    {
        std::vector<Bytes> out;
        CBuffer<unsigned char, 48> message;
        // Taking a message removes it, so a later drain() no longer delivers it. One buffer serves
        // all rounds, so each message is copied out, with the buffer's capacity as its length.
        while (baseConnector->takeMessage(clientId, message))
            out.emplace_back(message.getPtr(), message.getPtr() + message.getCapacity());
        return out;
    }

    // The history as "name|name|...@position".
    std::string history()
    {
        CStructArray<CString, 32> names;
        int position = 0;
        base->getUndoHistory(names, position);
        std::string text;
        for (int i = 0; i < names.getCount(); ++i)
            text += (i ? "|" : "") + str(names[i]);
        // Two names at position 1 give "A|B@1"; an empty history is just "@" and the position.
        return text + "@" + std::to_string(position);
    }

    // The key shared by embedding the bank, the registry's "file" attribute and the removal in
    // TearDown.
    static constexpr const char* FactoryFile = "/nonexistent-lumo-folder/Messaging.cbf";

    // Whether SetUp makes the master registry.
    bool withRegistry = true;

    // Declared first: the loop outlives both trees.
    ManualLoopClock clock;
    evtest::CaptureConsole console;
    // Holds the clock's address, so the clock has to be declared above it.
    MainLoop loop{ &clock };
    // Made with the fixture, so before SetUp asks for the prefs folders, and destroyed only after
    // TearDown has removed them.
    apptest::SavedEnv savedUser{ "LUMO_PREFS_USER" };
    apptest::SavedEnv savedLocal{ "LUMO_PREFS_LOCAL" };
    std::filesystem::path prefs;
    Bytes factoryBlock;
    // The plain pointers from here on own nothing: the objects belong to the engine or editor tree
    // and are gone once TearDown has released it.
    CObject* plugin = nullptr;
    CObject* engineRoot = nullptr;
    CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
    CTestInterfaceBase* base = nullptr;
    CAudioParamInfo gainInfo, nameInfo;
    CAudioParam* gain = nullptr;
    CAudioParam* presetName = nullptr;
    CAudioParamRegistry* registry = nullptr;
    CNotifyServer* server = nullptr;
    CObject* editor = nullptr;
    // Holds the editor root; releasing it in TearDown ends the use of ui, connector and client.
    CObjectKeeper<CObject*> editorKeeper;
    CObject* ui = nullptr;
    CParamInterfaceClientConnectorUni* connector = nullptr;
    CTestClient* client = nullptr;
};

} // namespace lumo::msgtest
