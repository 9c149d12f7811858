#pragma once
// The product's equalizer surface with what its handlers of attributes, commands, the wheel and
// files need besides: global settings with known precisions, the filter types named in the
// layer's value list, and a surface the loader has finished (scrolling starts only then).
#include "CGlobalSettings.h"
#include "CResourceReader.h"
#include "CTimer.h"
#include "CUpdateTimerGroup.h"
#include "TestControlSurfaceFixture.h"

extern "C" const unsigned char lumo_test_description_surfacetimers[];
extern "C" const size_t lumo_test_description_surfacetimers_size;

namespace lumo::cstest {

class CBuiltSurfaceUnderTest : public CSurfaceUnderTest {
public:
    static CObject* create() { return new CBuiltSurfaceUnderTest; }
    // What the description loader does last to a surface it made.
    void markBuilt() { initState = 4; }
    // A left button held by a gesture that the test does not run.
    void setIsButtonDown(bool down) { isButtonDown = down; }
};

// The shared group of update timers, ticking through plain timers as the product's does.
class CSurfaceTimerGroup : public CUpdateTimerGroup {
public:
    static CObject* create() { return new CSurfaceTimerGroup; }
    CSurfaceTimerGroup() { attributes[CString("timer-tag")] = CString("core:timer"); }
};

class ControlSurfaceEventsTest : public ControlSurfaceTest {
protected:
    static CObjectHandlers& eventsHandlers(int which = 0)
    {
        static CObjectHandlers tables[3];
        return tables[which];
    }

    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The built surface in place of the fixture's, with the same handlers.
        creator(CControlSurface::Tag, &CBuiltSurfaceUnderTest::create, &surfaceHandlers(0));
        CObjectHandlers& settingsTable = eventsHandlers();
        if (settingsTable.attrHandlers.isEmpty())
            CGlobalSettings::registerHandlers(settingsTable);
        creator(CGlobalSettings::Tag, &CGlobalSettings::create, &settingsTable);
        tags.push_back(CGlobalSettings::Tag);
        CObjectHandlers& timerTable = eventsHandlers(1);
        if (timerTable.attrHandlers.isEmpty())
            CTimer::registerHandlers(timerTable);
        creator("core:timer", &CTimer::create, &timerTable);
        tags.push_back("core:timer");
        CObjectHandlers& groupTable = eventsHandlers(2);
        if (groupTable.attrHandlers.isEmpty())
            CUpdateTimerGroup::registerHandlers(groupTable);
        creator(CUpdateTimerGroup::Tag, &CSurfaceTimerGroup::create, &groupTable);
        tags.push_back(CUpdateTimerGroup::Tag);
        settings = dynamic_cast<CGlobalSettings*>(addInitialised(ui, CGlobalSettings::Tag, "global-settings", {}));
        ASSERT_NE(settings, nullptr);
        settings->mouseWheelPrecision = WheelPrecision;
        settings->shiftKeyPrecision = ShiftPrecision;
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        // The timers' and the notice's templates, found by the surface through its ancestors.
        CResourceReader::addMemoryResource(CString("surfacetimers.xml"), lumo_test_description_surfacetimers,
                                           static_cast<int>(lumo_test_description_surfacetimers_size));
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("surfacetimers.xml"), true)), "");
        console.take();
    }

    // The product surface; more replaces its attributes, extra adds children of the surface.
    void makeEventsSurface(const AttrList& more = {}, const std::function<void(CObject*)>& extra = nullptr)
    {
        s = dynamic_cast<CBuiltSurfaceUnderTest*>(makeSurface(more, [&](CObject* surface) {
            CObject* layer = plainChild(surface, CControlSurfaceLayer::Tag, "group1", productLayerAttrs());
            productParams(layer);
            plainChild(layer, CValueList::Tag, "filter-mode-values", {{"add-empty-value", "false"}});
            if (extra)
                extra(surface);
        }));
        ASSERT_NE(s, nullptr);
        frame();
    }

    // The layer's type list with the given names (no leading items).
    void nameFilterTypes(const std::vector<const char*>& names)
    {
        auto* list = dynamic_cast<CValueList*>(s->findObject(layer0().filterModeValueListName));
        ASSERT_NE(list, nullptr);
        CValueList::Strings values;
        for (const char* name : names)
            values.add(CString(name));
        ASSERT_EQ(firstLine(list->setValues(values)), "");
    }

    void frame()
    {
        settle();
        s->prepareDraw();
    }

    const CControlSurfaceStructs::CCSDrawPoint& band(int i) { return s->getDrawPoints()[i]; }
    double mode(int i) { return layer0().paramFilterMode->getRealValue(i, -1); }
    double bw(int i) { return layer0().paramBW->getAutomationValue(i, -1); }

    // The id of the gesture's open undo record: a submit opens the next one.
    int undoRecord() { return s->getGroupUndo().getUndoId(); }

    static CObject::CAttributeMap params(const AttrList& entries)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : entries)
            map[CString(key.c_str())] = CString(value.c_str());
        return map;
    }

    static constexpr double WheelPrecision = 0.05;
    static constexpr double ShiftPrecision = 0.25;

    CGlobalSettings* settings = nullptr;
    CBuiltSurfaceUnderTest* s = nullptr;
};

} // namespace lumo::cstest
