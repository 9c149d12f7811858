// The surface's temporary sweep band: one per active channel group, the own group's last and
// alone selected, the unit labels retitled, and everything put back at the stop.
#include "TestControlSurfaceCurveFixture.h"

namespace lumo::cstest {
namespace {

using SweepIndex = CControlSurfaceStructs::CCSPointIndex;

// Writes down, at each insert's final step, the band count of channel groups 0 and 1, and can
// refuse that step from a given call on.
class CSweepSurface : public CSurfaceUnderTest {
public:
    // The fixture registers this under the surface's own tag, so the usual surface helpers build
    // this class.
    static CObject* create() { return new CSweepSurface; }
    // Replaces the surface's step with one that records and then succeeds or refuses. The counts
    // are read when the step is called, so an entry already includes the band just inserted.
    long updateControlSurface() override
    {
        // Nothing is recorded while the layer or its count parameter does not exist yet.
        if (const CCSLayerStruct* layer = getLayer(0); layer != nullptr && layer->paramCount != nullptr && recording)
            counts.emplace_back(static_cast<double>(layer->paramCount->getRealValue(0, 0)),
                                static_cast<double>(layer->paramCount->getRealValue(0, 1)));
        // The call has already been added to counts, so failFrom is the number of calls let
        // through: 0 refuses the first, 1 lets one pass and refuses the second, and -1 refuses
        // none.
        if (recording && failFrom >= 0 && static_cast<int>(counts.size()) > failFrom)
            return createErrorCode(0, CString("Tests/UI/Controls/TestControlSurfaceSweep"), 1, getFullName(),
                                   CString("@test_sweep Surface refused the band."));
        return 0;
    }
    // Off at first, so that building the surface leaves no entries in counts.
    bool recording = false;
    int failFrom = -1;
    std::vector<std::pair<double, double>> counts;
};

// Sets up what a sweep reaches by name, the list of channel groups and the two unit labels, and
// makes the surface with attributes that point at them.
class ControlSurfaceSweepTest : public ControlSurfaceTest {
protected:
    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        if (HasFatalFailure())
            return;
        // Parameters that are not stored leave no undo data, and comparing the histories around a
        // stop would then prove nothing.
        surfaceUndoStorable({{&bandCountInfo, "Band count"}, {&modeInfo5, "Band type"}, {&freqInfo, "Band frequency"},
                             {&gainInfo5, "Band gain"}, {&bwInfo, "Band width"}, {&prevModeInfo, "Band previous type"}});
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        // Has to come before make(), whose cast to CSweepSurface finds null if the tag still
        // creates another class.
        CObject::Creators[CString(CControlSurface::Tag)] = CObject::CObjectCreator{&CSweepSurface::create,
                                                                                 &surfaceHandlers(0)};
        groups = dynamic_cast<CValueList*>(addInitialised(ui, CValueList::Tag, "sweep-groups", {}));
        ASSERT_NE(groups, nullptr);
        unitsX = addInitialised(ui, "core:object", "sweep-units-x", {});
        unitsY = addInitialised(ui, "core:object", "sweep-units-y", {});
        // The titles differ from the "Hz" and "dB" a sweep sets, so both the change and the return
        // to the old text can be seen.
        ASSERT_EQ(unitsX->setAttribute(CString("title"), CString("kHz"), true), 0);
        ASSERT_EQ(unitsY->setAttribute(CString("title"), CString("%"), true), 0);
    }

    // Entries in more replace the defaults of the same name. The layer name is empty by default,
    // which makes the sweep use layer 0.
    void make(const AttrList& more = {})
    {
        AttrList attrs = {{"temp-point-filter-mode", "10"},
                          {"temp-point-audio-groups", "ui.sweep-groups"},
                          {"temp-point-layer-name", ""},
                          {"label-units-x", "ui.sweep-units-x"},
                          {"label-units-y", "ui.sweep-units-y"}};
        replace(attrs, more);
        s = dynamic_cast<CSweepSurface*>(makeProductSurface(attrs));
        ASSERT_NE(s, nullptr);
        settle();
        s->prepareDraw();
    }

    // Replaces the whole list. The surface sees the new values when it next updates its channel
    // groups.
    void listValues(const std::vector<const char*>& values)
    {
        CValueList::Strings list;
        for (const char* v : values)
            list.add(CString(v));
        ASSERT_EQ(groups->setValues(list), 0);
    }
    std::vector<int> audioGroups()
    {
        std::vector<int> out;
        for (int g : s->getSweep().getAudioGroups())
            out.push_back(g);
        return out;
    }
    double countIn(int group) { return layer0().paramCount->getRealValue(0, group); }
    std::string title(CObject* label) { return str(label->getStringAttribute(CString("title"))); }
    // The sweeps start in the middle of the drawing area, away from its edges.
    double x() { return s->getActualArea().x + s->getActualArea().width * 0.5; }
    double y() { return s->getActualArea().y + s->getActualArea().height * 0.5; }

    CSweepSurface* s = nullptr;
    CValueList* groups = nullptr;
    CObject* unitsX = nullptr;
    CObject* unitsY = nullptr;
};

TEST_F(ControlSurfaceSweepTest, GroupsComeFromTheTextAfterTheLastSeparator)
{
    make();
    struct Case {
        const char* name;
        std::vector<const char*> values;
        std::vector<int> groups;
    };
    // The edit layer's own group (0) always ends the list.
    const std::vector<Case> cases = {
        {"two groups", {"Main;L R;1", "Side;2"}, {0, 1}},
        {"other group first", {"Side;2", "Main;1"}, {1, 0}},
        {"no separator", {"Main 1", "Side;2"}, {1, 0}},
        {"not a number", {"Main;x", "Side;3"}, {-1, 2, 0}},
        {"repeated", {"A;2", "B;2", "C;1"}, {1, 0}},
        {"empty list", {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listValues(c.values);
        // One surface serves all cases, so an update has to start from an empty list and not add
        // to the groups of the case before.
        s->getSweep().updateAudioGroups();
        EXPECT_EQ(audioGroups(), c.groups);
    }
}

TEST_F(ControlSurfaceSweepTest, OtherGroupsFirstOwnBandLastAndAloneSelected)
{
    make();
    // The own group is listed first here, yet its band has to be inserted last.
    listValues({"Main;1", "Side;2"});
    // Another band is selected beforehand, so the check below shows that the sweep drops the old
    // selection and does not add to it.
    s->getSelection()->selectPoint(SweepIndex(0, 1), true);
    s->recording = true;
    ASSERT_EQ(firstLine(s->getSweep().startSweepingMode(x(), y())), "");
    // Group 1's band came first, while group 0 still had five.
    const std::vector<std::pair<double, double>> order = {{5.0, 6.0}, {6.0, 6.0}};
    // A pair holds the counts of group 0 and group 1. The own band comes last because it is the
    // one that stays selected.
    EXPECT_EQ(s->counts, order);
    const CControlSurfaceSweep& sweep = s->getSweep();
    ASSERT_EQ(sweep.getTempPoints().getCount(), 2);
    // The five bands have the indices 0 to 4, so the inserted one is 5.
    EXPECT_TRUE(sweep.getTempPoint() == SweepIndex(0, 5));
    std::vector<SweepIndex> selected;
    for (const SweepIndex& i : s->getSelection()->getSelectedPoints())
        selected.push_back(i);
    EXPECT_EQ(selected, std::vector<SweepIndex>{SweepIndex(0, 5)});
    EXPECT_EQ(s->getSelection()->getMarkedPoints().getCount(), 1);
    EXPECT_TRUE(s->isSweepTempPoint(SweepIndex(0, 5)));
    // The last ordinary band, right before the temporary one, must not be taken for it.
    EXPECT_FALSE(s->isSweepTempPoint(SweepIndex(0, 4)));
    // The band is the sweep's type with the first sweep's bandwidth, in both groups.
    for (int g : {0, 1}) {
        EXPECT_DOUBLE_EQ(layer0().paramFilterMode->getRealValue(5, g), 10.0) << g;
        EXPECT_DOUBLE_EQ(layer0().paramBW->getRealValue(5, g), 0.5) << g;
    }
    EXPECT_EQ(title(unitsX), "Hz");
    EXPECT_EQ(title(unitsY), "dB");

    // Taken while the sweep runs, so the comparison at the end shows that taking the bands out
    // adds no undo step.
    const Strings before = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->getSweep().stopSweepingMode()), "");
    settle();
    EXPECT_DOUBLE_EQ(countIn(0), 5.0);
    EXPECT_DOUBLE_EQ(countIn(1), 5.0);
    EXPECT_EQ(s->getSweep().getTempPoints().getCount(), 0);
    EXPECT_FALSE(s->getSweep().getTempPoint().isDefined());
    EXPECT_EQ(title(unitsX), "kHz");
    EXPECT_EQ(title(unitsY), "%");
    EXPECT_EQ(surfaceUndoHistory(s), before);
}

TEST_F(ControlSurfaceSweepTest, BandwidthCarriesOverToTheNextSweep)
{
    make();
    listValues({"Main;1"});
    ASSERT_EQ(firstLine(s->getSweep().startSweepingMode(x(), y())), "");
    ASSERT_TRUE(s->getSweep().getTempPoint() == SweepIndex(0, 5));
    // Stands for the user changing the width during the sweep. It is settled before the stop,
    // which keeps the band's bandwidth as it removes the band.
    ASSERT_EQ(layer0().paramBW->setRealValue(5, CSubDouble(1.75), -1), 0);
    settle();
    ASSERT_EQ(firstLine(s->getSweep().stopSweepingMode()), "");
    settle();
    EXPECT_DOUBLE_EQ(s->getSweep().getTempBandwidth(), 1.75);
    ASSERT_EQ(firstLine(s->getSweep().startSweepingMode(x(), y())), "");
    // The new band starts with the kept 1.75 and not with the 0.5 of a first sweep.
    EXPECT_DOUBLE_EQ(layer0().paramBW->getRealValue(5, -1), 1.75);
    ASSERT_EQ(firstLine(s->getSweep().stopSweepingMode()), "");
}

TEST_F(ControlSurfaceSweepTest, ASweepThatFailsHalfwayLeavesNothingBehind)
{
    make();
    listValues({"Main;1", "Side;2"});
    struct Case {
        const char* name;
        int failFrom;
        const char* labelX;
    };
    // With 1, the band of group 1 is already in when the own one is refused, so it has to be taken
    // out again. With 0, nothing has been inserted yet. With -1 no band is refused and the start
    // fails on the label's name alone.
    const std::vector<Case> cases = {
        {"own band refused", 1, "ui.sweep-units-x"},
        {"first band refused", 0, "ui.sweep-units-x"},
        {"label missing", -1, "ui.no-such-label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, so a round does not inherit the label name of the one before.
        ASSERT_EQ(s->setAttribute(CString("label-units-x"), CString(c.labelX), true), 0);
        // The refusal compares failFrom with the size of counts, so entries left from the last
        // round would make it come too early.
        s->counts.clear();
        s->failFrom = c.failFrom;
        s->recording = true;
        EXPECT_NE(firstLine(s->getSweep().startSweepingMode(x(), y())), "");
        // Ends the refusals too, so that settling runs undisturbed.
        s->recording = false;
        settle();
        // The same surface is used again, so a band left behind would show up here and in the
        // rounds that follow.
        EXPECT_DOUBLE_EQ(countIn(0), 5.0);
        EXPECT_DOUBLE_EQ(countIn(1), 5.0);
        EXPECT_FALSE(s->getSweep().isRunning());
        EXPECT_EQ(title(unitsX), "kHz");
        EXPECT_EQ(title(unitsY), "%");
    }
}

TEST_F(ControlSurfaceSweepTest, TempLayerFollowsTheNamedLayer)
{
    // A second layer after the band layer; the attribute names it.
    AttrList attrs = {{"temp-point-filter-mode", "10"}, {"temp-point-audio-groups", "ui.sweep-groups"},
                      {"temp-point-layer-name", "curve"}, {"label-units-x", "ui.sweep-units-x"},
                      {"label-units-y", "ui.sweep-units-y"}};
    // Built by hand because make() gives a surface with the product's single layer.
    s = dynamic_cast<CSweepSurface*>(makeSurface(attrs, [&](CObject* surface) {
        CObject* bands = plainChild(surface, CControlSurfaceLayer::Tag, "group1", productLayerAttrs());
        productParams(bands);
        plainChild(surface, CControlSurfaceLayer::Tag, "curve", productLayerAttrs({{"is-editable", "false"}}));
    }));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getLayerCount(), 2);
    // The layer is found by its name, although it is not editable and has no parameters of its
    // own.
    EXPECT_EQ(s->getSweep().getTempLayer(), 1);
}

TEST_F(ControlSurfaceSweepTest, WithoutALayerNameTheSweepUsesTheFirstLayer)
{
    // A name that matches no layer ends up at layer 0, as the empty name does.
    make({{"temp-point-layer-name", "no-such-layer"}});
    EXPECT_EQ(s->getSweep().getTempLayer(), 0);
    EXPECT_EQ(s->getSweep().getTempFilterMode(), 10);
}

// A curve surface sweeps on a layer of its own: the edit layer moves there for the sweep only.
class ControlSurfaceSweepCurveTest : public ControlSurfaceCurveTest {
protected:
    void SetUp() override
    {
        ControlSurfaceCurveTest::SetUp();
        if (HasFatalFailure())
            return;
        groups = dynamic_cast<CValueList*>(addInitialised(ui, CValueList::Tag, "curve-sweep-groups", {}));
        ASSERT_NE(groups, nullptr);
        // A start fails when a unit label cannot be found, so both have to exist, even though
        // their titles are not checked here.
        addInitialised(ui, "core:object", "curve-units-x", {});
        addInitialised(ui, "core:object", "curve-units-y", {});
    }

    CValueList* groups = nullptr;
};

TEST_F(ControlSurfaceSweepCurveTest, EditLayerIsTheSweepLayerWhileItRuns)
{
    s = makeSurface({{"is-simple-xy-param-mode", "true"}, {"temp-point-filter-mode", "10"},
                     {"temp-point-audio-groups", "ui.curve-sweep-groups"}, {"temp-point-layer-name", "sweep"},
                     {"label-units-x", "ui.curve-units-x"}, {"label-units-y", "ui.curve-units-y"}},
                    [&](CObject* surface) {
                        // The curve is layer 0 and has one parameter for its points. The bands are
                        // layer 1, with the parameters a sweep inserts into.
                        CObject* curve = plainChild(surface, CControlSurfaceLayer::Tag, "curve", productLayerAttrs());
                        plainChild(curve, CUIParam::Tag, "ui-param-xy", {{"bridge", "ui.eq-curve-bridge"}, {"element", "0"}});
                        CObject* bands = plainChild(surface, CControlSurfaceLayer::Tag, "sweep", productLayerAttrs());
                        productParams(bands);
                    });
    ASSERT_NE(s, nullptr);
    settle();
    s->prepareDraw();
    // The sweep layer and the edit layer have to differ at the start, or the move checked below
    // would not show.
    ASSERT_EQ(s->getSweep().getTempLayer(), 1);
    ASSERT_EQ(s->getEditLayer(), 0);
    const auto curveBefore = points();
    CValueList::Strings list;
    list.add(CString("Main;1"));
    ASSERT_EQ(groups->setValues(list), 0);

    const double x = s->getActualArea().x + s->getActualArea().width * 0.5;
    const double y = s->getActualArea().y + s->getActualArea().height * 0.5;
    ASSERT_EQ(firstLine(s->getSweep().startSweepingMode(x, y)), "");
    EXPECT_EQ(s->getEditLayer(), 1);
    EXPECT_TRUE(s->getSweep().getTempPoint() == SweepIndex(1, 5));
    // The count is already 6 when the start returns. The elements of the layer's other parameters
    // are checked after settling.
    EXPECT_DOUBLE_EQ(s->getLayer(1)->paramCount->getRealValue(0, -1), 6.0);
    settle();
    EXPECT_EQ(s->getLayer(1)->paramX->getElementCount(-1), 6);
    // While it runs the surface draws nothing of its own over the curve the graph draws.
    EXPECT_FALSE(s->prepareDraw());
    ASSERT_EQ(firstLine(s->getSweep().stopSweepingMode()), "");
    settle();
    EXPECT_EQ(s->getEditLayer(), 0);
    EXPECT_DOUBLE_EQ(s->getLayer(1)->paramCount->getRealValue(0, -1), 5.0);
    // The band's values went with it: the layer's parameters hold five elements again.
    EXPECT_EQ(s->getLayer(1)->paramX->getElementCount(-1), 5);
    EXPECT_EQ(s->getLayer(1)->paramFilterMode->getElementCount(-1), 5);
    // The sweep worked on layer 1, so the curve's points must be as they were before it.
    EXPECT_EQ(points(), curveBefore);
    // Drawing starts again after the stop, which shows that the false above came from the running
    // sweep.
    EXPECT_TRUE(s->prepareDraw());
}

} // namespace
} // namespace lumo::cstest
