#pragma once
// The parameter harness: an instance tree with its audio environment and parameter collector
// (made through the creator rows' functions), a host bridge that records what reaches the host,
// a stand-in for the host wrapper's host parameter, and a simulated audio thread that hands
// events over as the host wrapper does at the first sub-block of each host block.
#include "CAttribute.h"
#include "CAudioEnv.h"
#include "CAudioExtParamHostBridge.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamSync.h"
#include "CAudioParamUndo.h"
#include "CAudioParamUpdateData.h"
#include "CConsole.h"
#include "CObjectKeeper.h"
#include "CSyncKeeperSpin.h"
#include "CUpdateListener.h"
#include "ParamTestSupport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lumo::paramtest {

// What the host was told, in order.
class RecordingHostBridge : public CAudioExtParamHostBridge {
public:
    struct Call {
        int index;
        double value;
        bool operator==(const Call&) const = default;
    };

    void setAutomationValue(int index, double value) override
    {
        calls.push_back({ index, value });
        if (onCall)
            onCall();
    }

    std::vector<Call> calls;
    // Runs inside each report, as a host that answers at once would.
    std::function<void()> onCall;
};

// Follows one element of one group of a parameter and reports its automation value, as the host
// wrapper's host parameter does: only changes it did not send itself, once per nest, the last
// value, through the outermost sync.
class HostParamStandIn : public CUpdateListener {
public:
    HostParamStandIn(CAudioParam* param, int group, int element, CAudioExtParamHostBridge* bridge, int index)
        : param(param), group(group), element(element), bridge(bridge), index(index)
    {
        setUpdateNotifier(param->getCollector(), param);
    }
    ~HostParamStandIn() override { setUpdateNotifier(nullptr, nullptr); }

    void onUpdate(const CUpdateData* data) override
    {
        const auto* update = static_cast<const CAudioParamUpdateData*>(data);
        if (update->sender == this)
            return;
        const CAudioParamChangeData& r = *update->record;
        if (r.group == CAudioParamChangeData::RedefinitionGroup ||
            (r.group == group && element >= r.elementOffset && element < r.elementOffset + r.elementCount))
            updateAutomationValue(*update->sync);
    }

    void updateAutomationValue(CAudioParamSync& sync)
    {
        const CAudioParamInfo* info = param->getInfo();
        const double real = sync.getStorage().getElementValue(group, element, 0.0);
        const double value = info->getConverter(0)->convertRealToAutomation(*info, 0, real);
        if (reported && value == last)
            return;
        reported = true;
        last = value;
        sync.addAutomationItem(bridge, index, value);
    }

    CAudioParam* param;
    int group, element;
    CAudioExtParamHostBridge* bridge;
    int index;
    bool reported = false;
    double last = 0.0;
};

// The engine-side interface's part until messaging exists: the collector from its own
// "param-collector" attribute, and every history change counted.
class CountingUndo : public CAudioParamUndo {
public:
    static CObject* create() { return new CountingUndo; }

    long init() override
    {
        if (long error = CAudioParamUndo::init())
            return error;
        cptr<CAudioParamCollector*> found;
        const long error = findObjectByAttr(found, CString("param-collector"), true);
        collector = found.get();
        return error;
    }
    void reportUndoChange() override { ++reports; }

    int reports = 0;
};

// Every record a listener of the parameter hears, copied.
class RecordListener : public CUpdateListener {
public:
    struct Heard {
        int group, offset, count;
        bool replacing;
        const void* sender;
        std::vector<double> values;
    };

    explicit RecordListener(CAudioParam* param) { setUpdateNotifier(param->getCollector(), param); }
    ~RecordListener() override { setUpdateNotifier(nullptr, nullptr); }

    void onUpdate(const CUpdateData* data) override
    {
        const auto& r = *static_cast<const CAudioParamUpdateData*>(data)->record;
        const double* v = r.values;
        heard.push_back({ r.group, r.elementOffset, r.elementCount, r.isReplacing, r.sender,
                          std::vector<double>(v, v + (v != nullptr ? r.elementCount * r.storageInfo.elementSize : 0)) });
    }

    std::vector<Heard> heard;
};

// The log lines written while it lives.
class LogLines : public CConsole {
public:
    LogLines() : previous(CConsole::Console) { CConsole::Console = this; }
    ~LogLines() override { CConsole::Console = previous; }
    void echo(const char* line) override { lines.push_back(line); }

    std::vector<std::string> lines;

private:
    CConsole* previous;
};

// The host wrapper's side of the hand-over, run on whichever thread plays the audio thread.
class SimulatedAudioThread {
public:
    explicit SimulatedAudioThread(CAudioParamCollector& collector) : collector(collector), env(*collector.getEnv()) { }

    void startProcessing() { setProcessing(true); }
    void finishProcessing() { setProcessing(false); }

    // The first sub-block of a host block: the pending list taken whole, applied, destroyed.
    void runBlock()
    {
        CPtrKeeper<CAudioEventList*> list;
        collector.takePendingEvents(list);
        collector.distributeEvents(list);
    }

private:
    void setProcessing(bool on)
    {
        CSyncKeeperSpin keeper(&env.envLock);
        env.isProcessing = on;
    }

    CAudioParamCollector& collector;
    CAudioEnv& env;
};

// Every group's run as exact numbers, or as the items' texts for string storages.
inline std::vector<std::vector<std::string>> storageContent(const CAudioParamStorage& s)
{
    std::vector<std::vector<std::string>> groups;
    for (int g = 0; g < s.getGroupCount(); ++g) {
        std::vector<std::string> run;
        const double* v = s.getGroupValues(g);
        const int n = s.getElementCount(g) * s.getInfo().elementSize;
        for (int i = 0; i < n; ++i) {
            if (s.getInfo().hasItems()) {
                int key = 0;
                CAttribute::roundToInt(v[i], key);
                run.push_back(str(s.getData().getString(key)));
            } else {
                char text[32];
                std::snprintf(text, sizeof text, "%.17g", v[i]);
                run.push_back(text);
            }
        }
        groups.push_back(run);
    }
    return groups;
}

// A "plugin" instance root holding "audio-env" and "param-collector" (env "^audio-env").
class ParamRoadTest : public ParamModelTest {
protected:
    void SetUp() override
    {
        ParamModelTest::SetUp();
        CObject::Creators[CString("audio:audio-env")] = CObject::CObjectCreator{ &CAudioEnv::create, &CObject::DefHandlers };
        CObject::Creators[CString("audio:param-collector")] =
            CObject::CObjectCreator{ &CAudioParamCollector::create, &CObject::DefHandlers };
        CObject* root = new CObject;
        root->initRoot(nullptr);
        instance = root;
        CObject* plugin = addInitialised(root, "test:folder", "plugin", {});
        env = dynamic_cast<CAudioEnv*>(addInitialised(plugin, "audio:audio-env", "audio-env", {}));
        collector = dynamic_cast<CAudioParamCollector*>(
            addInitialised(plugin, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
        ASSERT_NE(env, nullptr);
        ASSERT_NE(collector, nullptr);
        ASSERT_EQ(collector->getEnv(), env);
    }

    void TearDown() override
    {
        instance.reset();
        CObject::Creators.erase(CString("audio:audio-env"));
        CObject::Creators.erase(CString("audio:param-collector"));
        ParamModelTest::TearDown();
    }

    // A defined parameter: the description installed with its defaults applied directly, so
    // that the audio-side copy is defined at once.
    CAudioParam* defined(const char* name, CAudioParamInfo& info)
    {
        info.fullName = CString(name);
        CAudioParam* param = collector->getParam(CString(name));
        param->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
        return param;
    }

    // A record over values (element size taken from shape).
    static CAudioParamChangeData change(const CAudioParamStorageInfo& shape, int group, int offset,
                                        const std::vector<double>& values, bool replacing = false,
                                        const CAudioParamData* data = nullptr)
    {
        CAudioParamChangeData r;
        r.group = group;
        r.elementOffset = offset;
        r.elementCount = static_cast<int>(values.size()) / shape.elementSize;
        r.isReplacing = replacing;
        r.storageInfo = shape;
        r.values = values.empty() ? nullptr : values.data();
        r.data = data;
        return r;
    }

    CObjectKeeper<CObject*> instance;
    CAudioEnv* env = nullptr;
    CAudioParamCollector* collector = nullptr;
};

} // namespace lumo::paramtest
