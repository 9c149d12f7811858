// The knob on the real engine side: its frame and angle arithmetic, where a press starts which
// drag, the relative drag through the gesture controller (one undo step, finer with Shift or
// both buttons), the angle drag, reset, wheel, element binding, and the frames it draws.
#include "TestKnobFixture.h"

#include "PixelCompare.h"

#include <cmath>

namespace lumo::knobtest {
namespace {

// The frame shown for a value among 85 frames: rounding halves away from zero, values outside
// 0..1 held to the ends.
TEST(KnobArithmetic, FramesOfTheValue)
{
    const struct {
        double value;
        int frame;
    } cases[] = {{0.0, 0}, {0.5, 42}, {0.506, 43}, {1.0, 84}, {-0.2, 0}, {1.3, 84}, {0.5 / 84.0, 1}, {0.49 / 84, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CKnob::framePosition(c.value, 85), c.frame) << c.value;
    EXPECT_EQ(CKnob::framePosition(0.7, 1), 0);
}

// The pointer's angle around the centre, as the product's zone (0.89 to 0.60) maps it: the sweep
// of 0.71 of a turn clockwise from the lower left, and the dead zone split at its middle 0.745.
TEST(KnobArithmetic, AnglesOfTheZone)
{
    const struct {
        const char* name;
        double dx, dy;
        double value;
    } cases[] = {
        {"up", 0, -10, 0.36 / 0.71},
        {"right", 10, 0, 0.61 / 0.71},
        {"left", -10, 0, 0.11 / 0.71},
        {"down, just beyond the dead zone's middle", 0, 10, 0.0},
        {"the dead zone's end side", std::cos(0.70 * 2 * M_PI - M_PI), std::sin(0.70 * 2 * M_PI - M_PI), 1.0},
        {"the dead zone's start side", std::cos(0.80 * 2 * M_PI - M_PI), std::sin(0.80 * 2 * M_PI - M_PI), 0.0},
        {"the zone start", std::cos(0.89 * 2 * M_PI - M_PI), std::sin(0.89 * 2 * M_PI - M_PI), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CKnob::valueAtAngle(CKnob::anglePosition(c.dx, c.dy), 0.89, 0.60), c.value, 1e-9);
    }
    EXPECT_NEAR(CKnob::valueAtAngle(CKnob::anglePosition(0, -10), 0.89, 0.60), 0.5070, 5e-5);
    EXPECT_NEAR(CKnob::valueAtAngle(CKnob::anglePosition(10, 0), 0.89, 0.60), 0.8592, 5e-5);
    EXPECT_NEAR(CKnob::valueAtAngle(CKnob::anglePosition(-10, 0), 0.89, 0.60), 0.1549, 5e-5);
    EXPECT_DOUBLE_EQ(CKnob::anglePosition(0, -1), 0.25);
    EXPECT_DOUBLE_EQ(CKnob::anglePosition(1, 0), 0.5);
    EXPECT_DOUBLE_EQ(CKnob::anglePosition(0, 1), 0.75);
}

// The geometry of a 74-unit knob, its range of frames and its colours.
TEST_F(KnobTest, GeometryRangeAndColoursComeFromTheAttributes)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    EXPECT_DOUBLE_EQ(k->getCenterX(), 74 * 0.5);
    EXPECT_DOUBLE_EQ(k->getCenterY(), 74 * 0.45);
    EXPECT_DOUBLE_EQ(k->getInnerRadius(), 74 * 0.27);
    EXPECT_DOUBLE_EQ(k->getOuterRadius(), 74 * 0.44);
    EXPECT_EQ(k->getRangeFirst(), 0);
    EXPECT_EQ(k->getRangeLast(), FrameCount - 1);
    EXPECT_EQ(k->getController(), k->findObject(CString(".ui-param-controller")));
    EXPECT_EQ(k->getParam(), k->findObject(CString(".ui-param")));
    EXPECT_FALSE(k->getIsDisabled());
    ASSERT_EQ(firstLine(k->setAttribute(CString("image-set-range"), CString("Short"), true)), "");
    EXPECT_EQ(firstLine(knobs->updateDelayedOperations()), "");
    k->redrawAll();
    ASSERT_EQ(firstLine(k->handleViewAreaUpdate(k->getLayoutRect(), k->getClipRect())), "");
    EXPECT_EQ(k->getRangeFirst(), 10);
    EXPECT_EQ(k->getRangeLast(), 12);
    ASSERT_EQ(firstLine(k->setAttribute(CString("image-set-range"), CString("Missing"), true)), "");
    ASSERT_EQ(firstLine(k->handleViewAreaUpdate(k->getLayoutRect(), k->getClipRect())), "");
    EXPECT_EQ(k->getRangeLast(), -1);
    // No range: nothing to draw.
    k->prepareDraw();
    EXPECT_EQ(k->getFrameImage(), nullptr);
}

// Where a press lands decides the drag: the centre disc drags relatively, the ring by angle with
// the radial setting (relatively without it), and a press exactly on a circle counts as outside.
TEST_F(KnobTest, APressOnACircleCountsAsOutsideIt)
{
    // Radii of 18.5 and 37 units, so that a point on either circle lies there exactly.
    CKnob* k = knob("g", 100, 100, {{"inner-radius", "0.25"}, {"outer-radius", "0.5"}});
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->getInnerRadius(), 18.5);
    ASSERT_EQ(k->getOuterRadius(), 37.0);
    const double innerX = k->getCenterX() + 18.5;
    const double outerX = k->getCenterX() - 37.0;
    const struct {
        const char* name;
        bool radial;
        double x, y;
        int mode;
    } cases[] = {
        {"centre", true, k->getCenterX(), k->getCenterY(), CKnob::DragRelative},
        {"on the inner circle, radial", true, innerX, k->getCenterY(), CKnob::DragAngle},
        {"on the inner circle", false, innerX, k->getCenterY(), CKnob::DragRelative},
        {"on the outer circle", true, outerX, k->getCenterY(), CKnob::DragNone},
        {"outside", false, k->getCenterX(), k->getCenterY() + 40, CKnob::DragNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->isRadialKnobMode = c.radial;
        CObject::CAttributeMap down = event(c.x, c.y);
        ASSERT_EQ(firstLine(k->onMousePress(down)), "");
        EXPECT_EQ(k->getDragMode(), c.mode);
        releaseKnob(k);
        EXPECT_EQ(k->getDragMode(), CKnob::DragNone);
    }
    // The level meter's forwarded press always drags relatively.
    settings->isRadialKnobMode = true;
    CObject::CAttributeMap forwarded = event(k->getCenterX(), k->getCenterY() + 40, {{"is-from-level-meter", 1}});
    ASSERT_EQ(firstLine(k->onMousePress(forwarded)), "");
    EXPECT_EQ(k->getDragMode(), CKnob::DragRelative);
    releaseKnob(k);
}

// A relative drag moves the element by the controller's factor per pixel, by the fine factor of it with
// Shift or both buttons, and leaves one undo step.
TEST_F(KnobTest, ARelativeDragIsOneGestureAtTheControllersFactor)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    const double shiftFactor = 1.0 / (1.5 * std::pow(20.0 / 3.0, 0.5));
    const struct {
        const char* name;
        std::vector<std::pair<const char*, int>> flags;
        double factor;
    } cases[] = {
        {"plain", {}, 1.0},
        {"shift", {{"is-shift", 1}}, shiftFactor},
        {"both buttons", {{"is-button-r", 1}}, shiftFactor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setGain(0, {0, 0, 0});
        const size_t steps = history().size();
        ASSERT_NO_FATAL_FAILURE(pressAndMove(k, -100.0, c.flags));
        EXPECT_NEAR(value(0), 100.0 * defaultDragFactor() * c.factor, 1e-9);
        EXPECT_EQ(value(1), 0.0);
        releaseKnob(k);
        drain();
        EXPECT_EQ(history().size(), steps + 1);
        EXPECT_EQ(history().back(), "Gain change (Main)");
        EXPECT_NEAR(gainOf(0)[0], 10.0 * 100.0 * defaultDragFactor() * c.factor, 1e-6);
        // The shown value follows the engine's.
        EXPECT_DOUBLE_EQ(k->getCachedValue(), value(0));
    }
}

// With the radial setting a ring press jumps to the pointer's angle at once; the move follows
// the angle; a centre press changes nothing until the pointer moves.
TEST_F(KnobTest, AnAngleDragPointsTheKnobAtThePointer)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    settings->isRadialKnobMode = true;
    setGain(0, {0, 0, 0});
    const size_t steps = history().size();
    const double r = (k->getInnerRadius() + k->getOuterRadius()) / 2.0;
    CObject::CAttributeMap down = event(k->getCenterX(), k->getCenterY() - r);
    ASSERT_EQ(firstLine(k->onMousePress(down)), "");
    EXPECT_EQ(k->getDragMode(), CKnob::DragAngle);
    EXPECT_NEAR(value(0), 0.36 / 0.71, 1e-9);
    CObject::CAttributeMap right = event(k->getCenterX() + r, k->getCenterY(), {{"button", 'L'}});
    ASSERT_EQ(firstLine(k->onMouseMove(right)), "");
    EXPECT_NEAR(value(0), 0.61 / 0.71, 1e-9);
    // The dead zone below: the start's side gives 0.
    CObject::CAttributeMap below = event(k->getCenterX() - 0.01, k->getCenterY() + r, {{"button", 'L'}});
    ASSERT_EQ(firstLine(k->onMouseMove(below)), "");
    EXPECT_EQ(value(0), 0.0);
    releaseKnob(k);
    drain();
    EXPECT_EQ(history().size(), steps + 1);

    setGain(0, {5, 0, 0});
    CObject::CAttributeMap centre = event(k->getCenterX(), k->getCenterY());
    ASSERT_EQ(firstLine(k->onMousePress(centre)), "");
    EXPECT_EQ(k->getDragMode(), CKnob::DragRelative);
    EXPECT_DOUBLE_EQ(value(0), 0.5);
    releaseKnob(k);
}

// A double-click inside the outer circle resets the element and starts no drag; outside it does
// nothing.
TEST_F(KnobTest, ADoubleClickResetsTheElement)
{
    CKnob* k = knob("g", 100, 100, {{"element", "1"}});
    ASSERT_NE(k, nullptr);
    setGain(0, {7, 7, 7});
    const double defaultValue = param->getDefAutomationValue(1, 0);
    CObject::CAttributeMap outside = event(k->getCenterX(), k->getCenterY() + 40, {{"is-double-click", 1}});
    ASSERT_EQ(firstLine(k->onMousePress(outside)), "");
    EXPECT_DOUBLE_EQ(value(1), 0.7);
    CObject::CAttributeMap inside = event(k->getCenterX(), k->getCenterY(), {{"is-double-click", 1}});
    ASSERT_EQ(firstLine(k->onMousePress(inside)), "");
    drain();
    EXPECT_EQ(k->getDragMode(), CKnob::DragNone);
    EXPECT_DOUBLE_EQ(value(1), defaultValue);
    EXPECT_NE(defaultValue, 0.7);
    EXPECT_DOUBLE_EQ(value(0), 0.7);
    EXPECT_DOUBLE_EQ(value(2), 0.7);
}

// A wheel step moves the knob's element by the controller's step, finer with Shift; a disabled
// knob takes none.
TEST_F(KnobTest, AWheelStepMovesTheElement)
{
    CKnob* k = knob("g", 100, 100, {{"element", "2"}});
    ASSERT_NE(k, nullptr);
    auto step = [&](int delta, bool shift) {
        setGain(0, {5, 5, 5});
        CObject::CAttributeMap wheel = event(k->getCenterX(), k->getCenterY(), {{"delta", delta}, {"is-shift", shift}});
        EXPECT_EQ(firstLine(k->onMouseWheel(wheel)), "");
        drain();
        return value(2) - 0.5;
    };
    const double up = step(1, false);
    EXPECT_GT(up, 0.0);
    EXPECT_DOUBLE_EQ(step(-1, false), -up);
    const double fine = step(1, true);
    EXPECT_GT(fine, 0.0);
    EXPECT_LT(fine, up);
    EXPECT_EQ(value(0), 0.5);
    ASSERT_EQ(firstLine(k->getParent()->setAttribute(CString("element"), -1, true)), "");
    EXPECT_TRUE(k->getIsDisabled());
    EXPECT_EQ(step(1, false), 0.0);
}

// The element follows its attribute: a change re-binds the knob to the other element's value; -1
// disables it; updates of other elements leave it alone.
TEST_F(KnobTest, TheElementBindsTheKnob)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    setGain(0, {2, 4, 6});
    EXPECT_DOUBLE_EQ(k->getCachedValue(), 0.2);
    ASSERT_EQ(firstLine(k->getParent()->setAttribute(CString("element"), 2, true)), "");
    EXPECT_EQ(k->getElement(), 2);
    EXPECT_DOUBLE_EQ(k->getCachedValue(), 0.6);
    EXPECT_FALSE(k->getIsDisabled());
    // An update naming elements 0..1 only is not the knob's.
    k->getParam()->holdUpdates();
    gainBridge->setRealValue(0, 2, CSubDouble(9.0));
    EXPECT_EQ(firstLine(k->updateParamState(k->getParam(), 0, 2)), "");
    EXPECT_DOUBLE_EQ(k->getCachedValue(), 0.6);
    EXPECT_EQ(firstLine(k->updateParamState(k->getParam(), 2, 1)), "");
    EXPECT_DOUBLE_EQ(k->getCachedValue(), 0.9);
    EXPECT_EQ(firstLine(k->getParam()->unholdUpdates()), "");
    ASSERT_EQ(firstLine(k->getParent()->setAttribute(CString("element"), -1, true)), "");
    EXPECT_TRUE(k->getIsDisabled());
    CObject::CAttributeMap down = event(k->getCenterX(), k->getCenterY());
    ASSERT_EQ(firstLine(k->onMousePress(down)), "");
    EXPECT_EQ(k->getDragMode(), CKnob::DragNone);
}

// The pointer over the knob shows its labels while the setting lets it; leaving hides them
// whatever the setting; the knob itself takes no hover look; a disabled knob does neither.
TEST_F(KnobTest, HoverShowsTheLabels)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    auto* labels = dynamic_cast<CKnobLabels*>(k->findObject(CString(".knob-labels")));
    ASSERT_NE(labels, nullptr);
    const CString show("show");
    settings->isShowKnobLabels = false;
    ASSERT_EQ(firstLine(k->onMouseEnter()), "");
    EXPECT_FALSE(labels->getIsStateSet(show));
    settings->isShowKnobLabels = true;
    ASSERT_EQ(firstLine(k->onMouseEnter()), "");
    EXPECT_TRUE(labels->getIsStateSet(show));
    EXPECT_FALSE(k->getIsStateSet(CString("hover")));
    settings->isShowKnobLabels = false;
    ASSERT_EQ(firstLine(k->onMouseExit()), "");
    EXPECT_FALSE(labels->getIsStateSet(show));
    settings->isShowKnobLabels = true;
    ASSERT_EQ(firstLine(k->getParent()->setAttribute(CString("element"), -1, true)), "");
    ASSERT_EQ(firstLine(k->onMouseEnter()), "");
    EXPECT_FALSE(labels->getIsStateSet(show));
}

// The frame for the value, then the base's top layer over it, each layer in its slot's colour:
// frame k fills the columns 0..k/4 in "Knob", the bottom row is "Indicator" and the top row the
// swatch's colour for index 1.
TEST_F(KnobTest, TheFrameOfTheValueIsDrawnInTheLayersColours)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    const struct {
        double real;
        int frame;
    } cases[] = {{0.0, 0}, {5.0, 42}, {10.0, 84}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        setGain(0, {c.real, 0, 0});
        auto sector = drawn(k);
        auto expected = viewtest::makeSector(0, 0);
        const CPointInt at = k->getImagePosition();
        EXPECT_EQ(at.x, 100 + (74 - FrameWidth) / 2);
        viewtest::paint(expected->getDrawingRaster(), at.x, at.y, c.frame / 4 + 1, FrameHeight, KnobGrey);
        viewtest::paint(expected->getDrawingRaster(), at.x, at.y + FrameHeight - 1, FrameWidth, 1, IndicatorGrey);
        viewtest::paint(expected->getDrawingRaster(), at.x, at.y, FrameWidth, 1, SwatchGrey);
        EXPECT_TRUE(uitest::samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
        viewtest::writeSnapshot("Knob", "frame " + std::to_string(c.frame), sector->getDrawingRaster());
    }
}

} // namespace
} // namespace lumo::knobtest
