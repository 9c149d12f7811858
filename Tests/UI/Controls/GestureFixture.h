#pragma once
// The gesture and group controllers on the real engine side: the parameter layer's fixture (gain
// over three groups Main, Aux, Side of three elements 0..10, the discrete single-group mode, the
// two-sub-value pan) with the window manager, the global settings at their shared defaults, the
// timer templates of data/gesture.xml, and a view "ui.panel.knob" that owns a handle on gain and a
// controller. The pointer is the window manager's pointer state, set by the test.
#include "CControlSurfaceExtern.h"
#include "CDragModifier.h"
#include "CGlobalSettings.h"
#include "CParamGroupController.h"
#include "CResourceReader.h"
#include "CUIParamController.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CWindowSharedData.h"
#include "ParamLayerObjectsFixture.h"
#include "ViewTestSupport.h"

#include <cmath>

extern "C" const unsigned char lumo_test_description_gesture[];
extern "C" const size_t lumo_test_description_gesture_size;

namespace lumo::gesturetest {

using namespace bridgetest;

// A timer whose children step fails.
class CFailingTimer : public CUpdateTimer {
public:
    static CObject* create() { return new CFailingTimer; }
    long initChilds() override
    {
        return createErrorCode(0, "Tests/UI/Controls/GestureFixture", __LINE__, getFullName(),
                               "@test_timer Timer refused to start.");
    }
};

// A control view that owns handles, as knobs do.
class CFixtureKnob : public CView, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new CFixtureKnob; }
};

// An equalizer surface that refuses to scale the elements it is told.
class CFixtureSurface : public CControlSurfaceExtern {
public:
    static CObject* create() { return new CFixtureSurface; }
    bool canScalePoint(CUIParam*, int element) override { return refused.find(element) < 0; }
    bool getIsColorizedBandsEnable() const override { return false; }
    double getPointSpectrumPos(int) override { return 0.0; }
    bool getSelectedPointIndices(int, CArray<int, 32>&, CArray<int, 32>&) override { return false; }
    long updateGraphs() override { return 0; }
    CArray<int> refused;
};

class GestureTest : public ParamLayerObjectsTest {
protected:
    static CObjectHandlers& tableOf(const char* tag)
    {
        static std::map<std::string, CObjectHandlers> tables;
        return tables[tag];
    }
    void reg(const char* tag, CObject* (*create)(), void (*fill)(CObjectHandlers&))
    {
        CObjectHandlers& table = tableOf(tag);
        if (table.attrHandlers.isEmpty() && table.eventHandlers.isEmpty())
            fill(table);
        creator(tag, create, &table);
        tags.push_back(tag);
    }

    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        reg(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::registerHandlers);
        reg(CUpdateTimer::Tag, &CUpdateTimer::create, &CUpdateTimer::registerHandlers);
        reg(CUpdateTimerGroup::Tag, &wmtest::CTestTimerGroup::create, &CUpdateTimerGroup::registerHandlers);
        reg("test:failing-timer", &CFailingTimer::create, &CUpdateTimer::registerHandlers);
        reg(CGlobalSettings::Tag, &CGlobalSettings::create, &CGlobalSettings::registerHandlers);
        reg(CView::Tag, &CView::create, &CView::registerHandlers);
        reg("test:surface", &CFixtureSurface::create, &CView::registerHandlers);
        reg("test:knob", &CFixtureKnob::create, &CView::registerHandlers);
        reg("test:palette-object", &viewtest::CTestPaletteObject::create, &CObject::registerHandlers);
        reg("test:drag-modifier", &CDragModifier::create, &CObject::registerHandlers);
        reg(CUIParamController::Tag, &CUIParamController::create, &CUIParamController::registerHandlers);
        reg(CParamGroupController::Tag, &CParamGroupController::create, &CParamGroupController::registerHandlers);
        CResourceReader::addMemoryResource(CString("gesture.xml"), lumo_test_description_gesture,
                                           static_cast<int>(lumo_test_description_gesture_size));
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("gesture.xml"), true)), "");
        manager = dynamic_cast<CWindowSharedData*>(addInitialised(ui, CWindowSharedData::Tag, "window-shared-data", {}));
        ASSERT_NE(manager, nullptr);
        settings = dynamic_cast<CGlobalSettings*>(addInitialised(
            ui, CGlobalSettings::Tag, "global-settings",
            {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}}));
        ASSERT_NE(settings, nullptr);
        gainBridge = bridge("gain", Gain);
        modeBridge = bridge("mode", Mode);
        panBridge = bridge("pan", Pan);
        // The views' root names a palette of the shared tree, so that no dynamic palette is needed.
        CResourceReader::addMemoryResource(CString("plt/test-theme"), viewtest::testThemeBytes().data(),
                                           static_cast<int>(viewtest::testThemeBytes().size()));
        CObject* palettes = addInitialised(CObject::SharedObject.get(), "test:folder", "pal", {});
        auto* theme = dynamic_cast<viewtest::CTestPaletteObject*>(addInitialised(palettes, "test:palette-object", "test-theme", {}));
        ASSERT_NE(theme, nullptr);
        CAttribute file;
        file = CString("plt/test-theme");
        ASSERT_EQ(firstLine(theme->attrFile(file)), "");
        panel = dynamic_cast<CView*>(
            addInitialised(ui, CView::Tag, "panel", {{"is-root-view", "true"}, {"palette", "test-theme"}}));
        ASSERT_NE(panel, nullptr);
        knob = knobView("knob");
        ASSERT_NE(knob, nullptr);
        param = handle(knob, "ui-param", {{"bridge", "ui.gain"}});
        ASSERT_NE(param, nullptr);
        ASSERT_TRUE(param->isActive());
        groups = valueList("groups", {"Main;1", "Aux;2", "Side;3"});
        ASSERT_NE(groups, nullptr);
        drain();
        console.take();
    }

    void TearDown() override
    {
        ParamLayerObjectsTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("gesture.xml"));
        CResourceReader::MemoryResList.erase(CString("plt/test-theme"));
        for (const char* tag : tags)
            CObject::Creators.erase(CString(tag));
        tags.clear();
    }

    // A controller under parent with the usual attributes of a knob's, and those given (which
    // replace them).
    CUIParamController* controller(CObject* parent, const char* name, std::vector<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        map[CString("ui-param")] = CString("^ui-param");
        map[CString("is-vertical")] = CString("true");
        map[CString("sensitivity")] = CString("1.0");
        map[CString("timer-tag")] = CString("ui:update-timer");
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        const long error = parent->createChild(made, CString(CUIParamController::Tag), CString(name), false, nullptr, &map);
        EXPECT_EQ(firstLine(error), "") << name;
        return dynamic_cast<CUIParamController*>(made);
    }

    // A knob in the panel: a view that owns handles.
    CView* knobView(const char* name) { return dynamic_cast<CView*>(addInitialised(panel, "test:knob", name, {})); }

    // The pointer as the input layer leaves it after a mouse event.
    void pointerAt(double x, double y)
    {
        CHIDInfo& hid = manager->getHIDInfo();
        hid.x = hid.lastX = x;
        hid.y = hid.lastY = y;
    }

    // The engine's stored gain of a group, as numbers.
    std::vector<double> gainOf(int group)
    {
        std::vector<double> out;
        for (const std::string& text : stored(gain, group))
            out.push_back(std::stod(text));
        return out;
    }

    // The factor from pixels to normalised units at the default drag precision.
    static double defaultDragFactor() { return 0.05 * std::pow(0.02, 0.8); }

    CWindowSharedData* manager = nullptr;
    CGlobalSettings* settings = nullptr;
    CParamBridge* gainBridge = nullptr;
    CParamBridge* modeBridge = nullptr;
    CParamBridge* panBridge = nullptr;
    CView* panel = nullptr;
    CView* knob = nullptr;
    CUIParam* param = nullptr;
    CValueList* groups = nullptr;
    std::vector<const char*> tags;
};

} // namespace lumo::gesturetest
