// The product editor's drive knob with the channels split into two groups ("grouping" putting L
// in group 1 and R in group 2), driven by injected pointer input only: an Alt-press shows the
// multi-change overlay with one item per group, and the Alt drag moves Drive in both groups by
// the same amount as one undo step; without Alt only the selected group moves.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"
#include "bundle/GroupProbe.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr double KnobGroupsDriveX = mainwindow::DriveKnob.left + mainwindow::DriveKnob.width * 0.5;
constexpr double KnobGroupsDriveY = mainwindow::DriveKnob.top + mainwindow::DriveKnob.height * 0.45;
const char* const KnobGroupsKnob = "ui.main-window.knob-panel.drive.knob-base";

class EditorKnobGroups : public ProbedPopupTest {
protected:
    EditorKnobGroups() : ProbedPopupTest("dravel-knob-groups") { }

    static std::string point(double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        return text;
    }

    // Drive's normalised value in the channel group (0-based), as the editor's bridge holds it.
    double drive(int group)
    {
        auto value = fixtureEntry<DravelGroupValueProc>(DRAVEL_GROUP_VALUE);
        double held = -1.0;
        EXPECT_TRUE(value != nullptr && value(session->instance()->editor(), "ui.drive-bridge", group, 0, &held))
            << "group " << group;
        return held;
    }

    // L in group 1 and R in group 2, written as the routing page writes "grouping": through the
    // UI param of the knob's own group list.
    void splitChannels()
    {
        auto set = fixtureEntry<DravelGroupSetElementProc>(DRAVEL_GROUP_SET_ELEMENT);
        ASSERT_NE(set, nullptr);
        const std::string grouping = std::string(KnobGroupsKnob) + ".active-audio-groups.ui-param-grouping";
        ASSERT_TRUE(set(session->instance()->editor(), grouping.c_str(), 1, 1.0));
        // The engine makes the second group's chain at a block boundary.
        std::vector<float> silence(512, 0.0f), outLeft(512), outRight(512);
        float* inputs[] = {silence.data(), silence.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int i = 0; i < 4; ++i) {
            session->advanceFrames(2);
            ASSERT_TRUE(session->instance()->process(inputs, outputs, 512)) << session->instance()->error();
        }
        session->advanceFrames(4);
    }

    int undoEntries()
    {
        auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        DravelProductParamState state;
        EXPECT_TRUE(param != nullptr &&
                    param(session->instance()->editor(), (std::string(KnobGroupsKnob) + ".ui-param").c_str(), &state));
        return state.undoEntries;
    }

};

TEST_F(EditorKnobGroups, AnAltDragMovesDriveInBothGroupsByTheSameAmount)
{
    // Drive takes input in Type 2, where it acts.
    click(mainwindow::ModeItem);
    ASSERT_NO_FATAL_FAILURE(splitChannels());
    const double before0 = drive(0), before1 = drive(1);
    ASSERT_GE(before0, 0.0);
    ASSERT_GE(before1, 0.0);
    const int undoBefore = undoEntries();

    // The Alt-press shows the overlay with one item per group, each naming its group and showing
    // Drive there.
    const std::string overlay = std::string(KnobGroupsKnob) + ".knob-multichange";
    const std::string at = point(KnobGroupsDriveX, KnobGroupsDriveY);
    run({"move " + at, "frames 1", "press L " + at + " alt", "frames 2"});
    EXPECT_EQ(std::atof(attr(overlay, "opacity").c_str()), 1.0);
    const std::string first = attr(overlay + ".items.item", "group-name");
    const std::string second = attr(overlay + ".items.item#1", "group-name");
    EXPECT_NE(first, "<missing>");
    EXPECT_NE(second, "<missing>");
    EXPECT_NE(first, second);
    EXPECT_EQ(attr(overlay + ".items.item#2", "group-name"), "<missing>");
    EXPECT_EQ(attr(overlay + ".items.item", "value"), attr(overlay + ".items.item#1", "value"));

    // The drag moves both groups by the same amount; the overlay follows and goes at release.
    const std::string shownAtPress = attr(overlay + ".items.item", "value");
    const std::string up = point(KnobGroupsDriveX, KnobGroupsDriveY - 30);
    run({"move " + up + " alt", "frames 2"});
    EXPECT_EQ(attr(overlay + ".items.item", "value"), attr(overlay + ".items.item#1", "value"));
    EXPECT_NE(attr(overlay + ".items.item", "value"), shownAtPress);
    ASSERT_TRUE(picture().writePng(testsupport::snapshotPath("KnobGroups", "alt-drag-overlay.png")));
    run({"release L " + up + " alt", "frames 2", "move " + restPoint(), "frames 4"});
    const double moved0 = drive(0) - before0, moved1 = drive(1) - before1;
    EXPECT_GT(moved0, 0.01);
    EXPECT_NEAR(moved1, moved0, 1e-9);
    EXPECT_EQ(std::atof(attr(overlay, "opacity").c_str()), 0.0);
    EXPECT_EQ(undoEntries(), undoBefore + 1) << "one gesture, one undo step";

    // Without Alt the drag moves the selected group (the first) alone.
    const double again0 = drive(0), again1 = drive(1);
    run({"move " + at, "frames 1", "press L " + at, "move " + up, "release L " + up, "frames 2", "move " + restPoint(),
         "frames 4"});
    EXPECT_GT(drive(0) - again0, 0.01);
    EXPECT_EQ(drive(1), again1);
}

} // namespace
} // namespace dravelhost::test
