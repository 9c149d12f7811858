#pragma once
// The product's equalizer surface driven by the left button: events carry what the window layer
// puts in them, and the pointer of the window manager moves with each one, so the drags measure
// from it as they do in the editor. The probe surface opens the freehand stroke to the tests.
#include "CGlobalSettings.h"
#include "CResourceReader.h"
#include "CUpdateTimerGroup.h"
#include "TestControlSurfaceFixture.h"

#include <string>
#include <utility>
#include <vector>

extern "C" const unsigned char lumo_test_description_surfacegestures[];
extern "C" const size_t lumo_test_description_surfacegestures_size;

namespace lumo::cstest {

using GestureIndex = CControlSurfaceStructs::CCSPointIndex;

class CSurfaceGestureProbe : public CSurfaceUnderTest {
public:
    static CObject* create() { return new CSurfaceGestureProbe; }
    // A stroke begins at (x, y) as a freehand press begins it.
    void beginFreehand(double x, double y)
    {
        freehandLastPos = CPoint(x, y);
        freehandDistance = 0.0;
        changedParams.clear();
    }
    void setIsScaleMultiplePoints(bool on) { isScaleMultiplePoints = on; }
    void setIsDblclickAddPoint(bool on) { isDblclickAddPoint = on; }
    void setIsSelectionAreaEnabled(bool on) { isSelectionAreaEnabled = on; }
    void setIsSweepingEnabled(bool on) { isSweepingEnabled = on; }
    void setIsZoomingEnabled(bool on) { isZoomingEnabled = on; }
    bool getIsZoomSelecting() const { return isZoomSelecting; }
};

// The window manager's timer group on the core timer, as the product's template gives it.
class CSurfaceGestureTimerGroup : public CUpdateTimerGroup {
public:
    static CObject* create() { return new CSurfaceGestureTimerGroup; }
    CSurfaceGestureTimerGroup() { attributes[CString("timer-tag")] = CString("core:timer"); }
};

class SurfaceGestureTest : public ControlSurfaceTest {
protected:
    using Flags = std::vector<std::pair<const char*, int>>;

    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        if (HasFatalFailure())
            return;
        CObject::Creators[CString(CControlSurface::Tag)] =
            CObject::CObjectCreator{&CSurfaceGestureProbe::create, &surfaceHandlers(0)};
        // The unhold timer's update timer joins the window manager's timer group.
        static CObjectHandlers groupHandlers;
        if (groupHandlers.attrHandlers.isEmpty() && groupHandlers.eventHandlers.isEmpty())
            CUpdateTimerGroup::registerHandlers(groupHandlers);
        CObject::Creators[CString(CUpdateTimerGroup::Tag)] =
            CObject::CObjectCreator{&CSurfaceGestureTimerGroup::create, &groupHandlers};
        // The editor's shared settings, at their defaults, as drags read them.
        static CObjectHandlers settingsHandlers;
        if (settingsHandlers.attrHandlers.isEmpty() && settingsHandlers.eventHandlers.isEmpty())
            CGlobalSettings::registerHandlers(settingsHandlers);
        CObject::Creators[CString(CGlobalSettings::Tag)] =
            CObject::CObjectCreator{&CGlobalSettings::create, &settingsHandlers};
        ASSERT_NE(addInitialised(ui, CGlobalSettings::Tag, "global-settings", {}), nullptr);
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        CResourceReader::addMemoryResource(CString("surfacegestures.xml"), lumo_test_description_surfacegestures,
                                           static_cast<int>(lumo_test_description_surfacegestures_size));
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("surfacegestures.xml"), true)), "");
    }

    void TearDown() override
    {
        ControlSurfaceTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("surfacegestures.xml"));
    }

    // The product surface with its band layer; the first frame switches to the parameters'
    // selection context.
    void makeGestureSurface(const AttrList& more = {}, const AttrList& layerMore = {})
    {
        s = dynamic_cast<CSurfaceGestureProbe*>(makeProductSurface(more, layerMore));
        ASSERT_NE(s, nullptr);
        frame();
        const CRectangle& area = s->getActualArea();
        ASSERT_GT(area.width, 100.0);
        ASSERT_GT(area.height, 100.0);
    }

    void frame()
    {
        settle();
        s->prepareDraw();
    }

    const CControlSurfaceStructs::CCSDrawPoint& band(int i) { return s->getDrawPoints()[i]; }
    const CControlSurfaceStructs::CCSPointStruct& point(int i) { return layer0().points[i]; }
    double mode(int i) { return layer0().paramFilterMode->getRealValue(i, -1)[0]; }
    double prevMode(int i) { return layer0().paramPrevFilterMode->getRealValue(i, -1)[0]; }
    std::vector<GestureIndex> selected()
    {
        std::vector<GestureIndex> out;
        for (const GestureIndex& i : s->getSelection()->getSelectedPoints())
            out.push_back(i);
        return out;
    }

    // Five bands spread over the width, all on: x fractions 0.061, 0.249, 0.5, 0.75, 0.937.
    void spreadBands()
    {
        const double freqs[5] = {1000.0, 4000.0, 8000.0, 12000.0, 15000.0};
        for (int i = 0; i < 5; ++i)
            writeBand(i, 1.0, freqs[i], 1.0);
        frame();
    }
    double w() { return s->getActualArea().width; }
    double h() { return s->getActualArea().height; }
    // The hold the release leaves lifts.
    void liftHold()
    {
        ASSERT_EQ(firstLine(s->doUnholdEditableLayers()), "");
        frame();
    }

    static CObject::CAttributeMap mouseEvent(double x, double y, const Flags& flags = {})
    {
        CObject::CAttributeMap params;
        params[CString("x")] = x;
        params[CString("y")] = y;
        for (const auto& [name, value] : flags)
            params[CString(name)] = value;
        return params;
    }

    // The window manager's pointer at the view point (x, y).
    void pointerAt(double x, double y)
    {
        CHIDInfo& hid = manager->getHIDInfo();
        hid.x = hid.lastX = x;
        hid.y = hid.lastY = y;
    }

    long press(double x, double y, const Flags& flags = {})
    {
        pointerAt(x, y);
        CObject::CAttributeMap params = mouseEvent(x, y, flags);
        return s->onMousePress(params);
    }

    long moveTo(double x, double y, Flags flags = {})
    {
        pointerAt(x, y);
        flags.emplace_back("button", 'L');
        flags.emplace_back("is-button-l", 1);
        CObject::CAttributeMap params = mouseEvent(x, y, flags);
        return s->onMouseMove(params);
    }

    long hover(double x, double y)
    {
        pointerAt(x, y);
        CObject::CAttributeMap params = mouseEvent(x, y);
        return s->onMouseMove(params);
    }

    long release(double x, double y, const Flags& flags = {})
    {
        pointerAt(x, y);
        CObject::CAttributeMap params = mouseEvent(x, y, flags);
        return s->onMouseRelease(params);
    }

    CSurfaceGestureProbe* s = nullptr;
};

} // namespace lumo::cstest
