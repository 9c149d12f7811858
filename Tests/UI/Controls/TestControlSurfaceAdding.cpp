// Adding, removing and resetting bands of the equalizer surface, on the product's band layer.
#include "TestControlSurfaceCurveFixture.h"

#include <cmath>

namespace lumo::cstest {
namespace {

using AddingIndex = CControlSurfaceStructs::CCSPointIndex;

// Values are read at two ends: real() asks the engine's bridge, while count(), mode(), bw() and
// freq() ask the layer's UI params. A test that edits through the surface can so check either
// side, but only after settle() has let the change arrive.
class ControlSurfaceAddingTest : public ControlSurfaceTest {
protected:
    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lines below would run on a fixture that was not fully built.
        if (HasFatalFailure())
            return;
        // The tests measure undo steps by the length and content of the surface's history, so the
        // band parameters are registered as storable before any surface is made.
        surfaceUndoStorable({{&bandCountInfo, "Band count"}, {&modeInfo5, "Band type"}, {&freqInfo, "Band frequency"},
                             {&gainInfo5, "Band gain"}, {&bwInfo, "Band width"}, {&prevModeInfo, "Band previous type"}});
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
    }

    // The order matters: the changes settle first, then prepareDraw brings the drawing area up to
    // date, and only then is the area used. Every pixel the tests click on is derived from it.
    void make(const AttrList& more = {})
    {
        s = makeProductSurface(more);
        ASSERT_NE(s, nullptr);
        settle();
        s->prepareDraw();
        // With no width, pixelOf() would give the same pixel for every frequency.
        ASSERT_GT(s->getActualArea().width, 10.0);
    }

    // The view pixel of a frequency: the fixture's visual x is the parameter's linear automation.
    double pixelOf(double hz)
    {
        const CRectangle& a = s->getActualArea();
        return a.x + a.width * freqX(hz);
    }
    // For tests about frequency or count, where the height of the click does not matter.
    double middleY()
    {
        const CRectangle& a = s->getActualArea();
        return a.y + a.height * 0.5;
    }
    // The bridge takes the band as its second argument, whereas the UI params below take it as
    // their first; swapping them would read another band without any error.
    double real(CParamBridge* bridge, int band)
    {
        CSubDouble value;
        bridge->getRealValue(0, band, value);
        return value[0];
    }
    // The band count is a single value, hence index 0 and no band argument.
    double count() { return layer0().paramCount->getRealValue(0, -1); }
    double mode(int band) { return layer0().paramFilterMode->getRealValue(band, -1); }
    double bw(int band) { return layer0().paramBW->getRealValue(band, -1); }
    double freq(int band) { return layer0().paramX->getRealValue(band, -1); }

    // Set by make(), which has to run before the pixel helpers, as they dereference it unchecked.
    CSurfaceUnderTest* s = nullptr;
};

TEST_F(ControlSurfaceAddingTest, AddedBandTakesTheTypeOfItsFrequency)
{
    make();
    struct Case {
        double hz;
        int type;
    };
    // The product's rules: up to 100 Hz a low shelf, up to 7000 Hz a peaking band, above a high
    // shelf; the ends belong to the earlier rule.
    const std::vector<Case> cases = {{50, 2}, {100, 2}, {101, 1}, {7000, 1}, {7001, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        // Every case starts again from five bands, so the added one is always band 5 and the count
        // always ends at 6.
        writeBandCount(5.0);
        ASSERT_EQ(firstLine(s->insertPointAt(0, pixelOf(c.hz), middleY(), false, -1)), "");
        settle();
        EXPECT_DOUBLE_EQ(count(), 6.0);
        // The frequency has been turned into a pixel position and back, which is why it is
        // compared within a hundredth of a hertz, not exactly.
        EXPECT_NEAR(freq(5), c.hz, 0.01);
        EXPECT_DOUBLE_EQ(mode(5), c.type);
        EXPECT_TRUE(s->getLastInsertedPoint() == AddingIndex(0, 5));
        // Without snapping the bandwidth goes back to its default.
        EXPECT_DOUBLE_EQ(bw(5), layer0().paramBW->getDefRealValue(5, 0));
    }
}

TEST_F(ControlSurfaceAddingTest, AddingIsOneUndoStepAndMakesTheBandActive)
{
    make();
    // Taken after make(), so that only the insertion itself is measured.
    const Strings before = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->insertPointAt(0, pixelOf(1000), middleY(), false, -1)), "");
    settle();
    // One step (the fixture's band parameters have no visual names, so the group undo names it
    // after the one unnamed parameter it saw).
    EXPECT_EQ(surfaceUndoHistory(s).size(), before.size() + 1);
    s->prepareDraw();
    EXPECT_TRUE(s->getActivePoint() == AddingIndex(0, 5));
}

// The snapped width is the distance in octaves to the nearest band that is switched on, kept
// between 0.25 and 2.5. From 1000 Hz, 1414 Hz is about 0.5 octaves away and stays; 1010 Hz is
// about 0.014 away and is raised to 0.25; 20 Hz is about 5.6 away and is cut to 2.5.
TEST_F(ControlSurfaceAddingTest, SnappedBandwidthFollowsTheNearestBandSwitchedOn)
{
    make({{"is-snap-add-band", "true"}});
    struct Case {
        const char* name;
        bool neighbourOn;
        double hz;
        double octaves;
    };
    const std::vector<Case> cases = {
        {"half an octave", true, 1414.0, std::log(1414.0 / 1000.0) / std::log(2.0)},
        {"lower bound", true, 1010.0, 0.25},
        {"upper bound", true, 20.0, 2.5},
        {"no band on", false, 1414.0, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBandCount(5.0);
        // Type 0 switches a band off. These land at 125 to 625 Hz, and band 2 is then moved to
        // 1000 Hz, so in the last case it is still the nearest one but has to be ignored.
        for (int b = 0; b < 5; ++b)
            writeBand(b, 0.0, 125.0 * (b + 1), 1.0);
        // Band 2 at 1000 Hz is the nearest; the others are farther and switched off.
        writeBand(2, c.neighbourOn ? 1.0 : 0.0, 1000.0, 1.0);
        // The width is checked twice: here as the bare calculation, and below as the value the
        // insertion really writes into the new band.
        EXPECT_NEAR(s->getSnapBandwidth(0, freqX(c.hz), 2.5),
                    c.octaves, 1e-6);
        ASSERT_EQ(firstLine(s->insertPointAt(0, pixelOf(c.hz), middleY(), false, -1)), "");
        settle();
        EXPECT_NEAR(bw(5), c.octaves, 1e-6);
    }
    // A layer that does not exist has no neighbours to measure, and the width passed in comes
    // back.
    EXPECT_DOUBLE_EQ(s->getSnapBandwidth(7, 0.5, 1.25), 1.25);
}

TEST_F(ControlSurfaceAddingTest, NothingIsAddedAtTheBandMaximum)
{
    make();
    writeBandCount(32.0);
    // A refused insertion must not leave an empty undo step behind, so the whole history is
    // compared afterwards.
    const Strings before = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->insertPointAt(0, pixelOf(1000), middleY(), false, -1)), "");
    settle();
    EXPECT_DOUBLE_EQ(count(), 32.0);
    EXPECT_FALSE(s->getLastInsertedPoint().isDefined());
    EXPECT_EQ(surfaceUndoHistory(s), before);
    // An unknown layer adds nothing either.
    ASSERT_EQ(firstLine(s->insertPointAt(-1, pixelOf(1000), middleY(), false, -1)), "");
    EXPECT_FALSE(s->getLastInsertedPoint().isDefined());
}

TEST_F(ControlSurfaceAddingTest, DeletingMovesTheLastBandIntoTheSlot)
{
    make();
    // Frequencies and gains differ from band to band, which shows afterwards which band ended up
    // in which slot.
    for (int b = 0; b < 5; ++b)
        writeBand(b, 1.0 + b % 3, 100.0 * (b + 1), 1.0 + 0.5 * b);
    const Strings before = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->deletePoint(AddingIndex(0, 1), false, -1)), "");
    settle();
    EXPECT_DOUBLE_EQ(count(), 4.0);
    // Slot 1 now holds what band 4 had: 100 * 5 = 500 Hz, gain 1 + 0.5 * 4 = 3 and type 1 + 4 % 3
    // = 2. The bands are not shifted down, so 0, 2 and 3 keep their index and values. Code that
    // holds a band index across a deletion has to allow for the last one moving.
    EXPECT_NEAR(real(freqBridge, 1), 500.0, 1e-9);
    EXPECT_NEAR(real(gainBridge, 1), 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(real(modeBridge, 1), 2.0);
    for (int b : {0, 2, 3})
        EXPECT_NEAR(real(freqBridge, b), 100.0 * (b + 1), 1e-9) << b;
    EXPECT_EQ(surfaceUndoHistory(s).size(), before.size() + 1);
    EXPECT_EQ(s->getLayer(0)->pointCount, 4);
}

TEST_F(ControlSurfaceAddingTest, DeletingOutsideTheBandsChangesNothing)
{
    make();
    struct Case {
        const char* name;
        double bands;
        AddingIndex point;
    };
    const std::vector<Case> cases = {
        {"beyond the count", 3.0, AddingIndex(0, 4)},
        {"no band left", 0.0, AddingIndex(0, 0)},
        {"negative index", 3.0, AddingIndex(0, -1)},
        {"unknown layer", 3.0, AddingIndex(3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first case index 4 lies beyond the three bands in use, although the surface
        // started with five; the current count decides.
        writeBandCount(c.bands);
        const Strings before = surfaceUndoHistory(s);
        const double freqBefore = real(freqBridge, 0);
        ASSERT_EQ(firstLine(s->deletePoint(c.point, false, -1)), "");
        settle();
        EXPECT_DOUBLE_EQ(count(), c.bands);
        EXPECT_DOUBLE_EQ(real(freqBridge, 0), freqBefore);
        EXPECT_EQ(surfaceUndoHistory(s), before);
    }
}

// With its second argument set, deletePoint removes a band only if its type is the temporary one,
// 10 here. Band 4 survives the first call with type 1 and goes in the second with type 10. Neither
// call adds to the undo history.
TEST_F(ControlSurfaceAddingTest, TemporaryDeleteOnlyRemovesTheSweepType)
{
    make({{"temp-point-filter-mode", "10"}});
    ASSERT_EQ(s->getSweep().getTempFilterMode(), 10);
    writeBand(4, 1.0, 4000.0, 1.0);
    const Strings before = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->deletePoint(AddingIndex(0, 4), true, -1)), "");
    settle();
    EXPECT_DOUBLE_EQ(count(), 5.0);
    writeBand(4, 10.0, 4000.0, 1.0);
    ASSERT_EQ(firstLine(s->deletePoint(AddingIndex(0, 4), true, -1)), "");
    settle();
    EXPECT_DOUBLE_EQ(count(), 4.0);
    EXPECT_EQ(surfaceUndoHistory(s), before);
}

TEST_F(ControlSurfaceAddingTest, ResetPutsEveryValueOfOneBandBack)
{
    make();
    writeBand(3, 3.0, 3333.0, 4.0);
    writeBand(1, 2.0, 222.0, 2.0);
    // Band 1 is changed as well, to show that resetting band 3 leaves its neighbours alone.
    s->resetLayerPoint(AddingIndex(0, 3));
    settle();
    EXPECT_DOUBLE_EQ(real(modeBridge, 3), 0.0);
    // 2000 Hz is band 3's own default, so the reset goes by the band's index and not by one common
    // value.
    EXPECT_NEAR(real(freqBridge, 3), 2000.0, 1e-9);
    EXPECT_NEAR(real(gainBridge, 3), 1.0, 1e-9);
    EXPECT_NEAR(real(freqBridge, 1), 222.0, 1e-9);
    // An index beyond the bands resets nothing.
    s->resetLayerPoint(AddingIndex(0, 7));
    settle();
    EXPECT_NEAR(real(freqBridge, 1), 222.0, 1e-9);
}

// ---- Simple x-y layers: the points stay in ascending x ----

class ControlSurfaceAddingCurveTest : public ControlSurfaceCurveTest {
protected:
    double pixelX(double x) { return s->getActualArea().x + s->getActualArea().width * x; }
    // Values grow upwards but pixels downwards, hence the 1 - y: a value of 0.3 lies at 70 percent
    // of the height from the top.
    double pixelY(double y) { return s->getActualArea().y + s->getActualArea().height * (1.0 - y); }
    void frame()
    {
        settle();
        s->prepareDraw();
    }
};

TEST_F(ControlSurfaceAddingCurveTest, InsertKeepsThePointsSortedAndNamesTheNewOne)
{
    make();
    frame();
    ASSERT_EQ(firstLine(s->insertPointAt(0, pixelX(0.25), pixelY(0.3), false, -1)), "");
    settle();
    const auto after = points();
    ASSERT_EQ(after.size(), 4u);
    // The curve starts with three points, and 0.25 falls between the first and the one at 0.5. The
    // new point therefore gets index 1 and the later ones move up, so the index reported below is
    // its sorted place, not the end of the list.
    EXPECT_NEAR(after[1].first, 0.25, 1e-9);
    EXPECT_NEAR(after[1].second, 0.3, 1e-9);
    EXPECT_NEAR(after[2].first, 0.5, 1e-12);
    EXPECT_TRUE(s->getLastInsertedPoint() == AddingIndex(0, 1));
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_LT(after[i - 1].first, after[i].first) << i;
}

TEST_F(ControlSurfaceAddingCurveTest, InsertNearAnEndAddsNothing)
{
    make();
    frame();
    const auto before = points();
    // Two positions lie just inside the range, 0.0005 from either end, and two lie outside it. All
    // four are refused without an error, and the end points keep their places.
    for (double x : {0.0005, 0.9995, -0.2, 1.3}) {
        ASSERT_EQ(firstLine(s->insertPointAt(0, pixelX(x), pixelY(0.3), false, -1)), "");
        settle();
        EXPECT_EQ(points(), before) << x;
        EXPECT_FALSE(s->getLastInsertedPoint().isDefined()) << x;
    }
}

TEST_F(ControlSurfaceAddingCurveTest, EqualXKeepTheirOrderAndAnAddedOneGoesLast)
{
    make();
    setPoints({{0.0, 0.5}, {0.5, 0.2}, {0.5, 0.8}, {1.0, 0.5}});
    ASSERT_EQ(firstLine(s->sortSimpleXYPoints(0, true, -1, nullptr)), "");
    settle();
    EXPECT_EQ(points(), (std::vector<std::pair<double, double>>{{0.0, 0.5}, {0.5, 0.2}, {0.5, 0.8}, {1.0, 0.5}}));
    // The last argument is a point to add while sorting. Its x equals that of two existing points,
    // so its place behind both of them shows the rule for ties.
    const CPoint extra(0.5, 0.1);
    ASSERT_EQ(firstLine(s->sortSimpleXYPoints(0, true, -1, &extra)), "");
    settle();
    EXPECT_EQ(points(),
              (std::vector<std::pair<double, double>>{{0.0, 0.5}, {0.5, 0.2}, {0.5, 0.8}, {0.5, 0.1}, {1.0, 0.5}}));
    // Out of order: sorted by x.
    setPoints({{0.0, 0.5}, {0.7, 0.2}, {0.3, 0.8}, {1.0, 0.5}});
    ASSERT_EQ(firstLine(s->sortSimpleXYPoints(0, true, -1, nullptr)), "");
    settle();
    EXPECT_EQ(points(), (std::vector<std::pair<double, double>>{{0.0, 0.5}, {0.3, 0.8}, {0.7, 0.2}, {1.0, 0.5}}));
}

TEST_F(ControlSurfaceAddingCurveTest, DeletingAnEndOnlyPutsItsLevelBack)
{
    make();
    setPoints({{0.0, 0.7}, {0.4, 0.2}, {0.6, 0.8}, {1.0, 0.1}});
    frame();
    struct Case {
        int point;
        std::vector<std::pair<double, double>> after;
    };
    // The defaults' levels: 0.5 for the first and (the third default) 0.5 for the last.
    const std::vector<Case> cases = {
        {0, {{0.0, 0.5}, {0.4, 0.2}, {0.6, 0.8}, {1.0, 0.1}}},
        {1, {{0.0, 0.5}, {0.6, 0.8}, {1.0, 0.1}}},
        {2, {{0.0, 0.5}, {0.6, 0.8}, {1.0, 0.5}}},
    };
    // The cases run on the same curve, each from the result of the one before. Point 1 is an inner
    // point and disappears, so in the third case index 2 is the right end and only its level
    // changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        ASSERT_EQ(firstLine(s->deletePoint(AddingIndex(0, c.point), false, -1)), "");
        frame();
        const auto now = points();
        // The size is asserted first because the loop reads c.after by the index of the current
        // points.
        ASSERT_EQ(now.size(), c.after.size());
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_NEAR(now[i].first, c.after[i].first, 1e-9) << i;
            EXPECT_NEAR(now[i].second, c.after[i].second, 1e-9) << i;
        }
    }
}

} // namespace
} // namespace lumo::cstest
