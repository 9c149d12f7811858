// The gesture controller and the group controllers in an editor on an instance the host made:
// knobs driven by input injected into the headless window, the host's touch, release and values,
// the engine's undo steps as the editor's client hears them, the update rate on the manual
// clock, and the controller's template as the product's description gives it. The tests run
// only through the main loop's pump() and the manual clock.
#include "HostFixture.h"
#include "InputInjector.h"
#include "NativeWindow.h"
#include "WindowSystem.h"
#include "bundle/GestureProbe.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Each test holds one instance with its editor open and works in the same order: injected input or
// a bundle entry changes something, frames() carries the engine's side to the editor, and probe()
// and the host's log are read afterwards. The instance, the log, the manual clock and the loop are
// shared by all the helpers, so a helper that moves the pointer or the clock changes what the next
// one sees.
class GestureBundle : public BundleTest {
protected:
    GestureBundle() : BundleTest(DRAVEL_TEST_GESTURE_BUNDLE) { }

    void SetUp() override
    {
        // The base sets up first, since makeInstance() and the log, clock and loop used below come
        // from it.
        BundleTest::SetUp();
        instance = makeInstance(2);
        ASSERT_TRUE(instance->openEditor()) << instance->error();
        // The same steps as frames(), so that the editor has settled before a test looks at it.
        // The log is cleared last, which keeps the touches and releases a test counts free of
        // lines from the opening.
        block();
        elapse(25);
        elapse(25);
        log.clear();
    }

    void TearDown() override
    {
        // The pointer leaves the editor's views first: the window system's record of the views
        // under it must not outlive the bundle that made them.
        input().moveTo(-10000.0, -10000.0);
        // The editor closes before its instance goes. The instance is dropped here because, left
        // to the fixture's destructor, it would still be alive while BundleTest::TearDown() runs.
        if (instance != nullptr)
            instance->closeEditor();
        instance.reset();
        BundleTest::TearDown();
    }

    // One stereo block on the test thread.
    void block()
    {
        // Both channels carry a constant 0.5 for 64 samples. A failed ASSERT here ends only this
        // method, and the caller runs on.
        std::vector<float> left(64, 0.5f), right(64, 0.5f), outLeft(64), outRight(64);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        ASSERT_TRUE(instance->process(inputs, outputs, 64)) << instance->error();
    }

    // Moves the manual clock and runs what became due, then the work it posted.
    void elapse(int milliseconds)
    {
        // The clock moves in one jump, and pumping stops at the first pass that finds nothing to
        // do. The limit of eight passes keeps work that posts itself again from holding the test
        // forever.
        clock.advanceMs(milliseconds);
        for (int pass = 0; pass < 8 && loop.pump() > 0; ++pass) {
        }
    }
    // Two editor frames, so that the engine's undo history reaches the editor's client.
    void frames()
    {
        // The audio block comes first, so that what the engine did in it is there when the two 25
        // ms steps run the editor's side.
        block();
        elapse(25);
        elapse(25);
    }

    // Returns a snapshot: a state read before a drag keeps its old values, which is how the tests
    // compare before and after. Read it again after each change.
    DravelGestureState probe(const char* knob)
    {
        DravelGestureState state;
        if (auto proc = fixtureEntry<DravelGestureProbeProc>(DRAVEL_GESTURE_PROBE)) {
            EXPECT_TRUE(proc(instance->editor(), knob, &state));
        }
        return state;
    }
    bool set(const char* path, const char* name, const char* value)
    {
        // False stands both for an entry the bundle lacks and for a call it turned down, so
        // callers wrap this and the three helpers below in ASSERT_TRUE.
        auto proc = fixtureEntry<DravelGestureSetProc>(DRAVEL_GESTURE_SET);
        return proc != nullptr && proc(instance->editor(), path, name, value);
    }
    bool arm(const char* knob, std::vector<const char*> items)
    {
        auto proc = fixtureEntry<DravelGestureArmProc>(DRAVEL_GESTURE_ARM);
        // The item pointers are passed on as they are, so the strings must live through the call;
        // the tests use literals. An empty list goes through as a count of 0.
        return proc != nullptr && proc(instance->editor(), knob, items.data(), static_cast<int>(items.size()));
    }
    bool event(const char* path, const char* name, const char* key = nullptr, const char* value = nullptr)
    {
        auto proc = fixtureEntry<DravelGestureEventProc>(DRAVEL_GESTURE_EVENT);
        return proc != nullptr && proc(instance->editor(), path, name, key, value);
    }
    bool undoTo(int position)
    {
        auto proc = fixtureEntry<DravelGestureUndoProc>(DRAVEL_GESTURE_UNDO);
        return proc != nullptr && proc(instance->editor(), position);
    }

    InputInjector& input()
    {
        // Made on the first call and kept until the process ends, so one injector serves every
        // test of this fixture. A button left pressed by one test would not be undone by making a
        // new fixture.
        static InputInjector injector(RecordingViewContainer::windowSystem());
        return injector;
    }

    // The screen point at (x, y) of the knob, found by asking where a probe point lies in it.
    NativePoint on(const char* knob, double x, double y)
    {
        const std::shared_ptr<NativeWindow> window = instance->view().window();
        // ASSERT cannot be used in a function that returns a value, hence the EXPECT with a
        // separate return.
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return NativePoint{0.0, 0.0};
        // The window's frame has y growing upwards, so its top edge is y plus height, and flipY
        // turns that into the injector's downward y. The probe point lies 240 points right of and
        // 300 below the window's top-left corner.
        const NativeRect frame = window->frame();
        const NativePoint inside{frame.x + 240.0,
                                 RecordingViewContainer::windowSystem().flipY(frame.y + frame.height) + 300.0};
        // The pointer really moves here, and the probe then reports its place in the knob's own
        // coordinates. With the point at (640, 500) and a local (40, 20), the knob starts at (600,
        // 480), so its (30, 30) is (630, 510). Call this before pressing: with a button held, the
        // move would be part of a drag.
        input().moveTo(inside.x, inside.y);
        const DravelGestureState at = probe(knob);
        EXPECT_EQ(at.found, 1) << knob;
        return NativePoint{inside.x - at.localX + x, inside.y - at.localY + y};
    }

    // Presses on the knob's middle, moves up by `up` points in `steps` moves, and releases.
    void dragUp(const char* knob, double up, int steps = 1, bool release = true)
    {
        // Up means a smaller y. With up 20 and two steps the moves end 10 and then 20 points above
        // the start. When release is false the button stays down, and the caller has to release
        // it.
        const NativePoint start = on(knob, 30.0, 30.0);
        input().moveTo(start.x, start.y);
        input().press(0);
        for (int i = 1; i <= steps; ++i)
            input().moveTo(start.x, start.y - up * i / steps);
        if (release)
            input().release(0);
    }

    double hostValue(const char* name)
    {
        // A normalized value lies in 0 to 1, so the -1 left by a failed call cannot pass for a
        // real one.
        double value = -1.0;
        EXPECT_EQ(instance->parameters()->GetParameterNormalizedValue(name, &value), HostResults::Ok);
        return value;
    }

    // The newest name is at index 5 and older ones come before it: back 2 reads index 3. The range
    // of back is 0 to 5.
    std::string lastUndo(const DravelGestureState& state, int back = 0) { return state.undoNames[5 - back]; }

    // These hold the lines since the last log.clear(), so comparing the whole list also checks
    // that nothing was touched or released twice.
    Lines touches() { return log.linesStartingWith("Parameter.Touch"); }
    Lines releases() { return log.linesStartingWith("Parameter.Release"); }

    std::unique_ptr<HostedInstance> instance;
};

TEST_F(GestureBundle, TheControllerTakesTheProductsTemplate)
{
    // Integers and flags are turned into doubles so that one table covers them; such small whole
    // numbers compare exactly.
    const DravelGestureState state = probe("drive-knob");
    ASSERT_EQ(state.found, 1);
    struct Row {
        const char* attribute;
        double got, want;
    } rows[] = {
        {"sensitivity", state.sensitivity, 1.0},
        {"is-vertical", double(state.isVertical), 1.0},
        {"is-axis-zero", double(state.isAxisZero), 0.0},
        {"is-param-min-max-enabled", double(state.isParamMinMaxEnabled), 0.0},
        {"use-first-element-reset (from the parent, else false)", double(state.useFirstElementReset), 0.0},
        {"update-fps", double(state.updateFPS), 0.0},
        {"click-through", double(state.isClickThrough), 1.0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.want) << row.attribute;
    EXPECT_STREQ(state.timerTag, "ui:update-timer");
    EXPECT_STREQ(state.emptyPaths, "forced-master-controller,control-surface,drag-modifier,ui-param-count,scale-readout");
}

TEST_F(GestureBundle, AShiftDragOfAbout457PixelsMovesZeroToOneAsOneGesture)
{
    // The value is set as automation, not by a gesture, and frames() brings it to the editor. The
    // log is cleared after that, so it holds the drag alone.
    ASSERT_EQ(instance->parameters()->UpdateParameterNormalizedValue("Drive", 0.0, UpdateSourceAutomation),
              HostResults::Ok);
    frames();
    ASSERT_DOUBLE_EQ(probe("drive-knob").value[0], 0.0);
    log.clear();
    const int before = probe("drive-knob").undoEntries;
    // 0.05 · 0.02^0.8 per point: 457 points give 0.9986, 458 the end.
    const NativePoint start = on("drive-knob", 30.0, 30.0);
    input().moveTo(start.x, start.y);
    input().press(0);
    // Four moves of 114.25 points each. The value read while the button is still down must match
    // the whole distance from the press.
    for (int i = 1; i <= 4; ++i)
        input().moveTo(start.x, start.y - 457.0 * i / 4);
    const DravelGestureState dragged = probe("drive-knob");
    EXPECT_EQ(dragged.dragging, 1);
    EXPECT_NEAR(dragged.value[0], 457.0 * 0.05 * std::pow(0.02, 0.8), 1e-9);
    // A point adds about 0.00219, so 458 points would give slightly more than 1 and the value has
    // to stop at exactly 1.0.
    input().moveTo(start.x, start.y - 458.0);
    input().release(0);
    frames();
    const DravelGestureState after = probe("drive-knob");
    EXPECT_EQ(after.dragging, 0);
    EXPECT_DOUBLE_EQ(after.value[0], 1.0);
    EXPECT_DOUBLE_EQ(hostValue("Drive"), 1.0);
    EXPECT_EQ(touches(), Lines{"Parameter.Touch(Drive)"});
    EXPECT_EQ(releases(), Lines{"Parameter.Release(Drive)"});
    // All five moves between press and release make a single undo step.
    EXPECT_EQ(after.undoEntries, before + 1);
    EXPECT_EQ(lastUndo(after), "Drive change (STEREO)");
}

TEST_F(GestureBundle, AClickWithoutMovementTouchesNothingAndLeavesNoStep)
{
    const int before = probe("drive-knob").undoEntries;
    const NativePoint middle = on("drive-knob", 30.0, 30.0);
    input().click(middle.x, middle.y);
    frames();
    EXPECT_TRUE(touches().empty());
    EXPECT_TRUE(releases().empty());
    EXPECT_EQ(probe("drive-knob").undoEntries, before);
    EXPECT_DOUBLE_EQ(probe("drive-knob").value[0], 0.5);
}

TEST_F(GestureBundle, ArmedWithThreeGroupsTheOthersMoveByTheDifferenceAndADoubleClickMakesThreeResets)
{
    // Groups 1 and 2 first move together, so that group 3 starts elsewhere.
    ASSERT_TRUE(arm("drive-knob", {"STEREO;1", "G-2;2"}));
    // Thirty points lift groups 1 and 2 from 0.5 to about 0.566 while group 3 stays at 0.5. The
    // next drag adds about 0.044 to each, giving 0.609, 0.609 and 0.544; had the value been copied
    // instead of the difference added, group 3 would end level with the others.
    dragUp("drive-knob", 30.0);
    frames();
    ASSERT_EQ(lastUndo(probe("drive-knob")), "Drive change (STEREO, G-2)");
    log.clear();
    ASSERT_TRUE(arm("drive-knob", {"STEREO;1", "G-2;2", "G-3;3"}));
    const DravelGestureState start = probe("drive-knob");
    dragUp("drive-knob", 20.0);
    frames();
    const DravelGestureState after = probe("drive-knob");
    const double moved = after.value[0] - start.value[0];
    EXPECT_NEAR(moved, 20.0 * 0.05 * std::pow(0.02, 0.8), 1e-9);
    EXPECT_NEAR(after.value[1] - start.value[1], moved, 1e-9);
    EXPECT_NEAR(after.value[2] - start.value[2], moved, 1e-9);
    EXPECT_EQ(after.undoEntries, start.undoEntries + 1);
    EXPECT_EQ(lastUndo(after), "Drive change (STEREO, G-2, G-3)");
    // The host parameter is group 0's only: one touch and one release.
    EXPECT_EQ(touches(), Lines{"Parameter.Touch(Drive)"});
    EXPECT_EQ(releases(), Lines{"Parameter.Release(Drive)"});

    const NativePoint middle = on("drive-knob", 30.0, 30.0);
    // The last argument is the click count, so the two calls make one double click.
    input().click(middle.x, middle.y, 0, 1);
    input().click(middle.x, middle.y, 0, 2);
    frames();
    const DravelGestureState reset = probe("drive-knob");
    // Unlike the drag, which is one step for the three groups, the reset leaves a step per group,
    // in the order they were armed.
    EXPECT_EQ(reset.undoEntries, after.undoEntries + 3);
    EXPECT_EQ(lastUndo(reset, 2), "Drive reset (STEREO)");
    EXPECT_EQ(lastUndo(reset, 1), "Drive reset (G-2)");
    EXPECT_EQ(lastUndo(reset, 0), "Drive reset (G-3)");
    for (double v : reset.value)
        EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST_F(GestureBundle, AWheelStepDuringAWrittenDragIsIgnored)
{
    // The button stays down, so the wheel turns in the middle of a drag that has already written a
    // value.
    dragUp("drive-knob", 10.0, 1, false);
    const double dragged = probe("drive-knob").value[0];
    EXPECT_GT(dragged, 0.5);
    input().wheel(1.0);
    EXPECT_DOUBLE_EQ(probe("drive-knob").value[0], dragged);
    input().release(0);
    frames();
    // After the drag the wheel steps.
    input().wheel(1.0);
    frames();
    EXPECT_NE(probe("drive-knob").value[0], dragged);
}

TEST_F(GestureBundle, AtFifteenTicksPerSecondTenMovesGiveOneChangePerElementAtTheTick)
{
    // With the template's 0 a move is written at once; at 15 per second the moves gather until a
    // tick.
    ASSERT_TRUE(set("ui.main-window.drive-knob.ui-param-controller", "update-fps", "15"));
    log.clear();
    const NativePoint start = on("drive-knob", 30.0, 30.0);
    input().moveTo(start.x, start.y);
    input().press(0);
    for (int i = 1; i <= 10; ++i)
        input().moveTo(start.x, start.y - i);
    // Ten moves, no write yet.
    EXPECT_EQ(probe("drive-knob").pendingCount, 1);
    EXPECT_TRUE(log.linesStartingWith("Parameter.SetNormalizedValue").empty());
    // The tick comes within one period of 66 ms.
    for (int ms = 0; ms < 67 && probe("drive-knob").pendingCount > 0; ++ms)
        elapse(1);
    // The loop above gives up after 67 ms of the manual clock, so a tick that never came shows
    // here.
    EXPECT_EQ(probe("drive-knob").pendingCount, 0);
    EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue").size(), 1u);
    EXPECT_NEAR(probe("drive-knob").value[0], 0.5 + 10.0 * 0.05 * std::pow(0.02, 0.8), 1e-9);
    // finish writes the last value.
    input().moveTo(start.x, start.y - 30.0);
    // The release writes without waiting for a tick: the clock does not move before the next
    // check. The distance counts from the press, so the value is 0.5 plus 30 points' worth, about
    // 0.566, not 10 and 30 added up.
    input().release(0);
    EXPECT_NEAR(probe("drive-knob").value[0], 0.5 + 30.0 * 0.05 * std::pow(0.02, 0.8), 1e-9);
    frames();
    EXPECT_EQ(touches(), Lines{"Parameter.Touch(Drive)"});
    EXPECT_EQ(releases(), Lines{"Parameter.Release(Drive)"});
    EXPECT_EQ(lastUndo(probe("drive-knob")), "Drive change (STEREO)");
}

TEST_F(GestureBundle, AFollowerOnItsMastersBridgeAddsItsWritesToTheMastersStep)
{
    // Only eq-lo is dragged; eq-mid has to follow by the same amount, about 0.044, with its own
    // touch and release at the host but no undo step of its own.
    const int before = probe("eq-lo").undoEntries;
    dragUp("eq-lo", 20.0, 2);
    frames();
    const double moved = 20.0 * 0.05 * std::pow(0.02, 0.8);
    EXPECT_NEAR(probe("eq-lo").value[0], 0.5 + moved, 1e-9);
    EXPECT_NEAR(probe("eq-mid").value[0], 0.5 + moved, 1e-9);
    const DravelGestureState after = probe("eq-lo");
    EXPECT_EQ(after.undoEntries, before + 1);
    EXPECT_EQ(lastUndo(after), "Pre EQ change (STEREO)");
    Lines t = touches();
    // Sorted because the order in which the two parameters are touched is not part of what is
    // checked.
    std::sort(t.begin(), t.end());
    EXPECT_EQ(t, (Lines{"Parameter.Touch(PrEQLo)", "Parameter.Touch(PrEQMid)"}));
    Lines r = releases();
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (Lines{"Parameter.Release(PrEQLo)", "Parameter.Release(PrEQMid)"}));
}

TEST_F(GestureBundle, GroupCopyAndResetNamesAndTheirUndo)
{
    dragUp("drive-knob", 40.0);
    frames();
    const double driveMain = probe("drive-knob").value[0];
    ASSERT_GT(driveMain, 0.5);
    struct Case {
        const char* controller;
        const char* event;
        const char* text;
        const char* step;
    } cases[] = {
        {"ui.drive-controller", "copy-group", "G-2;2", "Group STEREO to G-2 copy (Drive stage)"},
        {"ui.param-group-controller", "copy-group", "3", "Group STEREO to G-3 copy"},
        {"ui.drive-controller", "reset-group", nullptr, "Drive stage (STEREO) reset"},
        {"ui.param-group-controller", "reset-group", nullptr, "Group STEREO reset"},
    };
    // The cases build on each other and their order matters: the copies take group 1's raised
    // drive, about 0.587, to groups 2 and 3 before the resets bring group 1 back to 0.5. The
    // second case passes a bare number, and its step still names the group G-3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const int before = probe("drive-knob").undoEntries;
        ASSERT_TRUE(event(c.controller, c.event, c.text != nullptr ? "text" : nullptr, c.text));
        frames();
        const DravelGestureState after = probe("drive-knob");
        EXPECT_EQ(after.undoEntries, before + 1);
        EXPECT_EQ(lastUndo(after), c.step);
    }
    // The included controller's bridge took part: group 3 got the drive of group 1.
    const DravelGestureState end = probe("drive-knob");
    EXPECT_DOUBLE_EQ(end.value[1], driveMain);
    EXPECT_DOUBLE_EQ(end.value[2], driveMain);
    EXPECT_DOUBLE_EQ(end.value[0], 0.5);
}

TEST_F(GestureBundle, UndoingACopyRestoresTheTargetGroupInOneStep)
{
    // Only group 1 is moved, so group 2 differs from it and the copy has something to change and
    // the undo something to restore.
    dragUp("drive-knob", 40.0);
    ASSERT_TRUE(arm("drive-knob", {}));
    frames();
    const DravelGestureState before = probe("drive-knob");
    ASSERT_TRUE(event("ui.param-group-controller", "copy-group", "text", "G-2;2"));
    frames();
    const DravelGestureState copied = probe("drive-knob");
    EXPECT_DOUBLE_EQ(copied.value[1], copied.value[0]);
    ASSERT_EQ(copied.undoEntries, before.undoEntries + 1);
    // One position back must undo the whole copy, leaving the drag that came before it in place.
    ASSERT_TRUE(undoTo(copied.undoPosition - 1));
    frames();
    const DravelGestureState undone = probe("drive-knob");
    EXPECT_DOUBLE_EQ(undone.value[1], before.value[1]);
    EXPECT_DOUBLE_EQ(undone.value[0], before.value[0]);
    EXPECT_EQ(undone.undoPosition, copied.undoPosition - 1);
}

TEST_F(GestureBundle, ACopyBeyondTheGroupCountDoesNothing)
{
    const DravelGestureState before = probe("drive-knob");
    // Three numbers outside the group range, and a copy of group 1 onto itself. The event call
    // still succeeds for each; what must not change is the number of undo steps and the name of
    // the newest one.
    for (const char* text : {"Far;9", "Far;4096", "Far;0", "STEREO;1"}) {
        ASSERT_TRUE(event("ui.param-group-controller", "copy-group", "text", text));
        frames();
        const DravelGestureState after = probe("drive-knob");
        EXPECT_EQ(after.undoEntries, before.undoEntries) << text;
        EXPECT_STREQ(after.undoNames[5], before.undoNames[5]) << text;
    }
}

} // namespace
} // namespace dravelhost::test
