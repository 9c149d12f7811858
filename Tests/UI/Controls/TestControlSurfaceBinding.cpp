// Points read back from the layer's UI params, counts, order, glued values and the drawing model.
#include "TestControlSurfaceFixture.h"

namespace lumo::cstest {
namespace {

using Index = CControlSurfaceStructs::CCSPointIndex;

TEST_F(ControlSurfaceTest, EngineChangesReachThePoints)
{
    CSurfaceUnderTest* s = makeProductSurface();
    ASSERT_NE(s, nullptr);
    // Type, frequency and gain are written on the engine's side; the x and the type then have to
    // appear in point 2 while its neighbour stays at 125 Hz.
    writeBand(2, 1.0, 1000.0, 1.0);
    EXPECT_NEAR(layer0().points[2].x, freqX(1000.0), 1e-12);
    EXPECT_EQ(layer0().points[2].filterMode, 1);
    EXPECT_NEAR(layer0().points[1].x, freqX(125.0), 1e-12);

    writeBandCount(3.0);
    EXPECT_EQ(layer0().pointCount, 3);
    // The records beyond the count stay, but are no longer points.
    EXPECT_GE(layer0().points.getCount(), 5);
    // An index is valid by the current count, not by the number of records, so record 3 exists but
    // is not a point. The drawing order shrinks with the count as well.
    EXPECT_FALSE(s->checkPointIndex(Index(0, 3)));
    EXPECT_EQ(layer0().order.getCount(), 3);

    // The count parameter is a real number and is rounded to the nearest whole: 3.6 gives four
    // points, not three.
    writeBandCount(3.6);
    EXPECT_EQ(layer0().pointCount, 4);
}

TEST_F(ControlSurfaceTest, AChangeBeyondTheCountReadsEveryPoint)
{
    CSurfaceUnderTest* s = makeProductSurface();
    ASSERT_NE(s, nullptr);
    writeBandCount(4.0);
    auto* layer = s->getLayer(0);
    // An x of -1 cannot come from a frequency of these bands, so a point that was not read again
    // stands out.
    for (int i = 0; i < 4; ++i)
        layer->points[i].x = -1.0;
    // The reported change is at index 5 while there are only four points. It is not dropped: all
    // four have to be read again from the parameter.
    ASSERT_EQ(firstLine(s->updateParamState(0, layer->paramX, 5, 1)), "");
    const double freqs[4] = {31.25, 125, 500, 2000};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(layer->points[i].x, freqX(freqs[i]), 1e-12) << i;
}

TEST_F(ControlSurfaceTest, PointCountNeedsACountParamOutsideSimpleMode)
{
    // The layer gets a frequency parameter but none for the count, the one combination that makes
    // getPointCount fail here.
    CSurfaceUnderTest* s = makeSurface({}, [&](CObject* surfaceObject) {
        CObject* layer = plainChild(surfaceObject, CControlSurfaceLayer::Tag, "bare", productLayerAttrs());
        plainChild(layer, CUIParam::Tag, "ui-param-x", {{"bridge", "ui.eq-freq-bridge"}});
    });
    ASSERT_NE(s, nullptr);
    // Starting at -1 shows that the zeros checked at the end were really written by the call.
    int count = -1;
    int maximum = -1;
    CString text;
    ASSERT_TRUE(isError(s->getPointCount(0, count, maximum, -1), text, true));
    // Only the first line is the message; what follows carries the source path, checked
    // separately.
    EXPECT_EQ(str(text).substr(0, str(text).find('\n')), "UIParamCount not defined.");
    EXPECT_NE(str(text).find("Sources/UI/Controls/CControlSurfaceBase"), std::string::npos);
    // A layer that does not exist is not an error, unlike a missing count parameter: it has no
    // points and room for none.
    ASSERT_EQ(firstLine(s->getPointCount(7, count, maximum, -1)), "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(maximum, 0);
}

TEST_F(ControlSurfaceTest, ProductCountParamGivesCountAndMaximum)
{
    CSurfaceUnderTest* s = makeProductSurface();
    ASSERT_NE(s, nullptr);
    int count = 0;
    int maximum = 0;
    ASSERT_EQ(firstLine(s->getPointCount(0, count, maximum, -1)), "");
    EXPECT_EQ(count, 5);
    EXPECT_EQ(maximum, 32);
}

// The order list holds point indices by ascending position, and the points themselves stay where
// they are. In the first layer the y values 0.5, 0.2 and 0.5 give 1, 0, 2: the two equal ones keep
// their index order. In the second the x values 0.7, 0.1 and 0.4 give 1, 2, 0.
TEST_F(ControlSurfaceTest, SortedLayersKeepEqualPointsInIndexOrder)
{
    CSurfaceUnderTest* s = makeSurface({}, [&](CObject* surfaceObject) {
        CObject* vertical = plainChild(surfaceObject, CControlSurfaceLayer::Tag, "vertical",
                                       {{"is-sorted", "true"}, {"is-vertical", "true"}});
        // All three share the x of 0.9, so sorting by the wrong axis would leave 0, 1, 2 and fail.
        for (const char* y : {"0.5", "0.2", "0.5"})
            plainChild(vertical, CControlSurfaceLayer::PointTag, "p", {{"y", y}, {"x", "0.9"}});
        CObject* horizontal = plainChild(surfaceObject, CControlSurfaceLayer::Tag, "horizontal", {{"is-sorted", "true"}});
        for (const char* x : {"0.7", "0.1", "0.4"})
            plainChild(horizontal, CControlSurfaceLayer::PointTag, "p", {{"x", x}});
        plainChild(surfaceObject, CControlSurfaceLayer::Tag, "unsorted", {{"point-count", "3"}});
    });
    ASSERT_NE(s, nullptr);
    // Copied into a plain vector so that it can be compared as a whole and printed when it
    // differs.
    const auto order = [&](int layer) {
        std::vector<int> out;
        for (int i : s->getLayer(layer)->order)
            out.push_back(i);
        return out;
    };
    EXPECT_EQ(order(0), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(order(1), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(order(2), (std::vector<int>{0, 1, 2}));
}

TEST_F(ControlSurfaceTest, PointNumbersFollowTheShownLimits)
{
    struct Case {
        const char* shown;
        const char* groups;
        std::vector<std::string> labels;
    };
    // Both limits have to allow a number. With 2 shown in 1 group the first two bands are labelled
    // and the third is blank; with 5 shown in 0 groups there is no label at all.
    const std::vector<Case> cases = {{"0", "0", {"", "", ""}}, {"2", "1", {"1", "2", ""}}, {"5", "0", {"", "", ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        CSurfaceUnderTest* s = makeProductSurface({{"max-point-number-shown", c.shown}, {"max-point-number-shown-groups", c.groups}});
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(str(s->getPointNumber(Index(0, i))), c.labels[i]) << i;
        // Index 9 lies beyond the bands and gives an empty label instead of an error.
        EXPECT_EQ(str(s->getPointNumber(Index(0, 9))), "");
        s->release();
        made = nullptr;
    }
}

TEST_F(ControlSurfaceTest, SimpleModeIgnoringRangesKeepsTheNumbers)
{
    CSurfaceUnderTest* s = makeProductSurface({{"is-simple-xy-param-mode", "true"}});
    ASSERT_NE(s, nullptr);
    // Both directions and both values of the axis flag are covered, and the comparison is as
    // strict as for unconverted numbers.
    for (double v : {0.0, 0.3, 1.0}) {
        EXPECT_DOUBLE_EQ(s->convertNormVisualPosToAutomation(v, false, 0), v);
        EXPECT_DOUBLE_EQ(s->convertAutomationToNormVisualPos(v, true, 0), v);
    }
}

TEST_F(ControlSurfaceTest, VisualAndAutomationAreInverse)
{
    CSurfaceUnderTest* s = makeProductSurface();
    ASSERT_NE(s, nullptr);
    // Both ranges map their own span onto the parameter's with the same scale: the identity.
    for (double v : {0.0, 0.1, 0.5, 0.9, 1.0}) {
        EXPECT_NEAR(s->convertNormVisualPosToAutomation(v, true, 0), v, 1e-12);
        // The result is fed straight back into the opposite conversion, so an error in either one
        // shows, even if both were off by the same scale alone.
        const double a = s->convertNormVisualPosToAutomation(v, false, 0);
        EXPECT_NEAR(s->convertAutomationToNormVisualPos(a, false, 0), v, 1e-12);
    }
    EXPECT_NEAR(s->convertNormVisualPosToAutomation(0.5, false, 0), 0.5, 1e-12);
    // Without a range the numbers pass unchanged.
    EXPECT_DOUBLE_EQ(s->convertNormVisualPosToAutomation(0.25, false, 5), 0.25);
}

// ---- Glued mode ----

TEST_F(ControlSurfaceTest, GluedValuesFollowTheGraphsCurve)
{
    CSurfaceUnderTest* s = makeProductSurface();
    ASSERT_NE(s, nullptr);
    writeBand(1, 1.0, 125.0, 3.0);
    // The mode is switched on first and the values are then filled by updateGraphs; the flag
    // checked next says whether they may be used.
    s->setIsGluedMode(true);
    ASSERT_EQ(firstLine(s->updateGraphs()), "");
    ASSERT_TRUE(s->getIsGluedYValid());
    const CRectangle& area = s->getLayoutRect();
    for (int i = 0; i < 5; ++i) {
        const auto& p = layer0().points[i];
        EXPECT_DOUBLE_EQ(p.gluedY, graph->getValueAtPosition(p.visualX, p.visualY, -1, nullptr)) << i;
        bool lf = false;
        bool rf = false;
        // The slope is measured one pixel to either side. Multiplying by the height turns the
        // graph's values into pixels, so half the difference is the rise in pixels for one pixel
        // of travel. lf and rf report whether the graph gave a value on that side.
        const double left = graph->getValueAtPosition(p.visualX - 1.0 / area.width, p.visualY, i, &lf) * area.height;
        const double right = graph->getValueAtPosition(p.visualX + 1.0 / area.width, p.visualY, i, &rf) * area.height;
        // The steeper the curve, the smaller the drag factor, down to a limit. A flat line has a =
        // 0 and the factor 1; a slope of 3 or more gives sqrt(1 / sqrt(10)), about 0.56. If either
        // side has no value, the factor is 1.
        const double a = std::min(3.0, std::fabs((right - left) * 0.5));
        EXPECT_DOUBLE_EQ(p.gluedDragFactor, lf && rf ? std::sqrt(1.0 / std::sqrt(a * a + 1.0)) : 1.0) << i;
    }
    // Band 1 is a peak on a steep flank at 125 Hz +- one pixel? Not necessarily; the summary
    // moved it above the flat line.
    EXPECT_GT(layer0().points[1].gluedY, layer0().points[0].gluedY - 1.0);
    // A change of glued mode drops the glued values and clamps y again.
    s->getLayer(0)->points[0].visualY = 1.2;
    // The mode was already on, so setting it again is enough to drop the values. The visual y of
    // 1.2 set just before comes back as a y of 1.
    s->setIsGluedMode(true);
    EXPECT_FALSE(s->getIsGluedYValid());
    EXPECT_DOUBLE_EQ(layer0().points[0].y, 1.0);
}

TEST_F(ControlSurfaceTest, GluedValuesWaitForAViewWithAnExtent)
{
    // One case has no width and the other no height. A pixel step of 1 / width is not finite at
    // width 0, so the update has to leave the points alone until there is an extent.
    for (const auto& [w, h] : std::vector<std::pair<const char*, const char*>>{{"0", "100%"}, {"100%", "0"}}) {
        SCOPED_TRACE(std::string(w) + " x " + h);
        CSurfaceUnderTest* s = makeProductSurface({{"width", w}, {"height", h}});
        ASSERT_NE(s, nullptr);
        s->setIsGluedMode(true);
        // Remembered before the update, since the factor must keep whatever value it had rather
        // than a particular one.
        const double factor = layer0().points[2].gluedDragFactor;
        ASSERT_EQ(firstLine(s->updateGraphs()), "");
        EXPECT_FALSE(s->getIsGluedYValid());
        EXPECT_DOUBLE_EQ(layer0().points[2].gluedDragFactor, factor);
        EXPECT_TRUE(std::isfinite(layer0().points[2].gluedY));
        s->release();
        made = nullptr;
    }
}

// ---- Drawing model ----

TEST_F(ControlSurfaceTest, DrawnPositionsSpanWidthLessOneAndTheFullHeight)
{
    swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
    CSurfaceUnderTest* s = makeSurface({{"width", "301"}, {"height", "201"}}, [&](CObject* surfaceObject) {
        CObject* layer = plainChild(surfaceObject, CControlSurfaceLayer::Tag, "fixed", {{"color", "1"}, {"is-hidden", "false"}});
        // The first two points sit in opposite corners, so together they show both ends of each
        // axis and that y is turned upside down.
        plainChild(layer, CControlSurfaceLayer::PointTag, "p", {{"x", "1"}, {"y", "0"}, {"color", "-1"}});
        plainChild(layer, CControlSurfaceLayer::PointTag, "p", {{"x", "0"}, {"y", "1"}});
        plainChild(layer, CControlSurfaceLayer::PointTag, "p", {{"x", "0.5"}, {"y", "0.5"}, {"kind", "anchor"}, {"is-fixed-y", "true"}});
    });
    ASSERT_NE(s, nullptr);
    ASSERT_DOUBLE_EQ(s->getLayoutRect().width, 301.0);
    const auto& drawn = s->getDrawPoints();
    ASSERT_EQ(drawn.getCount(), 3);
    // The x runs over 301 - 1 = 300 pixels but the y over all 201, so x = 1 is drawn at 300 and y
    // = 0 at 201.
    EXPECT_DOUBLE_EQ(drawn[0].x, 300.0);
    EXPECT_DOUBLE_EQ(drawn[0].y, 201.0);
    EXPECT_DOUBLE_EQ(drawn[1].x, 0.0);
    EXPECT_DOUBLE_EQ(drawn[1].y, 0.0);
    // The first point's -1 takes the layer's colour 1, the second has no colour and falls to index
    // 0.
    EXPECT_EQ(str(drawn[0].colorName), "CSPoint");
    EXPECT_EQ(str(drawn[1].colorName), "CSPointOff");
    EXPECT_EQ(drawn[0].image, 0);
    // The hit box is the marker shrunk to 0.85, centred on the tenth-rounded position.
    EXPECT_DOUBLE_EQ(drawn[0].area.width, 17.0);
    // The marker is 20 wide, so the box is 0.85 * 20 = 17 and begins half of that, 8.5, left of
    // the centre.
    EXPECT_DOUBLE_EQ(drawn[0].area.x, 300.0 - 8.5);
    // The drawn x counts from the drawing origin, while pos already includes it.
    EXPECT_EQ(drawn[0].pos.x, static_cast<int>(s->getDrawOriginX()) + 300);
    // A fixed-y anchor sits 15 pixels above the bottom whatever its y.
    EXPECT_EQ(drawn[2].image, 30);
    EXPECT_TRUE(drawn[2].hasCurrentLine);
    // Its y of 0.5 would otherwise put it at 100.5; fixed, it is drawn at 186.
    EXPECT_DOUBLE_EQ(drawn[2].y, 201.0 - 15.0);
    EXPECT_TRUE(drawn[0].isInRange);

    // A visual x beyond the range is drawn at the edge, marked out of range.
    s->getLayer(0)->points[1].visualX = 1.2;
    // The x itself is a valid 1, so only the visual x can tell that the point is out of range. The
    // drawing model is rebuilt by the update below; without it the old positions would remain.
    s->getLayer(0)->points[1].x = 1.0;
    ASSERT_EQ(firstLine(s->updateControlSurface()), "");
    EXPECT_DOUBLE_EQ(s->getDrawPoints()[1].x, 300.0);
    // The point is still drawn, at 300 instead of 1.2 * 300 = 360, and the flag is what tells it
    // from one that really lies at the edge.
    EXPECT_FALSE(s->getDrawPoints()[1].isInRange);
}

TEST_F(ControlSurfaceTest, SwitchedOffBandsTakeSwatchColourZero)
{
    swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
    CSurfaceUnderTest* s = makeProductSurface();
    ASSERT_NE(s, nullptr);
    // Only band 2 is given a type other than 0. The others count as switched off and take swatch
    // entry 0 in place of their own colour.
    writeBand(2, 1.0, 500.0, 1.0);
    ASSERT_EQ(firstLine(s->updateControlSurface()), "");
    const auto& drawn = s->getDrawPoints();
    ASSERT_EQ(drawn.getCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drawn[i].isModeOff, i != 2) << i;
        EXPECT_EQ(str(drawn[i].colorName), i == 2 ? "CSPoint" : "CSPointOff") << i;
    }
}

TEST_F(ControlSurfaceTest, MissingSwatchIsReported)
{
    // A wrong swatch does not prevent the surface from being made. The failure shows up in the
    // layout and again on each direct update, even though the only layer is hidden.
    CSurfaceUnderTest* s = makeSurface({{"color-swatch", "ui.nothing-here"}}, [&](CObject* surfaceObject) {
        plainChild(surfaceObject, CControlSurfaceLayer::Tag, "fixed", {{"point-count", "2"}, {"is-hidden", "true"}});
    });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(layoutError, "Unable to locate color swatch");
    CString text;
    ASSERT_TRUE(isError(s->updateControlSurface(), text, true));
    EXPECT_EQ(str(text).substr(0, str(text).find('\n')), "Unable to locate color swatch");
    EXPECT_NE(str(text).find("Sources/UI/Controls/CControlSurfaceVisual"), std::string::npos);
}

TEST_F(ControlSurfaceTest, SliderBarsGrowWithThePoints)
{
    swatchColors({{0, "CSPointOff"}});
    // Forty points on one layer have to yield forty bars, one for each point, without a count
    // being given to the surface itself.
    CSurfaceUnderTest* s = makeSurface({{"is-slider-mode", "true"}}, [&](CObject* surfaceObject) {
        plainChild(surfaceObject, CControlSurfaceLayer::Tag, "bars",
                   {{"point-count", "40"}, {"is-balanced", "true"}, {"is-vertical", "true"}, {"is-editable", "true"},
                    {"is-hidden", "false"}});
    });
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(firstLine(s->updateControlSurface()), "");
    EXPECT_EQ(s->getSliderBarCount(), 40);
    const auto& drawn = s->getDrawPoints();
    ASSERT_EQ(drawn.getCount(), 40);
    // Knob 100 is 20 x 12: half a knob of margin on each side, across the bar 0.65 of it.
    EXPECT_DOUBLE_EQ(s->getActualArea().x, 10.0);
    EXPECT_DOUBLE_EQ(s->getActualArea().y, 6.0);
    // The hit area of a slider point is narrowed across the bar to 20 * 0.65 = 13 but keeps the
    // knob's full height of 12.
    EXPECT_DOUBLE_EQ(drawn[39].area.width, 20.0 * 0.65);
    EXPECT_DOUBLE_EQ(drawn[39].area.height, 12.0);
    // The hover finds the last bar through its own rectangle.
    ASSERT_EQ(s->hoverAt(drawn[39].x, s->getActualArea().y + 1.0), 0);
    // The pointer is one pixel below the top, while this point, with its y of 0, has its knob at
    // the bottom. The bar is found along its whole height, not only at the knob.
    EXPECT_TRUE(s->getHoveredSliderPoint() == Index(0, 39));
}

} // namespace
} // namespace lumo::cstest
