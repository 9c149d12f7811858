// The surface's cursor read-outs: what the hovered band publishes as attributes, where the
// read-out box sits, and the band the graph highlights.
#include "CColor.h"
#include "CHIDInfo.h"
#include "TestControlSurfaceFixture.h"

#include <cmath>
#include <cstdio>

namespace lumo::cstest {
namespace {

using ReadoutIndex = CControlSurfaceStructs::CCSPointIndex;

// Builds one surface per test with make() and then drives it in a fixed order: writeBand changes a
// band's parameters, frame() brings the change into the draw points, hover() puts the pointer on
// the drawn band and publishes, and text, number and real read back the attributes.
class ControlSurfaceReadoutsTest : public ControlSurfaceTest {
protected:
    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        // A failed ASSERT in the base leaves just the base's SetUp, so the failure is asked for
        // here before anything is built on it.
        if (HasFatalFailure())
            return;
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
    }

    void make(const AttrList& more = {})
    {
        s = makeProductSurface(more);
        ASSERT_NE(s, nullptr);
        frame();
        // With the mouse outside, the surface hides its labels and spectrum, so a test starts with
        // it inside.
        s->setIsMouseOutside(false);
    }
    void frame()
    {
        settle();
        s->prepareDraw();
    }
    // Hovers band i where it is drawn and publishes the read-outs.
    void hover(int band)
    {
        // Draws first, so that the position hovered is the one after the last writeBand and not
        // the one before it.
        frame();
        const CControlSurfaceStructs::CCSDrawPoint* drawn = drawnBand(band);
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(firstLine(s->hoverAt(drawn->x, drawn->y)), "");
        // Makes sure the hit went to the band asked for, not to a neighbour drawn near it, before
        // its read-outs are checked.
        ASSERT_TRUE(s->getHoveredPoint() == ReadoutIndex(0, band));
        ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    }
    // Finds the band by its index, not by its place in the draw list, and gives null when the band
    // is not drawn. The pointer leads into the surface's own list, so look it up again after
    // another frame.
    const CControlSurfaceStructs::CCSDrawPoint* drawnBand(int band)
    {
        const auto& drawn = s->getDrawPoints();
        for (int i = 0; i < drawn.getCount(); ++i)
            if (drawn[i].index == ReadoutIndex(0, band))
                return &drawn[i];
        return nullptr;
    }
    std::string text(const char* name) { return str(s->getStringAttribute(CString(name))); }
    int number(const char* name) { return s->getIntAttribute(CString(name)); }
    double real(const char* name) { return s->getDoubleAttribute(CString(name)); }

    CSurfaceUnderTest* s = nullptr;
};

TEST_F(ControlSurfaceReadoutsTest, HoveredBandGivesItsNoteAndDetune)
{
    make();
    struct Case {
        double hz;
        const char* note;
        int detune;
    };
    // The detune is in cents: 1000 Hz lies 1200 * log2(1000 / 987.77), about 21, above B5. The
    // other three lie within a cent of their note and give 0.
    const std::vector<Case> cases = {{1000.0, "B5", 21}, {440.0, "A4", 0}, {415.3, "G#4", 0}, {261.63, "C4", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        // The read-out frequency comes from the logarithmic range at the band's visual x, which
        // in the fixture is the parameter's linear automation value.
        writeBand(2, 1.0, 20.0 + 15980.0 * std::log(c.hz / 20.0) / std::log(800.0), 1.0);
        // For 440 Hz the band was written at 20 + 15980 * ln(22) / ln(800), about 7409 Hz. That is
        // x = 0.462 on the linear range, and the logarithmic range reads the same x as 440 Hz.
        hover(2);
        EXPECT_EQ(text("curpos-note"), c.note);
        EXPECT_EQ(number("curpos-detune"), c.detune);
        // The expected text is made with the layer's range and the frequency bridge, so the test
        // does not depend on how the bridge formats a number.
        EXPECT_EQ(text("curpos-x"), str(freqBridge->convertRealToStringValue(
                                            s->getLayer(0)->minMaxX.get()->getValueAtNormalizedPos(layer0().points[2].x),
                                            0, 0)));
        // The band's own values, not the mouse's.
        EXPECT_FALSE(text("curpos-y").empty());
        EXPECT_DOUBLE_EQ(real("curpos-y-opacity"), 1.0);
        EXPECT_EQ(text("curpos-bw"), str(bwBridge->convertAutomationToStringValue(layer0().points[2].bandwidth, 0, -1)));
        EXPECT_DOUBLE_EQ(real("curpos-bw-opacity"), 1.0);
        // The hover parameter holds the band's index + 1.
        EXPECT_DOUBLE_EQ(layer0().paramHover->getRealValue(0, -1), 3.0);
        EXPECT_EQ(number("curpos-hide-labels"), 0);
        EXPECT_EQ(number("curpos-hide-spectrum"), 0);
    }
}

TEST_F(ControlSurfaceReadoutsTest, GainIsEmptyWhenNotShown)
{
    make({{"is-gain-shown", "false"}});
    hover(1);
    EXPECT_EQ(text("curpos-y"), "");
    EXPECT_DOUBLE_EQ(real("curpos-y-opacity"), 0.0);
    // The frequency is published all the same.
    EXPECT_EQ(text("curpos-x").empty(), false);
    // Ctrl held shows the gain.
    CHIDInfo* input = s->getHIDInfo();
    ASSERT_NE(input, nullptr);
    // The key has to be down just for the update: the attributes keep what it published, so it is
    // released before they are checked.
    input->isCtrl = true;
    ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    input->isCtrl = false;
    EXPECT_FALSE(text("curpos-y").empty());
    EXPECT_DOUBLE_EQ(real("curpos-y-opacity"), 1.0);
}

TEST_F(ControlSurfaceReadoutsTest, NothingHoveredLeavesTheBandTextsEmpty)
{
    make();
    hover(1);
    // Shows that there was a text to clear; without this the empty text below could be the
    // starting state.
    ASSERT_FALSE(text("curpos-bw").empty());
    ASSERT_EQ(firstLine(s->clearHoveredPoints()), "");
    ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    EXPECT_EQ(text("curpos-bw"), "");
    EXPECT_DOUBLE_EQ(real("curpos-bw-opacity"), 0.0);
    // Zero stands for no band, which is why the parameter holds the index + 1: band 0 gives 1.
    EXPECT_DOUBLE_EQ(layer0().paramHover->getRealValue(0, -1), 0.0);
}

TEST_F(ControlSurfaceReadoutsTest, MouseOutsideHidesTheLabels)
{
    make();
    hover(1);
    s->setIsMouseOutside(true);
    ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    EXPECT_EQ(number("curpos-hide-labels"), 1);
    EXPECT_EQ(number("curpos-hide-spectrum"), 1);
}

TEST_F(ControlSurfaceReadoutsTest, BoxMovesAwayFromTheEdgeItsPointNears)
{
    make({{"is-readout-position-fixed", "false"}});
    struct Step {
        double gain;
        const char* alignment;
    };
    // The gain range is 0.17..5.7: the lowest gain lies at the bottom edge, the highest at the
    // top; the middle keeps whatever the box had.
    const std::vector<Step> steps = {{2.9, "bottom"}, {0.17, "top"}, {2.9, "top"}, {5.7, "bottom"}, {2.9, "bottom"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.gain);
        writeBand(3, 1.0, 2000.0, step.gain);
        hover(3);
        EXPECT_EQ(text("curpos-alignment"), step.alignment);
    }
}

TEST_F(ControlSurfaceReadoutsTest, FixedBoxStaysAtTheTop)
{
    make();
    // The same two gains send the box that is not fixed to opposite ends.
    for (double gain : {0.17, 5.7}) {
        writeBand(3, 1.0, 2000.0, gain);
        hover(3);
        EXPECT_EQ(text("curpos-alignment"), "top") << gain;
    }
}

TEST_F(ControlSurfaceReadoutsTest, ActiveBandSetsWhichValuesShowAndItsColour)
{
    make();
    writeBand(2, 1.0, 1000.0, 1.0);
    frame();
    // The band is made active without being hovered, so the values shown here come from the active
    // point.
    s->setActivePointRaw(ReadoutIndex(0, 2));
    ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    EXPECT_EQ(number("curpos-hide-values"), 0);
    EXPECT_EQ(number("curpos-hide-td-values"), 1);
    EXPECT_DOUBLE_EQ(real("curpos-x-norm"), layer0().points[2].x);
    const CControlSurfaceStructs::CCSDrawPoint* drawn = drawnBand(2);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(text("curpos-active-color"), str(drawn->colorName));

    s->setIsColorizedBandsEnable(true);
    ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    CColor::CColorRGB rgb;
    // The colour is taken at the band's place across the drawing area, 0 at its left edge and 1 at
    // its right.
    CColor::getSpectrumColor((drawn->pos.x - s->getDrawOriginX()) / s->getDrawSizeX(), rgb);
    CColor::CColorRGBInt bytes;
    rgb.convertToRGBInt(bytes);
    // Room for the hash sign, six hex digits and the terminating zero.
    char expected[8];
    std::snprintf(expected, sizeof(expected), "#%02x%02x%02x", bytes.R, bytes.G, bytes.B);
    EXPECT_EQ(text("curpos-active-color"), expected);

    // An active point beyond the bands shows no values.
    s->setActivePointRaw(ReadoutIndex(0, 9));
    ASSERT_EQ(firstLine(s->updateExportedReadouts()), "");
    EXPECT_EQ(number("curpos-hide-values"), 1);
    EXPECT_EQ(number("curpos-hide-td-values"), 1);
}

TEST_F(ControlSurfaceReadoutsTest, GraphHighlightsOnlyBandsSwitchedOnUnlessForced)
{
    make();
    struct Case {
        double mode;
        bool force;
        int expected;
    };
    // Mode 0 is a band switched off, and 3 shows that modes other than 1 count as on. The -1 after
    // a 2 also shows that the attribute is overwritten and not left as it was.
    const std::vector<Case> cases = {{1.0, false, 2}, {0.0, false, -1}, {0.0, true, 2}, {3.0, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        writeBand(2, c.mode, 1000.0, 1.0);
        hover(2);
        ASSERT_EQ(firstLine(s->updateCurrentGraphPointAttr(c.force)), "");
        EXPECT_EQ(number("current-graph-point"), c.expected);
    }
    // With no hovered and no active point there is no band to highlight, and forcing does not
    // bring one up.
    ASSERT_EQ(firstLine(s->clearHoveredPoints()), "");
    s->setActivePointRaw(ReadoutIndex());
    ASSERT_EQ(firstLine(s->updateCurrentGraphPointAttr(true)), "");
    EXPECT_EQ(number("current-graph-point"), -1);
}

} // namespace
} // namespace lumo::cstest
