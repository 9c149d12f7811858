#pragma once
// The product's equalizer surface with what its handlers of attributes, commands, the wheel and
// files need besides: global settings with known precisions, the filter types named in the
// layer's value list, and a surface the loader has finished (scrolling starts only then).
#include "CGlobalSettings.h"
#include "TestControlSurfaceFixture.h"

namespace lumo::cstest {

class CBuiltSurfaceUnderTest : public CSurfaceUnderTest {
public:
    static CObject* create() { return new CBuiltSurfaceUnderTest; }
    // What the description loader does last to a surface it made.
    void markBuilt() { initState = 4; }
};

class ControlSurfaceEventsTest : public ControlSurfaceTest {
protected:
    static CObjectHandlers& eventsHandlers()
    {
        static CObjectHandlers table;
        return table;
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
        settings = dynamic_cast<CGlobalSettings*>(addInitialised(ui, CGlobalSettings::Tag, "global-settings", {}));
        ASSERT_NE(settings, nullptr);
        settings->mouseWheelPrecision = WheelPrecision;
        settings->shiftKeyPrecision = ShiftPrecision;
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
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
