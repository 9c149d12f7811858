#pragma once
// The audio messaging tests' engine and editor. The engine ("plugin" of the parameter harness)
// holds the base connector, the visualisation collector and the audio interface base; the
// shared tree has the "audio.param-enable-viz" template and a text converter. The editor has
// its event bridge "ui" on a main loop bound to the test thread (manual clock), a client
// connector draining on a "core:timer" and the audio interface client, which follows the
// group-names parameter (defaults "Main,Aux,Side"). handOver() is the instance core's step at the first sub-block of a
// host block: the pending listener changes and parameter events cross under the spin lock and
// are applied after it.
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceVizProcessor.h"
#include "CAudioParamDef.h"
#include "CAudioVizCollector.h"
#include "CNotifyServer.h"
#include "CParamInterfaceUni.h"
#include "CStdEventBridge.h"
#include "CSyncKeeperSpin.h"
#include "CTimer.h"
#include "Converters/CAudioParamConverterText.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "ParamRoadSupport.h"
#include "TestEventFixture.h"

#include <string>
#include <vector>

namespace lumo::audiomsg {

using namespace paramtest;
using Strings = std::vector<std::string>;

// What the instance core would report.
class RecordingProvider : public CAudioInterfaceDataProvider {
public:
    int getInternalChannelCount() const override { return 4; }
    int getGroupCount() const override { return 3; }
    int getInputChannelCount() const override { return 6; }
    int getOutputChannelCount() const override { return 2; }
    int getSidechainChannelCount() const override { return 1; }
    double getSampleRate() const override { return rate; }
    void beginParamEdit(CAudioParam*, int group, int element) override
    {
        calls.push_back("begin " + std::to_string(group) + "," + std::to_string(element));
    }
    void endParamEdit(CAudioParam*, int group, int element) override
    {
        calls.push_back("end " + std::to_string(group) + "," + std::to_string(element));
    }
    void importChannelLabels() override { calls.push_back("import"); }

    double rate = 96000.0;
    Strings calls;
};

class AudioInterfaceTest : public ParamRoadTest {
protected:
    static CObjectHandlers& handlers(int which)
    {
        static CObjectHandlers tables[6];
        return tables[which];
    }

    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* table)
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, table };
    }

    void SetUp() override
    {
        ParamRoadTest::SetUp();
        loop.bindToCurrentThread();
        loop.makeMain();
        CAudioInterfaceBase::registerHandlers(handlers(0));
        CParamInterfaceClientConnectorUni::registerHandlers(handlers(1));
        CAudioInterfaceClient::registerHandlers(handlers(2));
        CTimer::registerHandlers(handlers(3));
        CStdEventBridge::registerHandlers(handlers(4));
        evtest::CListener::registerHandlers(handlers(5));
        creator("audio:param", &CAudioParamDef::create, &CObject::DefHandlers);
        creator("audio:cvt-text", &CAudioParamConverterText::create, &converterHandlers());
        creator("audio:viz-collector", &CAudioVizCollector::create, &CObject::DefHandlers);
        creator("audio:interface-base", &CAudioInterfaceBase::create, &handlers(0));
        creator(CParamInterfaceBaseConnectorUni::Tag, &CParamInterfaceBaseConnectorUni::create, &CObject::DefHandlers);
        creator(CParamInterfaceClientConnectorUni::Tag, &CParamInterfaceClientConnectorUni::create, &handlers(1));
        creator("audio:interface-client", &CAudioInterfaceClient::create, &handlers(2));
        creator("core:timer", &CTimer::create, &handlers(3));
        creator(CStdEventBridge::Tag, &CStdEventBridge::create, &handlers(4));
        creator("test:listener", &evtest::CListener::create, &handlers(5));

        CObject* sharedAudio = CObject::SharedObject->findObject(CString("audio"));
        addInitialised(CObject::SharedObject->findObject(CString("audio.paramcvt")), "audio:cvt-text", "text", {});
        addInitialised(sharedAudio, "audio:param", "param-enable-viz",
                       { { "element-size", "1" }, { "is-single-group", "true" }, { "is-single-element", "true" },
                         { "converter", Lin }, { "min-values", "0" }, { "max-values", "1" }, { "def-values", "0" } });

        plugin = instance->findObject(CString("plugin"));
        engineRoot = instance.get();
        baseConnector = dynamic_cast<CParamInterfaceBaseConnectorUni*>(
            addInitialised(plugin, CParamInterfaceBaseConnectorUni::Tag, "interface-base-connector", {}));
        viz = dynamic_cast<CAudioVizCollector*>(addInitialised(
            plugin, "audio:viz-collector", "viz-collector",
            { { "env", "^audio-env" }, { "param-collector", "^param-collector" },
              { "export-slot-param", exportSlotParam }, { "export-color-param", "plugin.modMain.export-color" } }));
        ASSERT_NE(viz, nullptr);
        base = dynamic_cast<CAudioInterfaceBase*>(
            addInitialised(plugin, "audio:interface-base", "interface-base",
                           { { "base-connector", "^interface-base-connector" }, { "param-collector", "^param-collector" },
                             { "undo-count-max", "32" }, { "viz-collector", "^viz-collector" } }));
        ASSERT_NE(base, nullptr);

        namesInfo.storageInfo.isSingleGroup = true;
        namesInfo.converterNames.add(CString("shared::audio.paramcvt.text"));
        namesInfo.storageInfo.dataType = 1;
        namesInfo.minValues.add(0.0);
        namesInfo.maxValues.add(CAudioParamInfo::ItemKeyMaximum);
        EXPECT_EQ(firstLine(namesInfo.parseConverterNames()), "");
        namesInfo.defaultValues.setInfo(namesInfo.storageInfo);
        EXPECT_EQ(firstLine(namesInfo.defaultValues.parseValues(CString("Main,Aux,Side"), namesInfo)), "");
        groupNames = defined(GroupNamesParam, namesInfo);

        server = CNotifyServer::createRegistered();
        editor = new CObject;
        editor->initRoot(server);
        editorKeeper = editor;
        editor->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                             static_cast<void*>(&engineRoot), true);
        CConsole::attachConsole(&console);
        ui = addInitialised(editor, CStdEventBridge::Tag, "ui", {});
        connector = dynamic_cast<CParamInterfaceClientConnectorUni*>(
            addInitialised(ui, CParamInterfaceClientConnectorUni::Tag, "interface-client-connector",
                           { { "base-connector", "plugin.interface-base-connector" }, { "timer-tag", "core:timer" } }));
        ASSERT_NE(connector, nullptr);
        client = dynamic_cast<CAudioInterfaceClient*>(
            addInitialised(ui, "audio:interface-client", "interface-client",
                           { { "client-connector", "^interface-client-connector" },
                             { "group-names-param", GroupNamesParam } }));
        ASSERT_NE(client, nullptr);
    }

    void TearDown() override
    {
        editorKeeper.reset();
        instance.reset();
        CConsole::attachConsole(nullptr);
        for (const char* tag : { "audio:param", "audio:cvt-text", "audio:viz-collector", "audio:interface-base",
                                 CParamInterfaceBaseConnectorUni::Tag, CParamInterfaceClientConnectorUni::Tag,
                                 "audio:interface-client", "core:timer", CStdEventBridge::Tag, "test:listener" })
            CObject::Creators.erase(CString(tag));
        ParamRoadTest::TearDown();
    }

    // Ticks the connector's drain: the timer fires, its tick reaches the connector through the
    // bridge, and the queue is run.
    void drain()
    {
        if (connector->getTimer() == nullptr) {
            ASSERT_EQ(firstLine(connector->setAttribute(CString("fps"), 40.0, true)), "");
        }
        clock.advanceMs(25);
        loop.pump();
        loop.pump();
    }

    // The instance core's hand-over at the first sub-block of a host block.
    void handOver(double vizTime = 0.0)
    {
        CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
        CPtrKeeper<CAudioEventList*> events;
        bool exportDirty = false;
        {
            CSyncKeeperSpin keeper(&env->envLock);
            env->blockEndTime = vizTime;
            env->vizRate = env->requestedVizRate;
            viz->acquireLatestAttachments(changes, exportDirty);
        }
        // It takes the spin lock itself.
        collector->takePendingEvents(events);
        viz->updateAttachments(changes, exportDirty);
        collector->distributeEvents(events);
    }

    // Runs a request through the client connector; true when it ran without error.
    bool request(const Bytes& bytes)
    {
        CBuffer<unsigned char, 48> message;
        streamtest::fillBuffer(message, bytes);
        return connector->sendDataToBase(message);
    }

    // Every message queued for a client, taken out as bytes.
    std::vector<Bytes> queued(int clientId)
    {
        std::vector<Bytes> out;
        CBuffer<unsigned char, 48> message;
        while (baseConnector->takeMessage(clientId, message))
            out.emplace_back(message.getPtr(), message.getPtr() + message.getCapacity());
        return out;
    }

    // The names of the messages queued for a client, taken out.
    Strings queuedNames(int clientId)
    {
        Strings names;
        for (const Bytes& m : queued(clientId)) {
            CMemoryReader reader(m.data(), static_cast<int>(m.size()));
            CString name;
            EXPECT_EQ(firstLine(reader.readString(name)), "");
            names.push_back(str(name));
        }
        return names;
    }

    // The value of a source's enable parameter; -1 while it is not defined.
    double enableValue(const char* source)
    {
        CAudioParam* param = collector->getParam(CString((std::string(source) + "-enable").c_str()));
        CAudioParamSync sync(param, nullptr);
        return sync.getStorage().isDefined() ? sync.getStorage().getElementValue(0, 0, -2.0) : -1.0;
    }

    static constexpr const char* GroupNamesParam = "plugin.modMain.io-params.group-names";

    // The collector's "export-slot-param"; empty: no export slots.
    const char* exportSlotParam = "";

    // Declared first: the loop outlives both trees.
    ManualLoopClock clock;
    evtest::CaptureConsole console;
    MainLoop loop{ &clock };
    CObject* plugin = nullptr;
    CObject* engineRoot = nullptr;
    CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
    CAudioVizCollector* viz = nullptr;
    CAudioInterfaceBase* base = nullptr;
    // The parameter keeps a pointer to its description.
    CAudioParamInfo namesInfo;
    CAudioParam* groupNames = nullptr;
    CNotifyServer* server = nullptr;
    CObject* editor = nullptr;
    CObjectKeeper<CObject*> editorKeeper;
    CObject* ui = nullptr;
    CParamInterfaceClientConnectorUni* connector = nullptr;
    CAudioInterfaceClient* client = nullptr;
};

} // namespace lumo::audiomsg
