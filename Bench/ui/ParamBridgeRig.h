/*
 * Builds a complete parameter path in one process, so that a benchmark can change a value at one
 * end and follow it to the other. The Rig constructor registers the creators, then makes the
 * shared tree, the engine tree and finally the editors, because each stage refers by name or
 * pointer to the ones before it. Engine parameters and editor bridges are matched purely by the
 * string from paramName. The rig sets the process-wide shared object and main loop, so only one
 * should be alive at a time, and it is torn down in the reverse order.
 */
#pragma once
// The editor parameter layer's benchmark rig: an engine of ParamCount parameters over the
// in-process connectors and editors of one bridge per parameter, each carrying two handles under
// a direct-mode owner. Every parameter has the default values given (one element of 0.5 unless
// told otherwise) in every channel group.
#include "CAudioEnv.h"
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceClient.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamDist.h"
#include "CAudioParamInfo.h"
#include "CAudioVizCollector.h"
#include "CNotifyServer.h"
#include "CParamBridge.h"
#include "CParamInterfaceUni.h"
#include "CStdEventBridge.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "Converters/CAudioParamConverterReal.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace lumo::benchrig {

// Each editor therefore gets 96 bridges, 96 owners and 192 handles.
inline constexpr int ParamCount = 96;

// Parent of a bridge's two handles and the receiver of their updates; it does no work beyond the
// sum, so the cost measured is the parameter layer's.
class CountingOwner : public CObject, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new CountingOwner; }
    long updateParamState(CUIParam*, int offset, int count) override
    {
        // This is a running sum, not a number of calls: an update with offset 0 and count 1 adds
        // 2. Returning 0 reports success.
        updates += 1 + offset + count;
        return 0;
    }
    long updates = 0;
};

// Creates and initialises a child from an attribute list. A failure prints the error chain and
// aborts, so callers use the result without testing it. If a key occurs twice, the later value
// wins.
inline CObject* child(CObject* parent, const char* tag, const char* name,
               std::initializer_list<std::pair<const char*, std::string>> attrs)
{
    CObject::CAttributeMap map;
    for (const auto& [key, value] : attrs)
        map[CString(key)] = CString(value.c_str());
    CObject* made = nullptr;
    if (const long error = parent->createChild(made, CString(tag), CString(name), false, nullptr, &map)) {
        std::fprintf(stderr, "%s", echoErrorChain(error).convertToASCII().getASCIIPtr());
        std::abort();
    }
    return made;
}

// Gives plugin.modMain.p0 to plugin.modMain.p95. The engine registers a parameter under this name
// and the bridge asks for the same one, so both sides must go through here.
inline std::string paramName(int i)
{
    return "plugin.modMain.p" + std::to_string(i);
}

// One editor: its tree, client, bridges and owners.
struct Editor {
    // Keeps the whole editor tree; the other members are plain pointers into it.
    CObjectKeeper<CObject*> root;
    CParamInterfaceClientConnectorUni* connector = nullptr;
    std::vector<CParamBridge*> bridges;
    // Two per bridge, in order: bridge i has handles 2i and 2i + 1, so bridge 5 has 10 and 11.
    std::vector<CUIParam*> handles;
    std::vector<CountingOwner*> owners;
};

class Rig {
public:
    // The default values are text, parsed separately for each parameter against its own info.
    explicit Rig(int editorCount, const char* defValues = "0.5")
    {
        // The creator rows store the addresses of these tables and outlast any one rig, so the
        // tables are static and are filled only by the first rig.
        static bool registered = false;
        static CObjectHandlers tables[8];
        if (!registered) {
            registered = true;
            CObject::registerHandlers(CObject::DefHandlers);
            CAudioInterfaceBase::registerHandlers(tables[0]);
            CParamInterfaceClientConnectorUni::registerHandlers(tables[1]);
            CAudioInterfaceClient::registerHandlers(tables[2]);
            CStdEventBridge::registerHandlers(tables[3]);
            CParamBridge::registerHandlers(tables[4]);
            CUIParam::registerHandlers(tables[5]);
            CAudioParamConverter::registerHandlers(tables[6]);
            CObject::registerHandlers(tables[7]);
            auto row = [](const char* tag, CObject* (*create)(), CObjectHandlers* table) {
                CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, table };
            };
            row("core:object", &CObject::create, &tables[7]);
            row("audio:audio-env", &CAudioEnv::create, &tables[7]);
            row("audio:param-collector", &CAudioParamCollector::create, &tables[7]);
            row("audio:viz-collector", &CAudioVizCollector::create, &tables[7]);
            row("audio:interface-base", &CAudioInterfaceBase::create, &tables[0]);
            row(CParamInterfaceBaseConnectorUni::Tag, &CParamInterfaceBaseConnectorUni::create, &tables[7]);
            row(CParamInterfaceClientConnectorUni::Tag, &CParamInterfaceClientConnectorUni::create, &tables[1]);
            row("audio:interface-client", &CAudioInterfaceClient::create, &tables[2]);
            row(CStdEventBridge::Tag, &CStdEventBridge::create, &tables[3]);
            row(CParamBridge::Tag, &CParamBridge::create, &tables[4]);
            row(CUIParam::Tag, &CUIParam::create, &tables[5]);
            row("audio:cvt-real", &CAudioParamConverterReal::create, &tables[6]);
            row("bench:owner", &CountingOwner::create, &tables[7]);
            // This tag makes a parameter definition, used for the template below. The engine's
            // real parameters come from the collector instead.
            row("audio:param", &CAudioParamDef::create, &CObject::DefHandlers);
        }
        // The loop is bound to this thread and made the main one before any tree exists, so
        // everything built below is created with it in place.
        loop.bindToCurrentThread();
        loop.makeMain();
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        // Set before the engine is made, because the converter is named through it:
        // shared::audio.paramcvt.real is the path audio, paramcvt, real built just below.
        CObject::SharedObject = shared;
        CObject* sharedAudio = child(shared, "core:object", "audio", {});
        child(child(sharedAudio, "core:object", "paramcvt", {}), "audio:cvt-real", "real", {});
        // The template of the visualisation collector's enable parameters.
        child(sharedAudio, "audio:param", "param-enable-viz",
              { { "element-size", "1" }, { "is-single-group", "true" }, { "is-single-element", "true" },
                { "converter", "shared::audio.paramcvt.real" }, { "min-values", "0" }, { "max-values", "1" },
                { "def-values", "0" } });

        CObject* root = new CObject;
        root->initRoot(nullptr);
        engine = root;
        CObject* plugin = child(root, "core:object", "plugin", {});
        // The order of these children follows their references: the collector names the
        // environment, the visualisation collector names both, and the interface base names the
        // connector and the two collectors.
        child(plugin, "audio:audio-env", "audio-env", {});
        collector = dynamic_cast<CAudioParamCollector*>(
            child(plugin, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
        child(plugin, CParamInterfaceBaseConnectorUni::Tag, "interface-base-connector", {});
        child(plugin, "audio:viz-collector", "viz-collector", { { "env", "^audio-env" }, { "param-collector", "^param-collector" } });
        child(plugin, "audio:interface-base", "interface-base",
              { { "base-connector", "^interface-base-connector" }, { "param-collector", "^param-collector" },
                { "undo-count-max", "32" }, { "viz-collector", "^viz-collector" } });
        infos.resize(ParamCount);
        for (int i = 0; i < ParamCount; ++i) {
            // Each info has its own heap allocation owned by the rig, so its address does not
            // change while the rig lives.
            CAudioParamInfo& info = *(infos[i] = std::make_unique<CAudioParamInfo>());
            info.isStorable = true;
            info.visualName = CString(("P" + std::to_string(i)).c_str());
            info.fullName = CString(paramName(i).c_str());
            info.converterNames.add(CString("shared::audio.paramcvt.real"));
            info.minValues.add(0.0);
            info.maxValues.add(1.0);
            // Comes after the converter and the range have been added. The default values then
            // take their layout from storageInfo before the text is parsed into them.
            info.parseConverterNames();
            info.defaultValues.setInfo(info.storageInfo);
            info.defaultValues.parseValues(CString(defValues), info);
            // Nothing has made a parameter of this name yet, so this call also creates it.
            CAudioParam* param = collector->getParam(info.fullName);
            param->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
            params.push_back(param);
        }
        engineRoot = root;
        for (int e = 0; e < editorCount; ++e)
            addEditor();
    }

    ~Rig()
    {
        // Users go before what they use: the editors are connected to the engine, and the engine's
        // parameters name a converter in the shared tree.
        editors.clear();
        engine.reset();
        CObject::SharedObject = nullptr;
    }

    void addEditor()
    {
        auto editor = std::make_unique<Editor>();
        CObject* root = new CObject;
        // Each editor root has its own notify server, whereas the engine and shared roots are
        // given none.
        root->initRoot(CNotifyServer::createRegistered());
        editor->root = root;
        // Passes the address of the rig's engineRoot field, not the root itself, so the field must
        // be set first and the rig must stay where it is. It is set before the connector is
        // created, whose base-connector path leads into the engine tree.
        root->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr), static_cast<void*>(&engineRoot),
                           true);
        CObject* ui = child(root, CStdEventBridge::Tag, "ui", {});
        editor->connector = dynamic_cast<CParamInterfaceClientConnectorUni*>(child(
            ui, CParamInterfaceClientConnectorUni::Tag, "interface-client-connector", { { "base-connector", "plugin.interface-base-connector" } }));
        child(ui, "audio:interface-client", "interface-client", { { "client-connector", "^interface-client-connector" } });
        for (int i = 0; i < ParamCount; ++i) {
            const std::string name = "b" + std::to_string(i);
            editor->bridges.push_back(dynamic_cast<CParamBridge*>(
                child(ui, CParamBridge::Tag, name.c_str(), { { "interface-client", "ui.interface-client" }, { "param", paramName(i) } })));
            auto* owner = dynamic_cast<CountingOwner*>(child(ui, "bench:owner", ("o" + std::to_string(i)).c_str(), {}));
            editor->owners.push_back(owner);
            // The handles sit below the owner, not beside the bridge, so they name it by its path
            // from the root, such as ui.b0.
            for (int h = 0; h < 2; ++h)
                editor->handles.push_back(dynamic_cast<CUIParam*>(
                    child(owner, CUIParam::Tag, ("h" + std::to_string(h)).c_str(), { { "bridge", "ui." + name } })));
        }
        // Comes last, so that all the bridges and handles exist when the engine's data first
        // arrives.
        editor->connector->retrieveAndProcessBaseData();
        editors.push_back(std::move(editor));
    }

    // Every parameter changed once on the engine side, as host automation would.
    void changeAll(double value)
    {
        for (CAudioParam* param : params) {
            // The change holds only a pointer to this local, which has to live until setElements
            // returns.
            const double v = value;
            CAudioParamChangeData change;
            change.elementCount = 1;
            change.storageInfo = param->getInfo()->storageInfo;
            change.values = &v;
            param->setElements(change, nullptr, CAudioParamDist(nullptr, nullptr, true));
        }
    }

    // Declared before the loop, which takes its address, and so also destroyed after it. Time for
    // the loop comes from this manual clock.
    ManualLoopClock clock;
    MainLoop loop{ &clock };
    CObjectKeeper<CObject*> engine;
    CObject* engineRoot = nullptr;
    CAudioParamCollector* collector = nullptr;
    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    // Plain pointers in name order: entry i is the parameter behind bridge i of every editor.
    std::vector<CAudioParam*> params;
    std::vector<std::unique_ptr<Editor>> editors;
};

} // namespace lumo::benchrig
