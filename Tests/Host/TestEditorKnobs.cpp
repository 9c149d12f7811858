// The product editor's knobs driven by injected pointer input only, the amplifier in Type 2 where
// Drive acts: the drive knob's drag as one gesture on "Drive" (finer with Shift), the sound its
// value changes, a wheel step and a double-click reset, each checked through the engine's value
// as the host reads it and the host's recorded gesture calls.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"
#include "MainWindowBoxes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// The drive knob's centre in the main window, in units: half the group's width and 0.45 of its
// height.
constexpr double DriveX = mainwindow::DriveKnob.left + mainwindow::DriveKnob.width * 0.5;
constexpr double DriveY = mainwindow::DriveKnob.top + mainwindow::DriveKnob.height * 0.45;
// The drag factor per pixel at the shared default drag precision.
const double DragFactor = 0.05 * std::pow(0.02, 0.8);

class EditorKnobs : public ProductControlsTest {
protected:
    EditorKnobs() : ProductControlsTest("dravel-editor-knobs") { }

    // Drive feeds the saturation stage, so the knob takes input in Type 2 only: a click on the
    // amplifier-mode element switches to it.
    void SetUp() override
    {
        ProductControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        click(mainwindow::ModeItem);
        ASSERT_EQ(normalized("Mode"), 1.0);
    }

    static std::string at(double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        return text;
    }

    // A press on the drive knob, a drag of dy units (up negative) and the release, with the words
    // given on every line; the pointer then leaves.
    void dragDrive(double dy, const std::string& words = "")
    {
        run({"press L " + at(DriveX, DriveY) + words,
             "move " + at(DriveX, DriveY + dy) + words, "release L " + at(DriveX, DriveY + dy) + words, "frames 2",
             "move " + restPoint(), "frames 2"});
    }

    // Drive at the normalised value in the engine, and the editor told.
    void setDrive(double value)
    {
        ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue("Drive", value,
                                                                                   UpdateSourceAutomation),
                  HostResults::Ok);
        processBlock();
        session->advanceFrames(2);
        ASSERT_DOUBLE_EQ(normalized("Drive"), value);
    }

    // One block of a steady 220 Hz tone through the instance; its left output.
    std::vector<float> processBlock()
    {
        std::vector<float> left(512), right(512), outLeft(512), outRight(512);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / 48000.0));
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        EXPECT_TRUE(session->instance()->process(inputs, outputs, 512)) << session->instance()->error();
        return outLeft;
    }

    // Every recorded value write went to Drive.
    void expectOneDriveGesture()
    {
        EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(Drive)"});
        EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(Drive)"});
        const Lines values = log.linesStartingWith("Parameter.SetNormalizedValue");
        EXPECT_FALSE(values.empty());
        for (const std::string& line : values)
            EXPECT_EQ(line.rfind("Parameter.SetNormalizedValue(Drive, ", 0), 0u) << line;
    }
};

// A drag of 20 units up moves Drive by 20 times the controller's factor at the default drag
// precision (0.05 · 0.02^0.8 per pixel, at scale 1), with Shift by the editor's Shift factor of
// that; each is one Touch, values and one Release on Drive alone.
TEST_F(EditorKnobs, ADragOnTheDriveKnobIsOneGestureAtTheControllersFactor)
{
    ASSERT_EQ(scale, 1.0);
    ASSERT_NO_FATAL_FAILURE(setDrive(0.0));
    log.clear();
    dragDrive(-20);
    EXPECT_NEAR(normalized("Drive"), 20.0 * DragFactor, 1e-9);
    expectOneDriveGesture();
}

TEST_F(EditorKnobs, AShiftDragIsFiner)
{
    const double shiftFactor = 1.0 / (1.5 * std::pow(20.0 / 3.0, 0.5));
    ASSERT_NO_FATAL_FAILURE(setDrive(0.0));
    log.clear();
    dragDrive(-20, " shift");
    EXPECT_NEAR(normalized("Drive"), 20.0 * DragFactor * shiftFactor, 1e-9);
    expectOneDriveGesture();
}

// Drive acts in the saturation stage: with the amplifier in Type 2, the value the drag wrote
// sounds different from Drive at 0.
TEST_F(EditorKnobs, InType2TheDraggedDriveChangesTheSound)
{
    ASSERT_NO_FATAL_FAILURE(setDrive(0.0));
    dragDrive(-60);
    const double dragged = normalized("Drive");
    ASSERT_GT(dragged, 0.0);
    ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue("Mode", 1.0, UpdateSourceAutomation),
              HostResults::Ok);
    auto settled = [&] {
        for (int i = 0; i < 8; ++i)
            processBlock();
        return processBlock();
    };
    const std::vector<float> withDrag = settled();
    ASSERT_NO_FATAL_FAILURE(setDrive(0.0));
    const std::vector<float> atZero = settled();
    double difference = 0.0;
    for (size_t i = 0; i < atZero.size(); ++i)
        difference = std::max(difference, std::fabs(static_cast<double>(withDrag[i]) - atZero[i]));
    EXPECT_GT(difference, 1e-3);
}

// A wheel step up moves Drive in one gesture; one down brings it back.
TEST_F(EditorKnobs, AWheelStepMovesDrive)
{
    ASSERT_NO_FATAL_FAILURE(setDrive(0.5));
    log.clear();
    run({"move " + at(DriveX, DriveY), "frames 1", "wheel 1 " + at(DriveX, DriveY), "frames 2"});
    const double up = normalized("Drive");
    EXPECT_GT(up, 0.5);
    expectOneDriveGesture();
    run({"wheel -1 " + at(DriveX, DriveY), "frames 2", "move " + restPoint(), "frames 2"});
    EXPECT_NEAR(normalized("Drive"), 0.5, 1e-9);
}

// A double-click returns Drive to its default of 0 dB, (0 + 10) / 70 of the range.
TEST_F(EditorKnobs, ADoubleClickResetsDrive)
{
    ASSERT_NO_FATAL_FAILURE(setDrive(0.8));
    run({"move " + at(DriveX, DriveY), "frames 1", "press L " + at(DriveX, DriveY),
         "release L " + at(DriveX, DriveY), "press L " + at(DriveX, DriveY) + " 2",
         "release L " + at(DriveX, DriveY), "frames 2", "move " + restPoint(), "frames 2"});
    EXPECT_NEAR(normalized("Drive"), 10.0 / 70.0, 1e-6);
    const std::string text = EditorSessionTest::shown(session->instance()->parameters(), "Drive");
    EXPECT_EQ(text.rfind("0", 0), 0u) << text;
}

} // namespace
} // namespace dravelhost::test
