// dravel-host's script words for held keys on the pointer commands, run by an editor session on
// the gesture fixture's knobs: each command's keys reach the view with its event and are let go
// after it, Control turns a left press into a right one, and Shift makes a scripted drag and a
// wheel step finer by the editor's Shift factor.
#include "EditorSessionTest.h"
#include "bundle/GestureProbe.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class ScriptModifiers : public EditorSessionTest {
protected:
    ScriptModifiers() : EditorSessionTest(DRAVEL_TEST_GESTURE_BUNDLE) { }

    void SetUp() override
    {
        EditorSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        printed = std::tmpfile();
        ASSERT_NE(printed, nullptr);
        ASSERT_TRUE(openSession()) << session->error();
        frames();
        // Where the drive knob's top-left lies in the editor: ask the knob where the pointer is.
        run({"move 240 300"});
        const DravelGestureState at = probe();
        ASSERT_EQ(at.found, 1);
        knobX = 240.0 - at.localX;
        knobY = 300.0 - at.localY;
    }
    void TearDown() override
    {
        if (session != nullptr) {
            run({"move -10000 -10000"});
            session->close();
        }
        EditorSessionTest::TearDown();
    }

    // One block, then two editor frames, so that the engine's answers reach the editor.
    void frames()
    {
        std::vector<float> left(64, 0.5f), right(64, 0.5f), outLeft(64), outRight(64);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        ASSERT_TRUE(session->instance()->process(inputs, outputs, 64)) << session->instance()->error();
        session->advanceFrames(2);
    }

    // A point of the drive knob, from its top-left, as script words.
    std::string at(double x, double y) const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", knobX + x, knobY + y);
        return text;
    }

    DravelGestureState probe()
    {
        DravelGestureState state;
        if (auto proc = fixtureEntry<DravelGestureProbeProc>(DRAVEL_GESTURE_PROBE)) {
            EXPECT_TRUE(proc(session->instance()->editor(), "drive-knob", &state));
        }
        return state;
    }

    // Drive at 0 in the engine, and the editor told.
    void driveToZero()
    {
        ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue("Drive", 0.0,
                                                                                   UpdateSourceAutomation),
                  HostResults::Ok);
        frames();
        ASSERT_DOUBLE_EQ(probe().value[0], 0.0);
    }

    double knobX = 0.0, knobY = 0.0;
};

// The flags of DravelGestureState::inputFlags.
constexpr int Shift = 1, Ctrl = 2, Alt = 4;
enum { Press, Move, Release, Wheel };

TEST_F(ScriptModifiers, EachCommandsKeysReachTheViewWithItsEventAndNoFurther)
{
    const struct {
        std::string line;
        int slot;
        int flags;
    } steps[] = {
        {"press L " + at(30, 30) + " shift", Press, Shift},
        {"move " + at(30, 20) + " cmd alt", Move, Ctrl | Alt}, // Command is the editor's Ctrl
        {"release L " + at(30, 20) + " alt", Release, Alt},
        {"wheel 1 " + at(30, 30) + " shift cmd", Wheel, Shift | Ctrl},
        // Without words nothing is held, whatever the line before held.
        {"press L " + at(30, 30), Press, 0},
        {"move " + at(30, 25), Move, 0},
        {"release L " + at(30, 25), Release, 0},
        {"wheel -1 " + at(30, 30), Wheel, 0},
        {"press L " + at(30, 30) + " 2 alt shift", Press, Shift | Alt},
        {"release L " + at(30, 30), Release, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        run({step.line});
        const DravelGestureState state = probe();
        EXPECT_EQ(state.inputFlags[step.slot], step.flags);
        if (step.slot == Press) {
            EXPECT_EQ(state.pressButton, 'L');
        }
    }

    // Control held makes a left press the right button's, as the window renderer reads it.
    run({"press L " + at(30, 30) + " ctrl"});
    EXPECT_EQ(probe().pressButton, 'R');
    run({"release L " + at(30, 30) + " ctrl"});
    run({"press L " + at(30, 30)});
    EXPECT_EQ(probe().pressButton, 'L');
    run({"release L " + at(30, 30)});
}

TEST_F(ScriptModifiers, ShiftMakesAScriptedDragAndAWheelStepFiner)
{
    // The same 40-point drag up, without and with Shift; the second moves by the Shift factor
    // of the fixture's settings ("shift-key-precision" 0.5 on the curve 1.5 * (20/3)^x) times
    // the first, and so does a wheel step.
    const double shiftFactor = 1.0 / (1.5 * std::pow(20.0 / 3.0, 0.5));
    double moved[2] = {0.0, 0.0};
    for (int fine = 0; fine < 2; ++fine) {
        driveToZero();
        const std::string words = fine != 0 ? " shift" : "";
        run({"press L " + at(30, 30) + words, "move " + at(30, 10) + words, "move " + at(30, -10) + words,
             "release L " + at(30, -10) + words});
        frames();
        moved[fine] = probe().value[0];
    }
    ASSERT_GT(moved[0], 0.0);
    EXPECT_NEAR(moved[0], 40.0 * 0.05 * std::pow(0.02, 0.8), 1e-9);
    EXPECT_NEAR(moved[1], shiftFactor * moved[0], 1e-9);

    double stepped[2] = {0.0, 0.0};
    for (int fine = 0; fine < 2; ++fine) {
        driveToZero();
        run({"wheel -1 " + at(30, 30) + (fine != 0 ? " shift" : "")});
        frames();
        stepped[fine] = probe().value[0];
    }
    ASSERT_GT(stepped[0], 0.0);
    EXPECT_NEAR(stepped[1], shiftFactor * stepped[0], 1e-9);
}

} // namespace
} // namespace dravelhost::test
