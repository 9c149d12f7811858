// The routing labels' rebuild (a frame is 25 ms): one list per routing-label mode over an engine
// of 16 input channels in 8 channel groups, each input routed and named, rebuilt as a change of
// "grouping" or "in-routing" rebuilds it. Every group is shown, so each list covers all 16.
#include "CParamGroupSelector.h"
#include "CValueListAudio.h"
#include "Converters/CAudioParamConverterText.h"
#include "ParamBridgeRig.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumo;
using namespace lumo::benchrig;

// Sets the length of the channel names, the grouping and the routing alike; half of it is the
// number of groups.
constexpr int RoutingLabelsChannels = 16;

// The order matters: the rig creates its lists in this order, and the benchmark's argument indexes
// both this array and those lists. A further mode also needs a wider DenseRange.
const char* const Modes[] = { "full", "active-channels", "active-channel-names", "active-groups",
                              "active-groups-with-channels", "active-group-per-channel" };

// Joins count items with commas: the prefix "IN" with i + 1 and a count of 16 gives
// "IN1,IN2,...,IN16". value is a plain function pointer, so only lambdas without captures fit. A
// count of 0 gives an empty text.
std::string numbered(const char* prefix, int count, int (*value)(int))
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ",";
        text += prefix + std::to_string(value(i));
    }
    return text;
}

// The engine of the parameter-layer rig with the four io parameters the routing labels read, and
// an editor holding their bridges, the group selector and one list per mode.
class RoutingRig {
public:
    RoutingRig() : rig(0)
    {
        // Static, because the process-wide Creators map keeps the addresses of these tables beyond
        // the life of one rig.
        static CObjectHandlers tables[3];
        static bool registered = false;
        if (!registered) {
            registered = true;
            CAudioParamConverter::registerHandlers(tables[0]);
            CParamGroupSelector::registerHandlers(tables[1]);
            CValueListAudio::registerHandlers(tables[2]);
            CObject::Creators[CString("audio:cvt-text")] =
                CObject::CObjectCreator{ &CAudioParamConverterText::create, &tables[0] };
            CObject::Creators[CString(CParamGroupSelector::Tag)] =
                CObject::CObjectCreator{ &CParamGroupSelector::create, &tables[1] };
            CObject::Creators[CString(CValueListAudio::Tag)] = CObject::CObjectCreator{ &CValueListAudio::create, &tables[2] };
        }
        // Created before the first define, since the name parameters refer to this converter by
        // its path, shared::audio.paramcvt.text.
        child(CObject::SharedObject->findObject(CString("audio.paramcvt")), "audio:cvt-text", "text", {});
        define("in-channel-names", "shared::audio.paramcvt.text", 0.0, CAudioParamInfo::ItemKeyMaximum,
               numbered("IN", RoutingLabelsChannels, [](int i) { return i + 1; }), true);
        // Eight names, "1" to "8", one for each group that grouping refers to.
        define("group-names", "shared::audio.paramcvt.text", 0.0, CAudioParamInfo::ItemKeyMaximum,
               numbered("", RoutingLabelsChannels / 2, [](int i) { return i + 1; }), true);
        // i / 2 puts neighbours together: "0,0,1,1,...,7,7", so the highest group index is 7, the
        // parameter's maximum.
        define("grouping", "shared::audio.paramcvt.real", 0.0, 7.0,
               numbered("", RoutingLabelsChannels, [](int i) { return i / 2; }), false);
        // Input i gets the value i + 1, so the values run from 1 to 16 and no input is left at the
        // minimum of 0.
        define("in-routing", "shared::audio.paramcvt.real", 0.0, RoutingLabelsChannels,
               numbered("", RoutingLabelsChannels, [](int i) { return i + 1; }), false);

        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        editorRoot = root;
        // The editor is a tree of its own and reaches the engine only through this raw pointer. It
        // is set before the connector is created below.
        root->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                           static_cast<void*>(&rig.engineRoot), true);
        CObject* ui = child(root, CStdEventBridge::Tag, "ui", {});
        connector = dynamic_cast<CParamInterfaceClientConnectorUni*>(
            child(ui, CParamInterfaceClientConnectorUni::Tag, "interface-client-connector",
                  { { "base-connector", "plugin.interface-base-connector" } }));
        client = dynamic_cast<CAudioInterfaceClient*>(
            child(ui, "audio:interface-client", "interface-client", { { "client-connector", "^interface-client-connector" } }));
        // One bridge for each parameter defined above, named after it: grouping-bridge is bound to
        // plugin.io.grouping.
        for (const char* name : { "in-channel-names", "group-names", "grouping", "in-routing" })
            child(ui, CParamBridge::Tag, (std::string(name) + "-bridge").c_str(),
                  { { "interface-client", "ui.interface-client" }, { "param", std::string("plugin.io.") + name } });
        child(ui, CParamGroupSelector::Tag, "groupsel", { { "group-index", "0" }, { "interface-client", "ui.interface-client" } });
        connector->retrieveAndProcessBaseData();
        // Each list is named after its mode and differs from the others only in that mode, so the
        // benchmark's cases compare the modes over the same data.
        for (const char* mode : Modes)
            lists.push_back(dynamic_cast<CValueListAudio*>(
                child(ui, CValueListAudio::Tag, mode,
                      { { "mode", "audio-routing-labels" }, { "routing-label-mode", mode }, { "ui-param-tag", CUIParam::Tag },
                        { "group-selector", "ui.groupsel" }, { "routing-label-show-all-groups", "true" } })));
        connector->retrieveAndProcessBaseData();
        // The rig's engine has one input: the client is told of 16, as the engine would tell it.
        client->inputChannelCount = RoutingLabelsChannels;
    }

    // The editor tree goes while the engine it points to still exists, and the raw list pointers
    // are dropped before the objects they point to.
    ~RoutingRig()
    {
        lists.clear();
        editorRoot.reset();
    }

    // Describes one parameter under plugin.io., gives it defaults parsed from a comma-separated
    // text, and assigns the description to the engine's parameter of the same full name.
    void define(const char* name, const char* converter, double lo, double hi, const std::string& defs, bool text)
    {
        // Held by unique_ptr so that the description keeps its address when later calls make the
        // vector grow.
        auto& info = *infos.emplace_back(std::make_unique<CAudioParamInfo>());
        info.fullName = CString((std::string("plugin.io.") + name).c_str());
        info.visualName = CString(name);
        info.storageInfo.isSingleGroup = true;
        if (text)
            info.storageInfo.dataType = CAudioParamStorageInfo::DataTypeString;
        info.converterNames.add(CString(converter));
        info.minValues.add(lo);
        info.maxValues.add(hi);
        // The order counts: the converter names are parsed and the storage type is settled before
        // the defaults, which are parsed with this same info.
        info.parseConverterNames();
        info.defaultValues.setInfo(info.storageInfo);
        info.defaultValues.parseValues(CString(defs.c_str()), info);
        rig.collector->getParam(info.fullName)->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }

    // The engine keeps the descriptions it was given: they go after it.
    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    Rig rig;
    CObjectKeeper<CObject*> editorRoot;
    // This and the two members below point into the tree held by editorRoot and own nothing.
    CParamInterfaceClientConnectorUni* connector = nullptr;
    CAudioInterfaceClient* client = nullptr;
    std::vector<CValueListAudio*> lists;
};

void BM_RoutingLabelRebuild16(benchmark::State& state)
{
    RoutingRig rig;
    // The rig holds all six lists, but only the one chosen by the argument is rebuilt in the loop.
    CValueListAudio* list = rig.lists[static_cast<size_t>(state.range(0))];
    state.SetLabel(Modes[state.range(0)]);
    for (auto _ : state) {
        // The rebuild runs inside this call, and a result other than 0 means that it failed.
        if (list->runEvent(CString("update-values")) != 0)
            state.SkipWithError("update failed");
        benchmark::DoNotOptimize(list->getValues(true).getCount());
    }
    // Without this test a list that found no routing would show up as a very quick rebuild.
    if (list->getValues(true).getCount() == 0)
        state.SkipWithError("the list is empty: the routing was not read");
    state.counters["items"] = list->getValues(true).getCount();

}
// DenseRange includes both ends, so 0 to 5 covers the six modes.
BENCHMARK(BM_RoutingLabelRebuild16)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

} // namespace
