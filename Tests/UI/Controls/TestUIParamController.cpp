// The gesture controller on the real engine side: the drag arithmetic (shift, scale, fine,
// hold-at-ends, discrete rounding, the min/max limit), one undo step per gesture, multi-group
// changes and resets, followers, wheel steps, one-step scales, the element range, and the
// faults mended here (a missing settings object, unbounded counts, saturating read-outs).
#include "GestureFixture.h"

#include <algorithm>
#include <limits>

// Drives CUIParamController with a simulated pointer against real parameters, and reads the
// outcome in up to four places: the handle's 0..1 values, the stored real values, the undo history
// and the change messages heard by listeners. A gesture runs as startDrag, any number of move or
// setValueManually calls, then finish, which closes its undo step. Moves are measured from the
// start position, not from one another. With an update rate set, writes wait as pending values
// until a timer tick or finish, so those tests tick by hand.
LUMO_SOURCE_FILE("Tests/UI/Controls/TestUIParamController")

namespace lumo::gesturetest {
namespace {

// Adds a controller on the knob's gain parameter to the shared gesture fixture. Gain runs from 0
// to 10 in real values, so 5 reads as 0.5 in the handle; it has three elements in each of its
// groups.
class UIParamControllerTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        ctl = controller(knob, "ui-param-controller", {});
        ASSERT_NE(ctl, nullptr);
        // Clears what construction printed, so tests that read the console see only their own
        // messages.
        console.take();
    }

    // A vertical drag of dy pixels (up is negative) from (100, 300) on the elements.
    void drag(CUIParamController* c, double dy, bool fine = false, int first = 0, int count = 1)
    {
        // The pointer has to be in place before startDrag, because the distance is measured from
        // where it is then.
        pointerAt(100.0, 300.0);
        c->startDrag(CUIParamController::ChangeModeShift, first, count, nullptr);
        pointerAt(100.0, 300.0 + dy);
        // The gesture is left open: the caller can move on or must call finish to get the undo
        // step.
        c->move(fine, false, false);
    }

    // A shift drag of dy pixels at 0.01 per pixel, left running.
    void preciseDrag(CUIParamController* c, double dy, int first = 0, int count = 1)
    {
        pointerAt(100.0, 300.0);
        c->startDrag(CUIParamController::ChangeModeShift, first, count, nullptr);
        // Comes after startDrag, which sets the precision from sensitivity and settings and would
        // overwrite an earlier value. At 0.01 per pixel, 50 pixels are half of the range.
        c->setPrecision(0.01);
        pointerAt(100.0, 300.0 + dy);
        c->move(false, false, false);
    }

    // The gain of group 0 set from the engine side (real values).
    void setGain(int group, std::vector<double> reals)
    {
        for (size_t i = 0; i < reals.size(); ++i)
            gainBridge->setRealValue(group, static_cast<int>(i), CSubDouble(reals[i]));
        // The engine's change reaches the handle through the queue; without draining it, a drag
        // would start from the old value.
        drain();
    }

    CUIParamController* ctl = nullptr;
};

TEST_F(UIParamControllerTest, AVerticalShiftDragOfAbout457PixelsUpMovesZeroToOne)
{
    setGain(0, {0, 2, 3});
    const size_t steps = history().size();
    // 1 / (0.05 · 0.02^0.8) = 457.6 pixels for the whole range.
    drag(ctl, -457.0);
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 457.0 * defaultDragFactor(), 1e-12);
    EXPECT_GT(param->getAutomationValue(0, -1)[0], 0.998);
    // The distance is now 458 from the start, not 1 more on top of a separate move; it overshoots
    // the range slightly, and the value has to stop at exactly 1.
    pointerAt(100.0, 300.0 - 458.0);
    ctl->move(false, false, false);
    EXPECT_DOUBLE_EQ(param->getAutomationValue(0, -1)[0], 1.0);
    EXPECT_DOUBLE_EQ(ctl->getPrecision(), defaultDragFactor());
    ctl->finish();
    // Two moves within one gesture leave a single undo step.
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Gain change (Main)");
    EXPECT_EQ(gainOf(0)[0], 10.0);
    EXPECT_FALSE(ctl->getIsDragging());
    EXPECT_TRUE(ctl->getStartValues().isEmpty());
}

TEST_F(UIParamControllerTest, FineDividesTheMovementByTheShiftFactor)
{
    setGain(0, {0, 2, 3});
    drag(ctl, -100.0, true);
    // 1 / (1.5 · 2.582) is about 0.258, so 100 fine pixels count as roughly 26 normal ones.
    const double shiftFactor = 1.0 / (1.5 * std::pow(20.0 / 3.0, 0.5));
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 100.0 * shiftFactor * defaultDragFactor(), 1e-9);
    ctl->finish();
}

TEST_F(UIParamControllerTest, WithoutSensitivityNothingMoves)
{
    CView* other = knobView("other");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(handle(other, "ui-param", {{"bridge", "ui.gain"}}), nullptr);
    CObject* made = nullptr;
    CObject::CAttributeMap attrs;
    attrs[CString("ui-param")] = CString("^ui-param");
    attrs[CString("is-vertical")] = CString("true");
    // Created directly with just these two attributes, so no sensitivity is given and it reads 0
    // after initialisation.
    ASSERT_EQ(firstLine(other->createChild(made, CString(CUIParamController::Tag), CString("ctl"), false, nullptr, &attrs)), "");
    auto* noSensitivity = dynamic_cast<CUIParamController*>(made);
    ASSERT_NE(noSensitivity, nullptr);
    EXPECT_EQ(noSensitivity->getSensitivity(), 0.0);
    // The class's own value before init is 1.0.
    CObject* bare = CUIParamController::create();
    EXPECT_EQ(static_cast<CUIParamController*>(bare)->getSensitivity(), 1.0);
    // This object was never attached to a parent, so the test deletes it itself.
    delete bare;
    const std::vector<std::string> before = stored(gain, 0);
    drag(noSensitivity, -300.0);
    // Sensitivity multiplies the drag factor, so 0 makes the precision 0 and a move of any length
    // adds nothing.
    EXPECT_EQ(noSensitivity->getPrecision(), 0.0);
    noSensitivity->finish();
    EXPECT_EQ(stored(gain, 0), before);
}

// Mended: the hold takes the distance where the value reaches the end, not where a move first
// passed it, so the value never leaves 0..1 and turns back at once; without the hold the
// overshoot must be undone, and the value still stays at the end.
TEST_F(UIParamControllerTest, HoldAtEndsTurnsBackAtOnceAndWithoutItTheOvershootMustBeUndone)
{
    // Starting from 0.5, the end is reached after 0.5 / f pixels, a little under 229. With the
    // hold, the distance stops there and 100 pixels back give about 0.78. Without it the distance
    // runs on to 600, and coming back to 500 is still beyond the end.
    const double f = defaultDragFactor();
    struct Case {
        const char* name;
        bool hold;
        double held;      // the tracker's distance after going 600 px up
        double backValue; // after coming back 100 px
    } cases[] = {
        {"hold", true, -0.5 / f, 1.0 - 100.0 * f},
        {"no hold", false, -600.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setGain(0, {5, 2, 3});
        pointerAt(100.0, 300.0);
        ctl->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
        double y = 300.0;
        double highest = 0.0;
        for (int i = 0; i < 60; ++i) {
            y -= 10.0;
            pointerAt(100.0, y);
            ctl->move(false, false, c.hold);
            highest = std::max(highest, param->getAutomationValue(0, -1)[0]);
        }
        EXPECT_DOUBLE_EQ(param->getAutomationValue(0, -1)[0], 1.0);
        EXPECT_LE(highest, 1.0);
        // Up is negative on screen, so the distances held by the tracker are negative too.
        EXPECT_NEAR(ctl->getDragInfo().points[0].position.y, c.held, 1e-9);
        pointerAt(100.0, y + 100.0);
        ctl->move(false, false, c.hold);
        EXPECT_NEAR(param->getAutomationValue(0, -1)[0], c.backValue, 1e-9);
        ctl->finish();
    }
}

// Mended: a handle bound to an attribute (the settings' precisions, a colour's contrast) has no
// bridge to clamp what a drag writes. Dragged past either end, slowly or in one move, it stores
// nothing outside 0..1; held at the end, it turns back at once; a value stored past an end
// (by an older version's drag) comes back into range at the first move and follows from there.
TEST_F(UIParamControllerTest, AHandleBoundToAnAttributeStaysWithinTheEnds)
{
    struct Case {
        const char* name;
        const char* stored;
        bool hold;
        std::vector<double> moves; // pointer x after each move, from 100 (right raises the value)
        double last;               // the value after the last move
    } cases[] = {
        {"slowly past the end and back", "0.9", true, {110, 120, 130, 140, 150, 160, 150}, 0.9},
        {"slowly past the start and back", "0.1", true, {90, 80, 70, 60, 50, 60}, 0.1},
        {"one long move past the end and back", "0.5", true, {5100, 5090}, 0.9},
        {"one long move past the start and back", "0.5", true, {-4900, -4890}, 0.1},
        {"from a value stored past the start", "-0.57", true, {110}, 0.1},
        {"from a value stored past the end", "9.94", true, {90}, 0.9},
        {"without the hold", "0.5", false, {5100, 5090}, 1.0},
    };
    CView* owner = knobView("settings");
    ASSERT_NE(owner, nullptr);
    CUIParam* attribute = handle(owner, "ui-param", {{"is-simple-attr", "true"}, {"shared-attribute-value", "0.5"}});
    ASSERT_NE(attribute, nullptr);
    CUIParamController* slider = controller(owner, "ctl", {{"is-vertical", "false"}});
    ASSERT_NE(slider, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its own start value, including two outside 0..1, so nothing carries
        // over from the case before.
        ASSERT_EQ(firstLine(attribute->setAttribute(CString("shared-attribute-value"), CString(c.stored), true)), "");
        pointerAt(100.0, 300.0);
        slider->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
        // At 0.01 per pixel the first case reaches 1.0 after 10 pixels and is held there. The
        // pointer goes on to 160, and the 10 pixels back to 150 then give 0.9. A stored -0.57 is
        // first brought to 0, so 10 pixels to the right give 0.1.
        slider->setPrecision(0.01);
        for (double x : c.moves) {
            pointerAt(x, 300.0);
            slider->move(false, false, c.hold);
            const double v = attribute->getAutomationValue(0, -1)[0];
            EXPECT_GE(v, 0.0) << "at " << x;
            EXPECT_LE(v, 1.0) << "at " << x;
        }
        // The bounds are checked after every move above; this is the value at which the gesture
        // ends.
        EXPECT_NEAR(attribute->getAutomationValue(0, -1)[0], c.last, 1e-9);
        slider->finish();
    }
}

TEST_F(UIParamControllerTest, ScaleDragsAroundTheMiddleWithTheReadOut)
{
    CObject* holder = addInitialised(ui, "test:plain", "readout-holder", {});
    ASSERT_NE(addInitialised(holder, "test:plain", "readout", {}), nullptr);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("scale-readout"), CString("ui.readout-holder.readout"), true)), "");
    struct Case {
        double d;
        double first, second;
        const char* title;
    } cases[] = {
        {0.5, 0.35, 0.65, "50%"},
        {2.0, 0.8, 0.2, "-100%"},
        {0.0, 0.2, 0.8, "100%"},
    };
    // The factor is 1 minus the distance times the precision. 50 pixels down give 0.5, so 0.2
    // becomes 0.5 - 0.3 · 0.5 = 0.35. 200 pixels give -1, which mirrors the values around the axis
    // and shows as -100%.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setGain(0, {2, 8, 5});
        CObject::CAttributeMap params;
        params[CString("element")] = CString("0");
        params[CString("element-count")] = CString("2");
        pointerAt(100.0, 300.0);
        ASSERT_EQ(firstLine(ctl->runEvent(CString("start-scale"), params)), "");
        EXPECT_EQ(str(ui->findObject(CString("ui.readout-holder.readout"))->getStringAttribute(CString("title"))), "100%");
        EXPECT_FALSE(holder->getBoolAttribute(CString("is-hidden")));
        // The axis lies halfway between the lowest and highest dragged value, here 0.2 and 0.8.
        EXPECT_DOUBLE_EQ(ctl->getAxis(), 0.5);
        ctl->setPrecision(0.01);
        pointerAt(100.0, 300.0 + c.d * 100.0);
        CObject::CAttributeMap advance;
        ASSERT_EQ(firstLine(ctl->runEvent(CString("advance-scale"), advance)), "");
        EXPECT_NEAR(param->getAutomationValue(0, -1)[0], c.first, 1e-12);
        EXPECT_NEAR(param->getAutomationValue(1, -1)[0], c.second, 1e-12);
        // Element 2 is outside the two elements of the gesture and must keep its value.
        EXPECT_DOUBLE_EQ(param->getAutomationValue(2, -1)[0], 0.5);
        EXPECT_EQ(str(ui->findObject(CString("ui.readout-holder.readout"))->getStringAttribute(CString("title"))), c.title);
        ASSERT_EQ(firstLine(ctl->runEvent(CString("finish-scale"))), "");
        // The read-out's parent is shown for the length of the gesture and hidden again when it
        // finishes.
        EXPECT_TRUE(holder->getBoolAttribute(CString("is-hidden")));
    }
}

TEST_F(UIParamControllerTest, TheReadOutSaturatesForHugeAndNonFiniteFactors)
{
    CObject* holder = addInitialised(ui, "test:plain", "readout-holder", {});
    CObject* readout = addInitialised(holder, "test:plain", "readout", {});
    ASSERT_NE(readout, nullptr);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("scale-readout"), CString("ui.readout-holder.readout"), true)), "");
    struct Case {
        double precision;
        double dy;
        const char* title;
    } cases[] = {
        {1e300, 10.0, "-2147483648%"},
        {1e300, -10.0, "2147483647%"},
        {std::numeric_limits<double>::quiet_NaN(), 10.0, "0%"},
        {std::numeric_limits<double>::infinity(), 10.0, "-2147483648%"},
    };
    // The title is an int percentage. The factor 1 - 1e301 is far below that range and stops at
    // the lowest int, the opposite direction at the highest. Infinity behaves like a huge number,
    // and NaN, which has no direction, shows 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CObject::CAttributeMap params;
        pointerAt(100.0, 300.0);
        ASSERT_EQ(firstLine(ctl->runEvent(CString("start-scale"), params)), "");
        ctl->setPrecision(c.precision);
        pointerAt(100.0, 300.0 + c.dy);
        ctl->move(false, false, false);
        EXPECT_EQ(str(readout->getStringAttribute(CString("title"))), c.title);
        ctl->finish();
    }
}

TEST_F(UIParamControllerTest, AScaleDragSkipsWhatTheSurfaceRefuses)
{
    auto* surface = dynamic_cast<CFixtureSurface*>(addInitialised(panel, "test:surface", "surface", {{"update-fps", "0"}}));
    ASSERT_NE(surface, nullptr);
    // Refuses element 1 only; with a rate of 0 on the surface, writes are made at once.
    surface->refused.add(1);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("control-surface"), CString("ui.panel.surface"), true)), "");
    setGain(0, {2, 8, 5});
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeScale, 0, 3, nullptr);
    EXPECT_EQ(ctl->getControlSurface(), surface);
    ctl->setPrecision(0.01);
    pointerAt(100.0, 350.0);
    ctl->move(false, false, false);
    ctl->finish();
    // 50 pixels at 0.01 give the factor 0.5. Element 0 moves from 0.2 to 0.35, the refused element
    // 1 stays at 0.8, and element 2 sits on the axis 0.5, where scaling changes nothing.
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 0.35, 1e-12);
    EXPECT_NEAR(param->getAutomationValue(1, -1)[0], 0.8, 1e-12);
    EXPECT_NEAR(param->getAutomationValue(2, -1)[0], 0.5, 1e-12);
}

TEST_F(UIParamControllerTest, UpdateFpsWhileASurfaceIsKnownChangesNothing)
{
    ASSERT_NE(addInitialised(panel, "test:surface", "surface", {{"update-fps", "15"}}), nullptr);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("control-surface"), CString("ui.panel.surface"), true)), "");
    ctl->updateUIParams();
    // The surface's own rate made the timer.
    CObject* timer = ctl->getUpdateTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getIntAttribute(CString("fps")), 15);
    // While the surface sets the rate, neither 0 nor 30 on the controller may stop, replace or
    // retune the running timer.
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("update-fps"), 0, true)), "");
    EXPECT_EQ(ctl->getUpdateTimer(), timer);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("update-fps"), 30, true)), "");
    EXPECT_EQ(timer->getIntAttribute(CString("fps")), 15);
}

TEST_F(UIParamControllerTest, DiscreteImmediateWritesAreRoundedAndTickWritesAreNot)
{
    CView* modeKnob = knobView("mode-knob");
    ASSERT_NE(modeKnob, nullptr);
    CUIParam* modeParam = handle(modeKnob, "ui-param", {{"bridge", "ui.mode"}});
    ASSERT_NE(modeParam, nullptr);
    CUIParamController* c = controller(modeKnob, "ctl", {});
    ASSERT_NE(c, nullptr);
    RecordListener& heard = listen(mode);
    modeBridge->setRealValue(0, 0, CSubDouble(0.0));
    drain();
    // The start value itself was heard as a change; it is dropped so that only the drag's writes
    // are counted.
    heard.heard.clear();
    // 0.45 of 0..3 is 1.35: rounded to 1 at once.
    preciseDrag(c, -45.0);
    c->finish();
    ASSERT_FALSE(heard.heard.empty());
    EXPECT_DOUBLE_EQ(heard.heard.back().values.at(0), 1.0);

    ASSERT_EQ(firstLine(c->setFPS(15)), "");
    heard.heard.clear();
    preciseDrag(c, -45.0);
    // With a rate set, the move only leaves a pending value, and nothing reaches the parameter
    // before the tick.
    EXPECT_TRUE(heard.heard.empty());
    ASSERT_EQ(firstLine(c->runEvent(CString("update-timer"))), "");
    ASSERT_FALSE(heard.heard.empty());
    // 1/3 + 0.45 of 0..3, handed over as it is.
    EXPECT_NEAR(heard.heard.back().values.at(0), 2.35, 1e-9);
    c->finish();
}

TEST_F(UIParamControllerTest, TheMinMaxLimitHoldsTheValueSoOtherGroupsGetTheLimitedDifference)
{
    struct Case {
        const char* limit;
        double otherGroup;
    } cases[] = {{"true", 2.0}, {"false", 6.0}};
    // Group 0 starts at 0.9 and the drag asks for 0.5 more. With the limit the value stops at 1.0,
    // the difference is 0.1 and group 1 goes from 1 to 2. Without it the full 0.5 is passed on and
    // group 1 reaches 6, although group 0 ends at 10 either way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        CUIParamController* limited = controller(knob, "limited", {{"is-param-min-max-enabled", c.limit},
                                                                   {"active-audio-groups", "ui.groups"}});
        ASSERT_NE(limited, nullptr);
        limited->isMultiGroupArmed = true;
        setGain(0, {9, 2, 3});
        setGain(1, {1, 5, 6});
        preciseDrag(limited, -50.0);
        limited->finish();
        EXPECT_NEAR(gainOf(0)[0], 10.0, 1e-9);
        EXPECT_NEAR(gainOf(1)[0], c.otherGroup, 1e-9);
        // Released inside the loop so that the next case can create a controller of the same name.
        limited->release();
    }
}

TEST_F(UIParamControllerTest, TheWheelOnADiscreteParameterMovesOneRealStep)
{
    CView* modeKnob = knobView("mode-knob");
    ASSERT_NE(modeKnob, nullptr);
    ASSERT_NE(handle(modeKnob, "ui-param", {{"bridge", "ui.mode"}}), nullptr);
    CUIParamController* c = controller(modeKnob, "ctl", {});
    ASSERT_NE(c, nullptr);
    modeBridge->setRealValue(0, 0, CSubDouble(1.0));
    drain();
    struct Case {
        double steps;
        const char* stored;
    } cases[] = {{3.0, "2"}, {0.02, "3"}, {0.01, "2"}, {-5.0, "1"}, {0.0, "0"}, {0.0, "0"}};
    // The cases build on each other, starting from 1. Only the direction counts, not the size: 3.0
    // and 0.02 each go up by one, while 0.01, -5.0 and 0.0 go down by one. The last case is
    // already at 0 and stays there.
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.steps);
        c->shift(c2.steps, 0, 1, false);
        EXPECT_EQ(stored(mode, 0).at(0), c2.stored);
    }
}

TEST_F(UIParamControllerTest, AWheelStepDuringAWrittenDragIsIgnoredAndBeforeItMovesTheStart)
{
    setGain(0, {5, 2, 3});
    // One wheel step is about 0.0316 of the range with the default settings.
    const double wheel = 0.2 * std::pow(0.025, 0.5);
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    // Nothing has been written by the drag yet, so the step moves the value and the drag's start
    // alike; the next move then goes on from 0.5316 rather than jumping back.
    ctl->shift(1.0, 0, 1, false);
    EXPECT_NEAR(ctl->getStartValues()[0], 0.5 + wheel, 1e-9);
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 0.5 + wheel, 1e-9);
    pointerAt(100.0, 290.0);
    ctl->move(false, false, false);
    const double dragged = 0.5 + wheel + 10.0 * defaultDragFactor();
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], dragged, 1e-9);
    // Now the drag has written, and the step is dropped: the value must stay where the last move
    // put it.
    ctl->shift(1.0, 0, 1, false);
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], dragged, 1e-9);
    ctl->finish();
    // The wheel outside a drag is applied, fine scaled by the shift factor, and clamped.
    ctl->shift(1.0, 0, 1, true);
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], dragged + wheel / (1.5 * std::pow(20.0 / 3.0, 0.5)), 1e-9);
    ctl->shift(100.0, 0, 1, false);
    EXPECT_DOUBLE_EQ(param->getAutomationValue(0, -1)[0], 1.0);
}

TEST_F(UIParamControllerTest, WheelStepsOnOneElementCombineIntoOneStep)
{
    setGain(0, {5, 5, 5});
    // The count is taken after setGain, so only the wheel's own steps are compared.
    const size_t steps = history().size();
    // Two calls on the same single element merge into one undo step, so turning the wheel does not
    // flood the history.
    ctl->shift(1.0, 0, 1, false);
    ctl->shift(1.0, 0, 1, false);
    EXPECT_EQ(history().size(), steps + 1);
    // Another element is another record; several elements name none and stand alone too.
    ctl->shift(1.0, 1, 1, false);
    EXPECT_EQ(history().size(), steps + 2);
    ctl->shift(1.0, 0, 3, false);
    EXPECT_EQ(history().size(), steps + 3);
    EXPECT_EQ(history().back(), "Gain change (Main)");
}

TEST_F(UIParamControllerTest, ArmedWithThreeGroupsTheOthersMoveByTheSameDifference)
{
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("active-audio-groups"), CString("ui.groups"), true)), "");
    // The group list alone changes nothing; the other groups join only while this flag is set.
    ctl->isMultiGroupArmed = true;
    setGain(0, {4, 2, 3});
    setGain(1, {1, 5, 6});
    setGain(2, {9.5, 8, 9});
    const size_t steps = history().size();
    // 10 pixels at 0.01 are 0.1 of the range, or 1.0 in real gain, for each listed group.
    preciseDrag(ctl, -10.0);
    ctl->finish();
    EXPECT_EQ(ctl->getMultiGroupIndexes().getCount(), 3);
    EXPECT_NEAR(gainOf(0)[0], 5.0, 1e-9);
    EXPECT_NEAR(gainOf(1)[0], 2.0, 1e-9);
    // Clamped by the bridge.
    EXPECT_NEAR(gainOf(2)[0], 10.0, 1e-9);
    // A drag over three groups is one step naming them all, unlike the reset below, which makes
    // one step per group.
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Gain change (Main, Aux, Side)");

    // A double-click reset: one request and one step per listed group.
    ctl->reset(0, 1);
    ASSERT_EQ(history().size(), steps + 4);
    const Strings resets = history();
    EXPECT_EQ(Strings(resets.end() - 3, resets.end()),
              (Strings{"Gain reset (Main)", "Gain reset (Aux)", "Gain reset (Side)"}));
    // Each group's own default.
    EXPECT_EQ(gainOf(0)[0], 1.0);
    EXPECT_EQ(gainOf(1)[0], 4.0);
    EXPECT_EQ(gainOf(2)[0], 7.0);

    // Cleared: the own group only, named alone.
    ctl->isMultiGroupArmed = false;
    drag(ctl, -10.0);
    ctl->finish();
    EXPECT_EQ(history().back(), "Gain change (Main)");
    // Aux keeps the 4.0 from its reset, which shows that the disarmed drag stayed in its own
    // group.
    EXPECT_EQ(gainOf(1)[0], 4.0);
    ctl->reset(0, 1);
    EXPECT_EQ(history().back(), "Gain reset (Main)");
}

TEST_F(UIParamControllerTest, TheGroupListKeepsItemsOfExactlyTwoPieces)
{
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("active-audio-groups"), CString("ui.groups"), true)), "");
    struct Case {
        const char* name;
        std::vector<const char*> items;
        std::vector<int> groups;
    } cases[] = {
        {"plain", {"Main;1", "Aux;2"}, {0, 1}},
        {"empty pieces dropped", {";;Main;;3;", "Aux;;2"}, {2, 1}},
        {"one or three pieces skipped", {"Main", "a;b;3", "Side;3"}, {2}},
        {"not a decimal integer", {"Main;x", "Aux;0x2", "Side;0"}, {-1, -1, -1}},
        {"wide group", {"Main;2147483647", "Aux;-2147483648"}, {2147483646, -1}},
    };
    // The second piece is a group number counted from 1, and the result is an index counted from
    // 0: "Aux;2" gives 1. Text that is not a decimal integer counts as 0 and gives -1. The lowest
    // int also ends at -1 instead of wrapping round when 1 is taken off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValueList::Strings values;
        for (const char* item : c.items)
            values.add(CString(item));
        ASSERT_EQ(firstLine(groups->setValues(values)), "");
        // Preparing while disarmed empties the list, so the indexes left by the previous case
        // cannot pass for this one's.
        ctl->isMultiGroupArmed = false;
        ctl->prepareMultiChange();
        EXPECT_EQ(ctl->getMultiGroupIndexes().getCount(), 0);
        ctl->isMultiGroupArmed = true;
        ctl->prepareMultiChange();
        std::vector<int> got;
        for (int i = 0; i < ctl->getMultiGroupIndexes().getCount(); ++i)
            got.push_back(ctl->getMultiGroupIndexes()[i]);
        EXPECT_EQ(got, c.groups);
    }
}

TEST_F(UIParamControllerTest, AFollowerOnTheMastersBridgeWritesIntoTheMastersStep)
{
    CView* linked = knobView("linked");
    ASSERT_NE(linked, nullptr);
    // The element attribute shifts this handle by one, so the follower's element 0 is gain element
    // 1.
    ASSERT_NE(handle(linked, "ui-param", {{"bridge", "ui.gain"}, {"element", "1"}}), nullptr);
    CUIParamController* follower = controller(linked, "ctl", {});
    ASSERT_NE(follower, nullptr);
    setGain(0, {5, 5, 3});
    const size_t steps = history().size();
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    // The master must already be dragging, since the follower writes into the step the master has
    // open.
    follower->startDrag(CUIParamController::ChangeModeShift, 0, 1, ctl);
    EXPECT_EQ(follower->getMasterController(), ctl);
    pointerAt(100.0, 280.0);
    ctl->move(false, false, false);
    follower->move(false, false, false);
    // A follower on the same bridge opens no step of its own; otherwise one gesture would need two
    // undos.
    EXPECT_FALSE(follower->getIsChangeOpen());
    // The follower finishes first, while the master's step is still open to take its last writes.
    follower->finish();
    ctl->finish();
    EXPECT_NEAR(gainOf(0)[0], 5.0 + 20.0 * defaultDragFactor() * 10.0, 1e-9);
    EXPECT_NEAR(gainOf(0)[1], 5.0 + 20.0 * defaultDragFactor() * 10.0, 1e-9);
    // Both elements changed, yet the history grew by one.
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Gain change (Main)");
}

TEST_F(UIParamControllerTest, AForcedMasterLeadsWithTheFollowersOwnSensitivity)
{
    CView* linked = knobView("linked");
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(handle(linked, "ui-param", {{"bridge", "ui.pan"}}), nullptr);
    CUIParamController* follower = controller(linked, "ctl", {{"forced-master-controller", "ui.panel.knob.ui-param-controller"},
                                                              {"sensitivity", "0.5"}});
    ASSERT_NE(follower, nullptr);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("sensitivity"), 2.0, true)), "");
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    // No master is passed here, so the one found is the object named by forced-master-controller.
    follower->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    EXPECT_EQ(follower->getMasterController(), ctl);
    EXPECT_DOUBLE_EQ(follower->getPrecision(), defaultDragFactor() * 0.5);
    follower->finish();
    // A master passed in gives its sensitivity.
    follower->startDrag(CUIParamController::ChangeModeShift, 0, 1, ctl);
    // The follower's precision doubles against the forced case: 1.0 matches the master's
    // sensitivity 2.0 times its own 0.5.
    EXPECT_DOUBLE_EQ(follower->getPrecision(), defaultDragFactor() * 1.0);
    follower->finish();
    ctl->finish();
}

TEST_F(UIParamControllerTest, ThrottledWritesWaitForTheTickInAscendingOrder)
{
    setGain(0, {5, 5, 5});
    // A rate above 0 creates the timer child, and from then on moves are collected instead of
    // written.
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("update-fps"), 15, true)), "");
    ASSERT_NE(ctl->getUpdateTimer(), nullptr);
    RecordListener& heard = listen(gain);
    // No pending values: nothing.
    ASSERT_EQ(firstLine(ctl->runEvent(CString("update-timer"))), "");
    EXPECT_TRUE(heard.heard.empty());
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeShift, 0, 3, nullptr);
    ctl->setPrecision(0.01);
    // Ten moves over three elements must not queue thirty writes: each element keeps only its
    // latest value, so three are pending.
    for (int i = 1; i <= 10; ++i) {
        pointerAt(100.0, 300.0 - i);
        ctl->move(false, false, false);
    }
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_EQ(ctl->getPendingValues().getCount(), 3);
    ASSERT_EQ(firstLine(ctl->runEvent(CString("update-timer"))), "");
    ASSERT_EQ(heard.heard.size(), 3u);
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(heard.heard[e].offset, e);
    // A tick empties the pending values, so the next tick would have nothing to write.
    EXPECT_TRUE(ctl->getPendingValues().isEmpty());
    pointerAt(100.0, 280.0);
    ctl->move(false, false, false);
    heard.heard.clear();
    // finish writes what no tick has fetched. 20 pixels at 0.01 bring 0.5 to 0.7, so the last
    // movement is not lost.
    ctl->finish();
    EXPECT_EQ(heard.heard.size(), 3u);
    EXPECT_NEAR(gainOf(0)[2], 7.0, 1e-9);
}

TEST_F(UIParamControllerTest, PendingValuesForTwoAndZeroWriteZeroFirst)
{
    ASSERT_EQ(firstLine(ctl->setFPS(15)), "");
    RecordListener& heard = listen(gain);
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeManual, 2, 1, nullptr);
    // Makes element 2 the first to have been pending, before 0 and 1 join it in the next gesture.
    ctl->setValueManually(0.9);
    ctl->finish();
    EXPECT_EQ(heard.heard.size(), 1u);
    heard.heard.clear();
    ctl->startDrag(CUIParamController::ChangeModeShift, 0, 3, nullptr);
    ctl->setPrecision(0.01);
    pointerAt(100.0, 290.0);
    ctl->move(false, false, false);
    ASSERT_EQ(ctl->getPendingValues().getCount(), 3);
    ASSERT_EQ(firstLine(ctl->onUpdateTimer()), "");
    // The writes go out by element number, not in the order in which elements first became
    // pending.
    ASSERT_EQ(heard.heard.size(), 3u);
    EXPECT_EQ(heard.heard[0].offset, 0);
    EXPECT_EQ(heard.heard[2].offset, 2);
    ctl->finish();
}

// Mended: turning the rate off writes what waits into the running step at once; the rest of the
// drag writes at once, and finish submits the one step.
TEST_F(UIParamControllerTest, TurningTheRateOffWritesThePendingValuesIntoTheOpenStep)
{
    setGain(0, {5, 2, 3});
    ASSERT_EQ(firstLine(ctl->setFPS(15)), "");
    const size_t steps = history().size();
    preciseDrag(ctl, -10.0);
    // The stored gain is still the old one, as the move waits for a tick that never comes.
    EXPECT_EQ(gainOf(0)[0], 5.0);
    ASSERT_EQ(firstLine(ctl->setFPS(0)), "");
    EXPECT_EQ(ctl->getUpdateTimer(), nullptr);
    EXPECT_TRUE(ctl->getPendingValues().isEmpty());
    EXPECT_NEAR(gainOf(0)[0], 6.0, 1e-9);
    EXPECT_TRUE(ctl->getIsChangeOpen());
    pointerAt(100.0, 280.0);
    // The drag still counts from its original start: 20 pixels give 0.7, not 0.1 on top of a new
    // beginning.
    ctl->move(false, false, false);
    EXPECT_NEAR(gainOf(0)[0], 7.0, 1e-9);
    ctl->finish();
    // The flushed value and the immediate one belong to the same step.
    ASSERT_EQ(history().size(), steps + 1);
    // A later timer and gesture make a step of their own.
    ASSERT_EQ(firstLine(ctl->setFPS(15)), "");
    drag(ctl, -10.0);
    ctl->finish();
    EXPECT_EQ(history().size(), steps + 2);
    EXPECT_EQ(ui->findObject(CString("ui.panel.knob.ui-param-controller.update-timer")) != nullptr, true);
}

// Mended: a timer child that fails its initialisation is released, writes stay immediate and the
// error is returned.
TEST_F(UIParamControllerTest, ATimerChildThatFailsIsReleasedAndWritesStayImmediate)
{
    // This tag names a timer made to fail, so setFPS has to undo a child it has already created.
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("timer-tag"), CString("test:failing-timer"), true)), "");
    EXPECT_EQ(firstLine(ctl->setFPS(15)), "Timer refused to start.");
    EXPECT_EQ(ctl->getUpdateTimer(), nullptr);
    EXPECT_EQ(ui->findObject(CString("ui.panel.knob.ui-param-controller.update-timer")), nullptr);
    setGain(0, {5, 2, 3});
    // With no timer left, the move is written at once; had the controller still believed in a
    // timer, the value would wait for a tick.
    drag(ctl, -10.0);
    EXPECT_GT(gainOf(0)[0], 5.0);
    ctl->finish();

    // A tag without a run-time template.
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("timer-tag"), CString("test:none"), true)), "");
    EXPECT_EQ(firstLine(ctl->setFPS(15)), "Run-time template 'test:none' does not exist.");
    EXPECT_EQ(ctl->getUpdateTimer(), nullptr);
}

// Mended: without the settings object the shared defaults give the factors.
TEST_F(UIParamControllerTest, WithoutGlobalSettingsTheSharedDefaultsHold)
{
    settings->release();
    // Cleared so that the released object is not used again through the fixture.
    settings = nullptr;
    // Empties the console first, so the check at the end finds only what the missing object
    // causes.
    console.take();
    setGain(0, {0, 2, 3});
    drag(ctl, -100.0);
    EXPECT_NEAR(ctl->getPrecision(), defaultDragFactor(), 1e-15);
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 100.0 * defaultDragFactor(), 1e-12);
    ctl->finish();
    ctl->shift(1.0, 0, 1, true);
    // The fine wheel step divides 0.0316 by 3.873, which is about 0.0082.
    const double wheel = 0.2 * std::pow(0.025, 0.5) / (1.5 * std::pow(20.0 / 3.0, 0.5));
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 100.0 * defaultDragFactor() + wheel, 1e-9);
    // The missing object is reported.
    EXPECT_FALSE(console.take().empty());
}

TEST_F(UIParamControllerTest, TheCountHandleGivesTheElementRange)
{
    CObject* counts = addInitialised(ui, "test:owner", "counts", {});
    // The wide limits keep the handle from clamping, so the controller itself has to deal with the
    // extreme counts.
    CUIParam* count = handle(counts, "count", {{"is-simple-attr", "true"}, {"simple-min-value", "-1e300"},
                                               {"simple-max-value", "1e300"}});
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("ui-param-count"), CString("ui.counts.count"), true)), "");
    struct Case {
        const char* value;
        int elements;
    } cases[] = {
        {"3.6", 4}, {"3.4", 3}, {"2.5", 3}, {"-2.5", 0}, {"0", 0}, {"65536", 65536}, {"1e9", 65536},
    };
    // The count is rounded, with 2.5 going to 3, and then kept between 0 and 65536. The upper
    // bound stops a stray 1e9 from making a gesture collect that many elements.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(firstLine(count->setAttribute(CString("shared-attribute-value"), CString(c.value), true)), "");
        ctl->updateUIParams();
        EXPECT_EQ(ctl->getUIElementCount(), c.elements);
    }
    // A count that is not a number (the engine's copy as outside data left it) gives 0 elements.
    CParamBridge* revBridge = bridge("rev", Rev);
    ASSERT_NE(revBridge, nullptr);
    CUIParam* wild = handle(counts, "wild", {{"bridge", "ui.rev"}});
    ASSERT_NE(wild, nullptr);
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        CAudioParamChangeData change;
        change.elementCount = 1;
        change.storageInfo = rev->getInfo()->storageInfo;
        change.values = &v;
        // Written to the parameter directly, past the bridge and its limits, because a value that
        // is not finite has to arrive in the handle.
        rev->setElements(change, nullptr, CAudioParamDist(nullptr, nullptr, true));
        drain();
        CUIParamController* counted = controller(knob, "counted", {{"ui-param-count", "ui.counts.wild"}});
        ASSERT_NE(counted, nullptr);
        counted->updateUIParams();
        // Confirms that the handle really holds NaN or infinity; otherwise a count of 0 could come
        // from an ordinary value.
        ASSERT_FALSE(std::isfinite(wild->getRealValue(0, -1)[0])) << v;
        // Infinity gives 0 and is not limited to 65536 as the large finite 1e9 is.
        EXPECT_EQ(counted->getUIElementCount(), 0) << v;
        counted->release();
    }
    // -1 covers 0..N-1 of the count.
    ASSERT_EQ(firstLine(count->setAttribute(CString("shared-attribute-value"), CString("3.6"), true)), "");
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeShift, -1, -1, nullptr);
    // 3.6 rounds to 4, and the first element -1 becomes 0.
    EXPECT_EQ(ctl->getStartValues().getCount(), 4);
    EXPECT_EQ(ctl->getFirstElement(), 0);
    ctl->finish();
}

TEST_F(UIParamControllerTest, EventsReadTheirParametersAndNonIntegersMeanAllElements)
{
    setGain(0, {2, 8, 5});
    struct Case {
        const char* element;
        const char* count;
        int first, elements;
    } cases[] = {
        {"1", "2", 1, 2}, {"x", "1", 0, 3}, {"0", "two", 0, 3}, {nullptr, nullptr, 0, 3}, {"#1", "1", 1, 1},
    };
    // If either the element or the count cannot be read, both are given up and the gesture covers
    // all three elements from 0. "#1" is still read as 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element != nullptr ? c.element : "none");
        CObject::CAttributeMap params;
        if (c.element != nullptr) {
            params[CString("element")] = CString(c.element);
            params[CString("element-count")] = CString(c.count);
        }
        ASSERT_EQ(firstLine(ctl->runEvent(CString("start-shift"), params)), "");
        EXPECT_EQ(ctl->getFirstElement(), c.first);
        EXPECT_EQ(ctl->getStartValues().getCount(), c.elements);
        EXPECT_EQ(ctl->getChangeMode(), CUIParamController::ChangeModeShift);
        ASSERT_EQ(firstLine(ctl->runEvent(CString("finish-shift"))), "");
        EXPECT_FALSE(ctl->getIsDragging());
    }
    // "scale" with an element that is not a number scales every element: -1 mirrors around the
    // middle.
    CObject::CAttributeMap params;
    // A one-step scale needs no start or finish. Around the axis 0.5 the factor -1 turns 0.2 into
    // 0.8 and leaves 0.5 alone.
    params[CString("scale")] = -1.0;
    params[CString("element")] = CString("none");
    params[CString("element-count")] = CString("1");
    ASSERT_EQ(firstLine(ctl->runEvent(CString("scale"), params)), "");
    EXPECT_NEAR(param->getAutomationValue(0, -1)[0], 0.8, 1e-12);
    EXPECT_NEAR(param->getAutomationValue(1, -1)[0], 0.2, 1e-12);
    EXPECT_NEAR(param->getAutomationValue(2, -1)[0], 0.5, 1e-12);
    EXPECT_EQ(history().back(), "Gain change (Main)");
}

TEST_F(UIParamControllerTest, ScaleIsNotClampedHereAndTheAxisAtZeroFollowsTheRealZero)
{
    setGain(0, {2, 8, 5});
    ctl->scale(3.0, 0, 2);
    // (0.2 - 0.5) · 3 + 0.5 = -0.4: the bridge clamps it, not the controller.
    EXPECT_DOUBLE_EQ(param->getAutomationValue(0, -1)[0], 0.0);
    EXPECT_DOUBLE_EQ(param->getAutomationValue(1, -1)[0], 1.0);
    CView* panKnob = knobView("pan-knob");
    ASSERT_NE(handle(panKnob, "ui-param", {{"bridge", "ui.pan"}}), nullptr);
    CUIParamController* zero = controller(panKnob, "ctl", {{"is-axis-zero", "true"}});
    ASSERT_NE(zero, nullptr);
    zero->updateUIParams();
    // Pan's real zero lies in the middle of its range, so its position in 0..1 is 0.5.
    EXPECT_DOUBLE_EQ(zero->calcAxis(false), 0.5);
    // Forced to the middle: of the values, from lowest 1 and highest 0.
    // Pan's one element reads 0.75 in its working sub-value.
    EXPECT_DOUBLE_EQ(zero->calcAxis(true), 0.75);
    // Without a handle, 0.5.
    CUIParamController* none = controller(knob, "none", {{"ui-param", ""}});
    ASSERT_NE(none, nullptr);
    EXPECT_DOUBLE_EQ(none->calcAxis(false), 0.5);
}

TEST_F(UIParamControllerTest, WithoutAHandleEveryOperationDoesNothingAndALookupIsRetried)
{
    CUIParamController* lost = controller(knob, "lost", {{"ui-param", "ui.nowhere"}});
    ASSERT_NE(lost, nullptr);
    console.take();
    const std::vector<std::string> before = stored(gain, 0);
    // With no parameter found, the start is refused outright, so no later call can work on a
    // half-open gesture.
    lost->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    EXPECT_FALSE(lost->getIsDragging());
    lost->shift(1.0, 0, 1, false);
    lost->reset(0, 1);
    lost->scale(2.0, -1, -1);
    lost->finish();
    EXPECT_EQ(stored(gain, 0), before);
    const Strings lines = console.take();
    ASSERT_FALSE(lines.empty());
    // Each operation looks again and reports again.
    EXPECT_EQ(lines.front(), "Name attribute 'ui-param' refers to a non-existent object 'ui.nowhere' ('ui.nowhere')");
    // Five operations but four reports: startDrag, shift, reset and scale look the handle up,
    // while finish has no gesture to end and does not.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.front()), 4);
    // Found once it exists.
    ASSERT_EQ(firstLine(lost->setAttribute(CString("ui-param"), CString("ui.panel.knob.ui-param"), true)), "");
    // The earlier failure is not remembered: once the attribute names an existing handle, the same
    // controller works.
    lost->shift(1.0, 0, 1, false);
    EXPECT_NE(stored(gain, 0), before);
    EXPECT_EQ(lost->getUIParam(), param);
    // The wrong class is reported as such.
    CUIParamController* wrong = controller(knob, "wrong", {{"ui-param", "ui.groups"}});
    ASSERT_NE(wrong, nullptr);
    console.take();
    wrong->shift(1.0, 0, 1, false);
    const Strings cast = console.take();
    ASSERT_FALSE(cast.empty());
    EXPECT_EQ(cast.front(), "Name attribute 'ui-param' refers to object 'ui.groups' ('ui.groups') of incompatible type.");
}

TEST_F(UIParamControllerTest, AClickWithoutMovementLeavesNoStep)
{
    const size_t steps = history().size();
    RecordListener& heard = listen(gain);
    pointerAt(100.0, 300.0);
    ctl->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    ctl->finish();
    // The undo step opens with the first write, not with the press, so a plain click leaves the
    // history alone.
    EXPECT_EQ(history().size(), steps);
    EXPECT_TRUE(heard.heard.empty());
    // A drag started over an unfinished one closes that one's step first.
    drag(ctl, -10.0);
    drag(ctl, -20.0);
    ctl->finish();
    EXPECT_EQ(history().size(), steps + 2);
    // Two gestures were started but finish was called once. A depth of 0 shows that the first
    // one's change was closed too and none stays open on the parameter.
    EXPECT_EQ(param->getChangeDepth(), 0);
}

TEST_F(UIParamControllerTest, ManualValuesGoToEveryDraggedElementUnroundedInOneStep)
{
    const size_t steps = history().size();
    ctl->setValueManually(0.3); // outside a gesture: nothing
    EXPECT_EQ(history().size(), steps);
    ctl->startDrag(CUIParamController::ChangeModeManual, 0, 2, nullptr);
    ctl->move(false, false, false); // not in manual mode
    // Both values go to elements 0 and 1; the later 0.75 wins and is stored as 7.5 of 10.
    ctl->setValueManually(0.25);
    ctl->setValueManually(0.75);
    ctl->finish();
    EXPECT_EQ(gainOf(0)[0], 7.5);
    EXPECT_EQ(gainOf(0)[1], 7.5);
    EXPECT_EQ(history().size(), steps + 1);
}

TEST_F(UIParamControllerTest, HandlerNamesAreTheViewsAndTheEightEventsAndTheRateAttribute)
{
    // The view's handlers are collected separately, so the test names just what the controller
    // adds and does not break when the view gains an event.
    CObjectHandlers view, own;
    CView::registerHandlers(view);
    CUIParamController::registerHandlers(own);
    Strings added;
    for (auto it = own.eventHandlers.begin(); it != own.eventHandlers.end(); ++it)
        if (view.eventHandlers.findNode(it.key()) == nullptr)
            added.push_back("event " + str(it.key()));
    for (auto it = own.attrHandlers.begin(); it != own.attrHandlers.end(); ++it)
        if (view.attrHandlers.findNode(it.key()) == nullptr)
            added.push_back("attribute " + str(it.key()));
    // The order matters here as well: it is the order in which the handler maps are walked, events
    // before attributes.
    EXPECT_EQ(added, (Strings{"event advance-scale", "event advance-shift", "event finish-scale", "event finish-shift",
                              "event scale", "event start-scale", "event start-shift", "event update-timer",
                              "attribute update-fps"}));
    // Every handler of the view stays.
    for (auto it = view.eventHandlers.begin(); it != view.eventHandlers.end(); ++it)
        EXPECT_NE(own.eventHandlers.findNode(it.key()), nullptr) << str(it.key());
    for (auto it = view.attrHandlers.begin(); it != view.attrHandlers.end(); ++it)
        EXPECT_NE(own.attrHandlers.findNode(it.key()), nullptr) << str(it.key());
}

TEST_F(UIParamControllerTest, AnErrorOfTheReadOutStopsTheScaleStartWithAPositionLine)
{
    CObject* holder = addInitialised(ui, "test:plain", "readout-holder", {});
    CObject* readout = addInitialised(holder, "test:owner", "readout", {});
    ASSERT_NE(readout, nullptr);
    // The read-out exists and has the right name, so the lookup succeeds and the failure comes
    // from setting its title.
    ASSERT_EQ(firstLine(ctl->setAttribute(CString("scale-readout"), CString("ui.readout-holder.readout"), true)), "");
    // A title handler that refuses.
    static CObjectHandlers refusing;
    refusing.regAttribute(CString("title"), [](CObject* o, CAttribute&) -> long {
        return createErrorCode(0, "Tests/UI/Controls/TestUIParamController", __LINE__, o->getFullName(),
                               "@test_title Title refused.");
    });
    // The readout keeps only a pointer to these handlers and outlives the test body, so they are
    // static.
    readout->setHandlers(&refusing);
    CObject::CAttributeMap params;
    const Strings lines = testsupport::errorLines(ctl->runEvent(CString("start-scale"), params));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Title refused."), std::string::npos);
    // The error has to leave the controller idle; a drag left running would take the next move
    // without its read-out.
    EXPECT_FALSE(ctl->getIsDragging());
    // The member's position, and the forwarder's.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Sources/UI/Controls/CUIParamController") != std::string::npos; }),
              2);
}

} // namespace
} // namespace lumo::gesturetest
