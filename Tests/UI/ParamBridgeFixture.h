#pragma once
// The editor parameter layer on the real engine side: the audio messaging fixture's engine and
// editor, with the fixture parameters below, bridges made under "ui" and handles under a
// recording owner. Reads of the engine go to the parameter's stored values and to the engine's
// undo history; what the engine applied is heard by a record listener on the parameter.
//
// Parameters (plugin.modMain.*; groups are named Main, Aux, Side):
//   gain   three groups of three elements (1 2 3, 4 5 6, 7 8 9), range 0..10, defaults 1 2 3
//   mode   single-group enumeration 0..3 (a discrete converter), default 2
//   title  string, default "init"
//   theme  raw data, default empty
//   pan    two sub-values, -1..1, default "0 0.5"
//   rev    a reversed range (min 1, max 0), default 0.25
//   wide   five sub-values (more than the editor serves)
#include "AudioInterfaceFixture.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"

#include <memory>
#include <string>
#include <vector>

namespace lumo::bridgetest {

using namespace audiomsg;
using Values = std::vector<std::string>;

// An owner in direct mode that writes down what reaches it.
class RecordingOwner : public CObject, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new RecordingOwner; }

    void registerParam(CUIParam* p) override { heard.push_back("register " + str(p->getName())); }
    void activateParam(CUIParam* p) override { heard.push_back("activate " + str(p->getName())); }
    void deactivateParam(CUIParam* p) override { heard.push_back("deactivate " + str(p->getName())); }
    long updateParamState(CUIParam* p, int offset, int count) override
    {
        heard.push_back("update " + str(p->getName()) + " " + std::to_string(offset) + " " + std::to_string(count));
        if (onUpdate)
            onUpdate(p);
        return failUpdates ? ::lumo::createErrorCode(0, "Tests/UI/ParamBridgeFixture", __LINE__, getFullName(),
                                                     "@test_refused Owner refused.")
                           : 0;
    }
    Strings take()
    {
        Strings out;
        out.swap(heard);
        return out;
    }

    Strings heard;
    bool failUpdates = false;
    std::function<void(CUIParam*)> onUpdate;
};

// An object that owns no handles.
class PlainParent : public CObject {
public:
    static CObject* create() { return new PlainParent; }
};

class ParamLayerTest : public AudioInterfaceTest {
protected:
    static CObjectHandlers& layerHandlers(int which)
    {
        static CObjectHandlers tables[3];
        return tables[which];
    }

    void SetUp() override
    {
        AudioInterfaceTest::SetUp();
        CParamBridge::registerHandlers(layerHandlers(0));
        CUIParam::registerHandlers(layerHandlers(1));
        CObject::registerHandlers(layerHandlers(2));
        creator(CParamBridge::Tag, &CParamBridge::create, &layerHandlers(0));
        creator(CUIParam::Tag, &CUIParam::create, &layerHandlers(1));
        creator("test:owner", &RecordingOwner::create, &layerHandlers(2));
        creator("test:plain", &PlainParent::create, &layerHandlers(2));
        addInitialised(CObject::SharedObject->findObject(CString("audio.paramcvt")), "test:cvt", "step",
                       { { "is-discrete", "true" } });

        describe(gainInfo, 1, 0, 0.0, 10.0, "1,2,3;4,5,6;7,8,9");
        gainInfo.visualName = CString("Gain");
        gain = defined(Gain, gainInfo);
        describe(modeInfo, 1, 0, 0.0, 3.0, "2");
        modeInfo.converterNames.clear();
        modeInfo.converters.clear();
        modeInfo.converterNames.add(CString("shared::audio.paramcvt.step"));
        EXPECT_EQ(firstLine(modeInfo.parseConverterNames()), "");
        modeInfo.storageInfo.isSingleGroup = true;
        modeInfo.defaultValues.setInfo(modeInfo.storageInfo);
        EXPECT_EQ(firstLine(modeInfo.defaultValues.parseValues(CString("2"), modeInfo)), "");
        modeInfo.visualName = CString("Mode");
        mode = defined(Mode, modeInfo);
        textDescription(titleInfo, CAudioParamStorageInfo::DataTypeString, "init");
        titleInfo.visualName = CString("Title");
        title = defined(Title, titleInfo);
        textDescription(themeInfo, CAudioParamStorageInfo::DataTypeRaw, "none");
        themeInfo.visualName = CString("Theme");
        theme = defined(Theme, themeInfo);
        describe(panInfo, 2, 0, -1.0, 1.0, "0 0.5");
        panInfo.visualName = CString("Pan");
        pan = defined(Pan, panInfo);
        describe(revInfo, 1, 0, 1.0, 0.0, "0.25");
        revInfo.visualName = CString("Rev");
        rev = defined(Rev, revInfo);
        describe(wideInfo, 5, 0, 0.0, 1.0, "");
        wideInfo.visualName = CString("Wide");
        wide = defined(Wide, wideInfo);
        for (CAudioParamInfo* info : { &gainInfo, &modeInfo, &titleInfo, &themeInfo, &panInfo, &revInfo, &wideInfo })
            info->isStorable = true;

        owner = dynamic_cast<RecordingOwner*>(addInitialised(ui, "test:owner", "knob", {}));
        ASSERT_NE(owner, nullptr);
        drain();
        console.take();
    }

    void TearDown() override
    {
        records.clear();
        AudioInterfaceTest::TearDown();
        for (const char* tag : { CParamBridge::Tag, CUIParam::Tag, "test:owner", "test:plain" })
            CObject::Creators.erase(CString(tag));
    }

    // A string or raw description with the text converter.
    void textDescription(CAudioParamInfo& info, int dataType, const char* defValues)
    {
        info.storageInfo.dataType = dataType;
        info.converterNames.add(CString("shared::audio.paramcvt.text"));
        info.minValues.add(0.0);
        info.maxValues.add(CAudioParamInfo::ItemKeyMaximum);
        EXPECT_EQ(firstLine(info.parseConverterNames()), "");
        info.defaultValues.setInfo(info.storageInfo);
        if (defValues[0] != 0) {
            EXPECT_EQ(firstLine(info.defaultValues.parseValues(CString(defValues), info)), "");
        }
    }

    // A bridge on the parameter, its description and values drained in.
    CParamBridge* bridge(const char* name, const char* param)
    {
        auto* made = dynamic_cast<CParamBridge*>(
            addInitialised(ui, CParamBridge::Tag, name, { { "interface-client", "ui.interface-client" }, { "param", param } }));
        drain();
        return made;
    }

    CUIParam* handle(CObject* parent, const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        return dynamic_cast<CUIParam*>(addInitialised(parent, CUIParam::Tag, name, attrs));
    }

    // A second editor on the same engine: a root of its own (held by keeper) with its bridge "ui",
    // a client connector draining with the fixture's and its interface client, which has not
    // heard the engine yet.
    CAudioInterfaceClient* secondEditor(CObjectKeeper<CObject*>& keeper)
    {
        CObject* second = new CObject;
        second->initRoot(CNotifyServer::createRegistered());
        keeper = second;
        second->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                             static_cast<void*>(&engineRoot), true);
        CObject* ui2 = addInitialised(second, CStdEventBridge::Tag, "ui", {});
        auto* connector2 = dynamic_cast<CParamInterfaceClientConnectorUni*>(
            addInitialised(ui2, CParamInterfaceClientConnectorUni::Tag, "interface-client-connector",
                           { { "base-connector", "plugin.interface-base-connector" }, { "timer-tag", "core:timer" } }));
        if (connector2 == nullptr)
            return nullptr;
        EXPECT_EQ(firstLine(connector2->setAttribute(CString("fps"), 40.0, true)), "");
        return dynamic_cast<CAudioInterfaceClient*>(addInitialised(
            ui2, "audio:interface-client", "interface-client", { { "client-connector", "^interface-client-connector" } }));
    }

    // What the engine applied to the parameter from now on.
    RecordListener& listen(CAudioParam* param)
    {
        records.push_back(std::make_unique<RecordListener>(param));
        return *records.back();
    }

    // The engine's stored run of a group, as exact numbers or texts.
    std::vector<std::string> stored(CAudioParam* param, int group)
    {
        CAudioParamSync sync(param, nullptr);
        const auto all = storageContent(sync.getStorage());
        return group < static_cast<int>(all.size()) ? all[group] : std::vector<std::string>{};
    }

    // The engine's undo history, after its start entry.
    Strings history()
    {
        CStructArray<CString, 32> names;
        int position = 0;
        base->getUndoHistory(names, position);
        Strings out;
        for (int i = 1; i < names.getCount(); ++i)
            out.push_back(str(names[i]));
        return out;
    }

    static constexpr const char* Gain = "plugin.modMain.gain";
    static constexpr const char* Mode = "plugin.modMain.mode";
    static constexpr const char* Title = "plugin.modMain.title";
    static constexpr const char* Theme = "plugin.modMain.theme";
    static constexpr const char* Pan = "plugin.modMain.pan";
    static constexpr const char* Rev = "plugin.modMain.rev";
    static constexpr const char* Wide = "plugin.modMain.wide";

    CAudioParamInfo gainInfo, modeInfo, titleInfo, themeInfo, panInfo, revInfo, wideInfo;
    CAudioParam *gain = nullptr, *mode = nullptr, *title = nullptr, *theme = nullptr, *pan = nullptr,
                *rev = nullptr, *wide = nullptr;
    RecordingOwner* owner = nullptr;
    std::vector<std::unique_ptr<RecordListener>> records;
};

} // namespace lumo::bridgetest
