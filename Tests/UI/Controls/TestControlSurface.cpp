// The surface's construction: init's attributes and events, the layer object, its points and
// its UI params.
#include "TestControlSurfaceFixture.h"

namespace lumo::cstest {
namespace {

using Index = CControlSurfaceStructs::CCSPointIndex;

// An index counts as defined once neither part is negative: (0, 0) is already a point, while a -1
// in either part, or default construction, leaves it undefined. Equality takes the parts in order,
// so (1, 2) and (2, 1) differ.
TEST_F(ControlSurfaceTest, PointIndexIsDefinedOnlyWithBothParts)
{
    EXPECT_FALSE(Index().isDefined());
    EXPECT_FALSE(Index(2, -1).isDefined());
    EXPECT_FALSE(Index(-1, 0).isDefined());
    EXPECT_TRUE(Index(0, 0).isDefined());
    EXPECT_TRUE(Index(1, 2) == Index(1, 2));
    EXPECT_TRUE(Index(1, 2) != Index(2, 1));
}

// The attribute is one flat list of numbers cut into groups of three, and an incomplete group at
// the end is dropped without failing the construction. Seven items therefore give two rules and
// lose the 7; two items give none.
TEST_F(ControlSurfaceTest, AutoTypeRulesAreReadThreeItemsAtATime)
{
    struct Case {
        const char* name;
        const char* value;
        std::vector<std::vector<int>> rules; // from, to, type
    };
    // The product string has no space, one space and two spaces after its commas, and the numbers
    // have to come out alike.
    const std::vector<Case> cases = {
        {"product", "0,100,2, 100,7000,1,  7000,96000,3", {{0, 100, 2}, {100, 7000, 1}, {7000, 96000, 3}}},
        {"seven items", "1,2,3,4,5,6,7", {{1, 2, 3}, {4, 5, 6}}},
        {"empty", "", {}},
        {"two items", "10, 20", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurfaceUnderTest* s = makeSurface({{"add-band-auto-types", c.value}});
        ASSERT_NE(s, nullptr);
        const auto& rules = s->getAddBandAutoTypes();
        // The count is asserted rather than expected because the loop below indexes c.rules by it;
        // one rule too many would read past the end of that vector.
        ASSERT_EQ(rules.getCount(), static_cast<int>(c.rules.size()));
        for (int i = 0; i < rules.getCount(); ++i) {
            EXPECT_EQ(rules[i].freqFrom, c.rules[i][0]);
            EXPECT_EQ(rules[i].freqTo, c.rules[i][1]);
            EXPECT_EQ(rules[i].filterType, c.rules[i][2]);
        }
        // Each case ends with its own surface released, and clearing the fixture's pointer in the
        // same step keeps it from holding a released object when the next case builds another.
        s->release();
        made = nullptr;
    }
}

TEST_F(ControlSurfaceTest, InitReadsSwitchesRulersAndResetsTheReadoutAttributes)
{
    CSurfaceUnderTest* s = makeSurface({{"ruler", "^graph  ui.eq-freq-range"}, {"is-simple-xy-param-mode", "true"},
                                        {"is-freehand-mode-allowed", "false"}, {"curpos-band-sel", "4"},
                                        {"curpos-hide-values", "0"}});
    ASSERT_NE(s, nullptr);
    // The two paths are separated by two spaces, so this also shows that the wider gap does not
    // count as a third, empty path.
    EXPECT_EQ(s->getRulers().getCount(), 2);
    EXPECT_TRUE(s->getIsFreehandModeAllowed());
    // The markup asked for 4 and 0 here, yet -1 and 1 are read back: construction overwrites these
    // readout attributes, so values set in markup do not survive it.
    EXPECT_EQ(s->getIntAttribute(CString("curpos-band-sel")), -1);
    EXPECT_EQ(s->getIntAttribute(CString("curpos-hide-values")), 1);
    EXPECT_EQ(str(s->getStringAttribute(CString("curpos-alignment"))), "bottom");
    EXPECT_FALSE(s->getIsCrosshairShown());
    EXPECT_TRUE(s->getIsMouseOutside());
    // Three clip regions beside the view's own two.
    EXPECT_EQ(s->getClipRegionCount(), 5);
    // Comparing the whole list fixes the order of the two events as well as their number; an
    // additional event heard during construction would fail here too.
    EXPECT_EQ(events->heard, (std::vector<std::string>{"control-surface-ready", "colorized-bands-enable-changed"}));
}

TEST_F(ControlSurfaceTest, NoRulersWithoutPathsAndNoFreehandOutsideSimpleMode)
{
    CSurfaceUnderTest* s = makeSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getRulers().getCount(), 0);
    EXPECT_FALSE(s->getIsFreehandModeAllowed());
}

TEST_F(ControlSurfaceTest, LayerOutsideASurfaceFailsItsInit)
{
    CObject* layer = nullptr;
    // The layer is created directly under the root, with the product's usual attributes, so its
    // parent is the one thing wrong with it. The error is kept as a value because the test needs
    // its text.
    const long error = makeWithChildren(layer, root, CControlSurfaceLayer::Tag, "stray", productLayerAttrs(), nullptr);
    CString text;
    ASSERT_TRUE(isError(error, text, true));
    // The error text holds the message together with the source path it was raised from, hence two
    // substring searches instead of one comparison.
    EXPECT_NE(str(text).find("Incompatible type of object"), std::string::npos) << str(text);
    EXPECT_NE(str(text).find("Sources/UI/Controls/CControlSurfaceLayer"), std::string::npos) << str(text);
}

// Points made by the layer from "point-count" copies of its template.
TEST_F(ControlSurfaceTest, CountModeSpreadsBalancedPoints)
{
    struct Case {
        const char* name;
        const char* count;
        const char* balanced;
        const char* vertical;
        std::vector<std::pair<double, double>> points;
    };
    // Balanced points sit at i / (count - 1) along one axis and at 0 on the other: three points
    // give 0, 0.5 and 1. "is-vertical" picks x as the spread axis, its absence y. A single point
    // has no such step, as count - 1 is 0, and goes to the middle. Unbalanced points all stay at
    // the template's 0.
    const std::vector<Case> cases = {
        {"three balanced vertical", "3", "true", "true", {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}},
        {"three balanced horizontal", "3", "true", "false", {{0.0, 0.0}, {0.0, 0.5}, {0.0, 1.0}}},
        {"one balanced vertical", "1", "true", "true", {{0.5, 0.0}}},
        {"two unbalanced", "2", "false", "true", {{0.0, 0.0}, {0.0, 0.0}}},
        {"none", "0", "true", "true", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurfaceUnderTest* s = makeSurface({}, [&](CObject* surfaceObject) {
            plainChild(surfaceObject, CControlSurfaceLayer::Tag, "fixed",
                       {{"point-count", c.count}, {"is-balanced", c.balanced}, {"is-vertical", c.vertical},
                        {"kind", "anchor"}, {"color", "2"}});
        });
        ASSERT_NE(s, nullptr);
        const auto& layer = *s->getLayer(0);
        ASSERT_EQ(layer.pointCount, static_cast<int>(c.points.size()));
        for (int i = 0; i < layer.pointCount; ++i) {
            EXPECT_DOUBLE_EQ(layer.points[i].x, c.points[i].first) << i;
            EXPECT_DOUBLE_EQ(layer.points[i].y, c.points[i].second) << i;
            // The name "anchor" arrives in the point as image number 3, and both it and the colour
            // have to be present in every copy, not just in the template.
            EXPECT_EQ(layer.points[i].kindImage, 3);
            EXPECT_EQ(layer.points[i].colorIndex, 2);
        }
        s->release();
        made = nullptr;
    }
}

TEST_F(ControlSurfaceTest, ChildModeTakesThePointChildren)
{
    CSurfaceUnderTest* s = makeSurface({}, [&](CObject* surfaceObject) {
        // A "point-count" of 0 does not hide the children: their number decides. The label and
        // kind given here belong to the template, from which a child departs only where its own
        // attributes say so.
        CObject* layer = plainChild(surfaceObject, CControlSurfaceLayer::Tag, "anchors",
                                    {{"point-count", "0"}, {"is-balanced", "true"}, {"is-vertical", "true"},
                                     {"kind", "point"}, {"color", "4"}, {"base-point-num", "A"}});
        plainChild(layer, CControlSurfaceLayer::PointTag, "p0", {{"x", "0.25"}, {"kind", "anchor"}, {"color", "-1"}});
        plainChild(layer, CControlSurfaceLayer::PointTag, "p1", {});
        plainChild(layer, CControlSurfaceLayer::PointTag, "p2", {{"kind", "bogus"}, {"is-fixed-y", "true"}, {"y", "0.75"}});
    });
    ASSERT_NE(s, nullptr);
    const auto& layer = *s->getLayer(0);
    ASSERT_EQ(layer.pointCount, 3);
    // Balancing would put the three points at 0, 0.5 and 1. The first child's own x of 0.25 wins
    // over its 0, while the other two give no x and keep 0.5 and 1.
    EXPECT_DOUBLE_EQ(layer.points[0].x, 0.25);
    EXPECT_EQ(layer.points[0].kindImage, 3);
    EXPECT_EQ(layer.points[0].colorIndex, 4); // -1 takes the layer's colour
    EXPECT_DOUBLE_EQ(layer.points[1].x, 0.5);
    EXPECT_EQ(layer.points[1].kindImage, 0);
    EXPECT_EQ(layer.points[1].colorIndex, 0); // no "color": index 0
    EXPECT_DOUBLE_EQ(layer.points[2].x, 1.0);
    EXPECT_DOUBLE_EQ(layer.points[2].y, 0.75);
    EXPECT_TRUE(layer.points[2].isFixedY);
    EXPECT_EQ(layer.points[2].kindImage, 0); // an unknown kind keeps the template's
    // Child mode counts the labels from "1" whatever "base-point-num" says.
    EXPECT_EQ(layer.points[1].labelBaseChar, '1');
    // The template itself still holds the 'A', so the attribute was read and only the points made
    // from children leave it aside.
    EXPECT_EQ(layer.defaultPoint.labelBaseChar, 'A');
}

// Attributes set on a living layer have to reach points that already exist. The steps build on
// each other: a value that is not accepted is recognised by the result of an earlier step still
// being there.
TEST_F(ControlSurfaceTest, TemplateChangesRebuildThePoints)
{
    CSurfaceUnderTest* s = makeSurface({}, [&](CObject* surfaceObject) {
        plainChild(surfaceObject, CControlSurfaceLayer::Tag, "fixed", {{"point-count", "2"}, {"kind", "point"}});
    });
    ASSERT_NE(s, nullptr);
    CObject* layerObject = s->findObject(CString(".fixed"));
    ASSERT_NE(layerObject, nullptr);
    // A call that succeeded gives an empty first line here, so a failing one prints its message in
    // the test output.
    ASSERT_EQ(firstLine(layerObject->setAttribute(CString("kind"), CString("anchor"), true)), "");
    EXPECT_EQ(s->getLayer(0)->points[1].kindImage, 3);
    ASSERT_EQ(firstLine(layerObject->setAttribute(CString("base-point-num"), CString("A"), true)), "");
    EXPECT_EQ(s->getLayer(0)->points[0].labelBaseChar, 'A');
    // An empty label base and, further down, an unknown kind are both accepted without an error
    // and change nothing: the points keep 'A' and image 3.
    ASSERT_EQ(firstLine(layerObject->setAttribute(CString("base-point-num"), CString(""), true)), "");
    EXPECT_EQ(s->getLayer(0)->points[0].labelBaseChar, 'A');
    ASSERT_EQ(firstLine(layerObject->setAttribute(CString("kind"), CString("other"), true)), "");
    EXPECT_EQ(s->getLayer(0)->points[0].kindImage, 3);
    ASSERT_EQ(firstLine(layerObject->setAttribute(CString("is-hidden"), CString("true"), true)), "");
    EXPECT_FALSE(s->getLayer(0)->isVisible);
}

TEST_F(ControlSurfaceTest, ProductLayerRegistersItsParamsByExactName)
{
    CSurfaceUnderTest* s = makeSurface({}, [&](CObject* surfaceObject) {
        CObject* layer = plainChild(surfaceObject, CControlSurfaceLayer::Tag, "group1", productLayerAttrs());
        productParams(layer);
        // This second parameter differs from "ui-param-x" in case only and is added last, bound to
        // another bridge. If names were matched without regard to case, it could take the place of
        // the real one.
        plainChild(layer, CUIParam::Tag, "UI-PARAM-X", {{"bridge", "ui.eq-gain-bridge"}});
    });
    ASSERT_NE(s, nullptr);
    const auto& layer = layer0();
    EXPECT_EQ(str(layer.name), "group1");
    ASSERT_NE(layer.paramX, nullptr);
    EXPECT_EQ(str(layer.paramX->getName()), "ui-param-x");
    EXPECT_NE(layer.paramY, nullptr);
    EXPECT_NE(layer.paramBW, nullptr);
    EXPECT_NE(layer.paramFilterMode, nullptr);
    EXPECT_NE(layer.paramPrevFilterMode, nullptr);
    EXPECT_NE(layer.paramCount, nullptr);
    EXPECT_NE(layer.paramSel, nullptr);
    EXPECT_NE(layer.paramHover, nullptr);
    EXPECT_EQ(layer.paramXY, nullptr);
    EXPECT_EQ(layer.paramDyn, nullptr);
    EXPECT_TRUE(layer.isEditable);
    EXPECT_TRUE(layer.isVertical);
    EXPECT_TRUE(layer.isVisible);
    EXPECT_FALSE(layer.isInactive);
    // The list name is built from the surface's full name and the layer's own, which keeps the
    // lists of two surfaces with equally named layers apart.
    EXPECT_EQ(str(layer.filterModeValueListName), str(s->getFullName()) + ".group1.filter-mode-values");
    // The band count parameter makes the five template points; the engine's values fill them.
    ASSERT_EQ(layer.pointCount, 5);
    // The bands start at 31.25 Hz and each lies two octaves, a factor of four, above the one
    // before; freqX turns the frequency into the expected x.
    const double freqs[5] = {31.25, 125, 500, 2000, 8000};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(layer.points[i].x, freqX(freqs[i]), 1e-9) << i;
}

} // namespace
} // namespace lumo::cstest
