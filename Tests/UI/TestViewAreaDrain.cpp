// The drain of the pending lists and the reports: what is reported and when, hiding and
// showing, errors of the handlers, re-entrant drains, the debug line, and the guards for large
// trees and for a match target released before its matcher.
#include "ViewAreaSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumo {
namespace {

using testsupport::AreaTree;
using testsupport::errorLines;
using testsupport::LogCapture;
using A = CViewArea;
using Names = std::vector<std::string>;

// A tree whose root holds a left child "a" of 10 x 10, drained, its reports taken.
CViewArea& settledChild(AreaTree& tree)
{
    CViewArea& a = tree.add("a", "root", A::PlacementLeft, 10, 10);
    tree.drain();
    // Taking the reports empties the record, so the next reportedAreas() in a test shows only what
    // the test itself caused and not the first report of each new area.
    tree.takeReports();
    return a;
}

// An error chain from a handler, passed on by the drain: the message, the handler's position,
// then one position line of Sources/UI/CViewArea, without object name, per level it crossed.
void expectPassedOn(long err, const std::string& message, int levels)
{
    const std::vector<std::string> lines = errorLines(err);
    // The ASSERT leaves only this helper, not the calling test; it is there because lines[0] and
    // lines[1] are read next.
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 + levels));
    EXPECT_EQ(lines[0], message);
    EXPECT_EQ(lines[1], "Tests/UI/ViewAreaSupport( 1 )");
    const std::string prefix = "Sources/UI/CViewArea( ";
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The length is tested first, so that the later subtractions stay inside the line and at
        // least one digit stands between the prefix and " )". In "Sources/UI/CViewArea( 12 )" the
        // digits are "12". Their value is not compared, so moving code inside the source file does
        // not break the test.
        const bool shaped = line.size() > prefix.size() + 2 && line.compare(0, prefix.size(), prefix) == 0 &&
                            line.compare(line.size() - 2, 2, " )") == 0 &&
                            std::all_of(line.begin() + static_cast<long>(prefix.size()), line.end() - 2,
                                [](char c) { return c >= '0' && c <= '9'; });
        EXPECT_TRUE(shaped) << line;
    }
}

// The first drain reports everything, the second only what the wider spacer changed. The spacer
// goes from 0 to 10, so the panel moves from x 0 to x 10 and takes its inline child along, while
// the root and the right child keep their rectangles.
TEST(ViewAreaDrain, OnlyChangedRectanglesAreReportedParentsFirst)
{
    AreaTree tree(200, 100);
    tree.add("spacer", "root", A::PlacementLeft, 0, -1).setSizeYPercent(1);
    CViewArea& panel = tree.add("panel", "root", A::PlacementLeft, 50, 50);
    panel.setAlignmentY(-1);
    panel.setInlineAlignmentX(-1);
    panel.setInlineAlignmentY(-1);
    tree.add("inline", "panel", A::PlacementInline, 10, 10);
    tree.add("fixed", "root", A::PlacementRight, 20, 20);
    tree.drain();
    // The root and its four descendants. Reading the names also empties the record, which is why
    // the later calls see only newer reports.
    EXPECT_EQ(tree.reportedAreas().size(), 5u);

    // Moving the panel by 10 moves what reads its variables; the right child's variables change
    // too, but not its rectangles.
    tree.at("spacer").setSizeXManual(10);
    tree.drain();
    Names reported = tree.reportedAreas();
    // The inline child was queued before its panel, yet its clipping needs the panel's new
    // rectangles: the panel is updated first.
    const auto panelAt = std::find(reported.begin(), reported.end(), "panel");
    // A missing panel fails here too, since its iterator would be the end. This has to come before
    // the sort, which destroys the order of the reports.
    EXPECT_LT(panelAt, std::find(reported.begin(), reported.end(), "inline"));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (Names{ "inline", "panel", "spacer" }));
    EXPECT_TRUE(sameRect(tree.at("inline").getTotalRect(), CRectangle(10, 0, 10, 10)));
    EXPECT_TRUE(sameRect(tree.at("inline").getClipRect(), CRectangle(10, 0, 10, 10)));
    // Right-docked at 200 - 20 = 180 and centred vertically at (100 - 20) / 2 = 40, the same as
    // before the move.
    EXPECT_TRUE(sameRect(tree.at("fixed").getTotalRect(), CRectangle(180, 40, 20, 20)));

    // Nothing pending: nothing reported.
    tree.drain();
    EXPECT_TRUE(tree.reportedAreas().empty());
    testsupport::writeAreaSnapshot(tree, "ViewAreaDrain", "OnlyChangedRectanglesAreReportedParentsFirst");
}

// Three setters touch one area before a single drain. Each of them alone would lead to a report,
// but the drain reports an area once, with the result of all of them.
TEST(ViewAreaDrain, AnAreaQueuedTwiceIsReportedOnce)
{
    AreaTree tree;
    CViewArea& a = settledChild(tree);
    a.setSpreadLeft(1);
    a.setUnclipLevel(0);
    a.setSizeXManual(12);
    tree.drain();
    EXPECT_EQ(tree.reportedAreas(), Names{ "a" });
    testsupport::writeAreaSnapshot(tree, "ViewAreaDrain", "AnAreaQueuedTwiceIsReportedOnce");
}

TEST(ViewAreaDrain, AHiddenAreaReportsZerosAndReportsAgainWhenShown)
{
    AreaTree tree;
    CViewArea& a = settledChild(tree);
    // Detaching hands the list to the caller, who deletes it. Without this the entries of the
    // first drain would still be there and the check that the hidden area is absent would fail.
    delete tree.system().detachRedrawList();
    // Docked left in a window 100 high, so y is (100 - 10) / 2 = 45.
    const CRectangle shown(0, 45, 10, 10);

    a.setVisibility(false);
    tree.drain();
    std::vector<testsupport::Report> reports = tree.takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(sameRect(reports[0].total, CRectangle()));
    EXPECT_TRUE(sameRect(reports[0].clip, CRectangle()));
    // The getter for the clip rectangle still gives the old value while the area is hidden,
    // although the report carried zeros. Only the total rectangle tells that the area is hidden.
    EXPECT_TRUE(sameRect(a.getClipRect(), shown)); // kept
    EXPECT_TRUE(sameRect(a.getTotalRect(), CRectangle()));
    // Either no redraw list was made at all or it does not hold the area; find() gives a negative
    // index for an absent object.
    EXPECT_TRUE(tree.system().getRedrawList() == nullptr || tree.system().getRedrawList()->find(&a) < 0);

    a.setVisibility(true);
    tree.drain();
    reports = tree.takeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The rectangles are the ones from before hiding. The area must be reported all the same,
    // since its handler last heard zeros.
    EXPECT_TRUE(sameRect(reports[0].total, shown));
    EXPECT_TRUE(sameRect(reports[0].clip, shown));
    ASSERT_NE(tree.system().getRedrawList(), nullptr);
    EXPECT_GE(tree.system().getRedrawList()->find(&a), 0);
    testsupport::writeAreaSnapshot(tree, "ViewAreaDrain", "AHiddenAreaReportsZerosAndReportsAgainWhenShown");
}

TEST(ViewAreaDrain, TheSameUnclipLevelStillReportsOnce)
{
    AreaTree tree;
    CViewArea& a = settledChild(tree);
    // The call changes neither rectangle but still asks for a report. The second drain shows that
    // this request is used up by the first and does not repeat.
    a.setUnclipLevel(0);
    tree.drain();
    EXPECT_EQ(tree.reportedAreas(), Names{ "a" });
    tree.drain();
    EXPECT_TRUE(tree.reportedAreas().empty());
    testsupport::writeAreaSnapshot(tree, "ViewAreaDrain", "TheSameUnclipLevelStillReportsOnce");
}

// Work of three kinds is pending when a's report fails: b's own report behind it, a rearrangement
// of leaf queued during the report, and a measurement of b. The first is lost with its list, the
// other two stay queued for the next drain.
TEST(ViewAreaDrain, AFailedReportStopsTheDrainAndLeavesLaterWorkPending)
{
    AreaTree tree;
    CViewArea& a = tree.add("a", "root", A::PlacementLeft, 10, 10);
    CViewArea& b = tree.add("b", "root", A::PlacementLeft, 10, 10);
    CViewArea& leaf = tree.add("leaf", "root");
    tree.drain();
    tree.takeReports();
    CExpressionSystem& system = tree.system();

    tree.handler("a").failReports = true;
    // Queued from inside the failing report, so it lands in a fresh list that the stopped drain
    // never reaches.
    tree.handler("a").onReport = [&] { system.rearrangeObject(&leaf); };
    a.setSpreadLeft(1);
    b.setSpreadLeft(1);
    system.recompactObject(&b);
    expectPassedOn(tree.root().updateDelayedOperations(), "Report refused", 3);
    // The refused report is recorded too; b is missing because the drain stopped before it.
    EXPECT_EQ(tree.reportedAreas(), Names{ "a" });
    ASSERT_NE(system.getRearrangeList(), nullptr);
    EXPECT_EQ(system.getRearrangeList()->find(&leaf), 0);
    ASSERT_NE(system.getRecompactList(), nullptr);
    EXPECT_EQ(system.getRecompactList()->find(&b), 0);
    // Reports come before measurements in a drain, so the failure kept b from being measured even
    // though it was queued.
    EXPECT_EQ(tree.handler("b").measurements, 0);

    // The next drain does the rest; b, dropped with the failed list, waits for its next change.
    tree.handler("a").failReports = false;
    tree.handler("a").onReport = nullptr;
    tree.drain();
    EXPECT_EQ(tree.handler("b").measurements, 1);
    EXPECT_EQ(system.getRearrangeList(), nullptr);
    // The retry measures b but does not report it, since its entry went with the failed list. A
    // caller that needs the report has to change the area again.
    EXPECT_TRUE(tree.reportedAreas().empty());
    b.setSpreadTop(1);
    tree.drain();
    EXPECT_EQ(tree.reportedAreas(), Names{ "b" });
    // The spread to the left, set before the failure, is not lost: from (10, 45) with 10 x 10, one
    // pixel to the left and one to the top give (9, 44) with 11 x 11.
    EXPECT_TRUE(sameRect(b.getClipRect(), CRectangle(9, 44, 11, 11)));
    testsupport::writeAreaSnapshot(tree, "ViewAreaDrain", "AFailedReportStopsTheDrainAndLeavesLaterWorkPending");
}

TEST(ViewAreaDrain, AFailedMeasurementDropsTheRestOfItsList)
{
    AreaTree tree;
    tree.add("x", "root");
    tree.add("y", "root");
    tree.drain();
    tree.system().recompactObject(&tree.at("x"));
    tree.system().recompactObject(&tree.at("y"));
    tree.handler("y").failMeasurements = true;
    // The list is worked from its end: y first.
    expectPassedOn(tree.root().updateDelayedOperations(), "Measurement refused", 2);
    EXPECT_EQ(tree.handler("y").measurements, 1);
    EXPECT_EQ(tree.handler("x").measurements, 0);
    tree.handler("y").failMeasurements = false;
    tree.drain();
    // Neither count moves in the second drain: x was dropped unmeasured, and y is not tried again
    // after its failure.
    EXPECT_EQ(tree.handler("x").measurements, 0);
    EXPECT_EQ(tree.handler("y").measurements, 1);
}

// One drain has to go round several times: a's report changes b, and measuring gives the third
// area new compact sizes, which need arranging and another report. The expected order of the names
// follows these rounds.
TEST(ViewAreaDrain, WorkLeftByReportsAndMeasurementsIsDoneInTheSameDrain)
{
    AreaTree tree;
    CViewArea& a = tree.add("a", "root", A::PlacementLeft, 10, 10);
    CViewArea& b = tree.add("b", "root", A::PlacementLeft, 10, 10);
    CViewArea& measured = tree.add("measured", "root", A::PlacementLeft, -1, -1);
    measured.setSizeXCompact();
    measured.setSizeYCompact();
    tree.drain();
    tree.takeReports();

    // The flag limits the change of b to a's first report, so that the handler cannot keep feeding
    // the drain.
    bool once = true;
    tree.handler("a").onReport = [&] {
        if (once)
            b.setSpreadLeft(1);
        once = false;
    };
    tree.handler("measured").onMeasure = [&] {
        measured.setCompactSizeX(30);
        measured.setCompactSizeY(20);
    };
    a.setSpreadLeft(1);
    tree.system().recompactObject(&measured);
    tree.drain();
    EXPECT_EQ(tree.reportedAreas(), (Names{ "a", "b", "measured" }));
    // x is 20 after two children of 10, because a spread widens an area without pushing its
    // neighbours; y is (100 - 20) / 2 = 40.
    EXPECT_TRUE(sameRect(measured.getTotalRect(), CRectangle(20, 40, 30, 20)));
}

TEST(ViewAreaDrain, AHandlerMayDrainAgainOrReleaseAnAreaStillQueued)
{
    AreaTree tree;
    CViewArea& a = tree.add("a", "root", A::PlacementLeft, 10, 10);
    CViewArea& b = tree.add("b", "root", A::PlacementLeft, 10, 10);
    tree.add("c", "root", A::PlacementLeft, 10, 10);
    tree.drain();
    tree.takeReports();

    // A nested drain works the fresh lists only.
    tree.handler("a").onReport = [&] {
        tree.handler("a").onReport = nullptr;
        b.setSpreadLeft(1);
        // The inner call has to succeed and report b by itself. The outer drain then goes on with
        // its own list and must not report b a second time.
        EXPECT_EQ(tree.root().updateDelayedOperations(), 0);
    };
    a.setSpreadLeft(1);
    tree.drain();
    EXPECT_EQ(tree.reportedAreas(), (Names{ "a", "b" }));

    // c waits in the list being drained when a's report releases it.
    tree.handler("a").onReport = [&] {
        tree.handler("a").onReport = nullptr;
        tree.release("c");
    };
    a.setSpreadTop(1);
    // This queues c behind a, so that it is still waiting when a's report releases it.
    tree.at("c").setSpreadTop(1);
    tree.drain();
    EXPECT_EQ(tree.reportedAreas(), Names{ "a" });
    // Another drain after the release, to show that no list still refers to c.
    tree.drain();
    EXPECT_TRUE(sameRect(b.getTotalRect(), CRectangle(9, 45, 11, 10)));
}

TEST(ViewAreaDrain, TheDebugLineShowsBothRectanglesOrNo)
{
    AreaTree tree;
    CViewArea& a = tree.add("a", "root", A::PlacementLeft, 10, 10);
    CViewArea& wide = tree.add("wide", "root", A::PlacementLeft, 150, 10);
    // The debug switch and the name belong to the handler of each area, so the line can be turned
    // on for one area and off for another.
    tree.handler("a").setViewAreaDebug(true);
    tree.handler("a").setViewAreaName("root/a");
    tree.handler("wide").setViewAreaDebug(true);
    tree.handler("wide").setViewAreaName("root/wide");
    LogCapture log;
    tree.drain();
    // The clip part reads "no" when nothing is cut off. The wide area starts at 10 and is 150
    // long, but the window ends at 100, which leaves a clip width of 90.
    EXPECT_EQ(log.lines, (Names{ "handleViewAreaUpdate \"root/a\" Total=(0.00 45.00; 10.00 x 10.00) Clip=no",
                             "handleViewAreaUpdate \"root/wide\" Total=(10.00 45.00; 150.00 x 10.00) "
                             "Clip=(10.00 45.00; 90.00 x 10.00)" }));
    log.lines.clear();
    tree.handler("a").setViewAreaDebug(false);
    a.setSpreadLeft(1);
    wide.setSpreadLeft(1);
    tree.drain();
    EXPECT_EQ(log.lines.size(), 1u);
}

// Both shapes have more than 255 members and put the largest one at index 250, far from the start,
// so a search that ends early gives a wrong compact size. In the row the thickness is 17 and the
// length 300 * 2 = 600; with rows the width is 40 and the height 300 * 1.
TEST(ViewAreaDrain, LongRowsAndManyRowsFindTheirLargest)
{
    struct Case {
        const char* name;
        bool rows;
    };
    for (const Case& c : { Case{ "300 children in one row", false }, Case{ "300 rows", true } }) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        AreaTree tree(2000, 2000);
        tree.root().setInlineAlignmentX(-1);
        tree.root().setInlineAlignmentY(-1);
        for (int i = 0; i < 300; ++i) {
            const bool largest = i == 250;
            CViewArea& child = tree.add("c" + std::to_string(i), "root", A::PlacementInline,
                c.rows ? (largest ? 40 : 3) : 2, c.rows ? 1 : (largest ? 17 : 5));
            // With rows, even the first child asks for a new row. That must not open an empty row
            // before it: the count below is 300, not 301.
            child.setNewInlineRow(c.rows);
        }
        tree.drain();
        // The text after << is evaluated only when the check fails, that is when there is a line,
        // so front() is not called on an empty list.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        const CViewArea& root = tree.root();
        EXPECT_EQ(root.getInlineRowCount(), c.rows ? 300 : 1);
        if (c.rows) {
            EXPECT_EQ(root.getValue(A::CompactSizeX), 40.0f);
            EXPECT_EQ(root.getValue(A::CompactSizeY), 300.0f);
            EXPECT_TRUE(sameRect(tree.at("c299").getTotalRect(), CRectangle(0, 299, 3, 1)));
        } else {
            EXPECT_EQ(root.getValue(A::CompactSizeX), 600.0f);
            EXPECT_EQ(root.getValue(A::CompactSizeY), 17.0f);
            // Centred in the row's thickness: (17 - 5) / 2.
            EXPECT_TRUE(sameRect(tree.at("c299").getTotalRect(), CRectangle(598, 6, 2, 5)));
        }
    }
}

// A row holds up to 255 inline children; when the first one widens, every later one follows it,
// the last as well as those beyond the first checkpoint, and none overlaps its neighbour.
TEST(ViewAreaDrain, AWideningFirstChildMovesEveryChildOfALongRow)
{
    LogCapture log;
    AreaTree tree(2000, 100);
    tree.root().setInlineAlignmentX(-1);
    tree.root().setInlineAlignmentY(-1);
    constexpr int Count = 255;
    for (int i = 0; i < Count; ++i)
        tree.add("c" + std::to_string(i), "root", A::PlacementInline, 5, 3);
    tree.drain();
    // The starting point, 254 * 5 = 1270. If this is wrong already, the moves below say nothing,
    // hence the ASSERT.
    ASSERT_TRUE(sameRect(tree.at("c254").getTotalRect(), CRectangle(1270, 0, 5, 3)))
        << tree.at("c254").getTotalRect();
    // Wider than the original 5, then narrower, then much wider, so that the followers move both
    // ways. With 9 the second child starts at 9 and the last at 9 + 5 * 253 = 1274. The longest
    // row, 30 + 5 * 254 = 1300, still fits into 2000.
    for (double first : {9.0, 2.0, 30.0}) {
        SCOPED_TRACE(first);
        tree.at("c0").setSizeXManual(first);
        tree.drain();
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        for (int i = 1; i < Count; ++i) {
            const CRectangle r = tree.at("c" + std::to_string(i)).getTotalRect();
            // The ASSERT stops at the first misplaced child; the ones after it would mostly repeat
            // the same error.
            ASSERT_TRUE(sameRect(r, CRectangle(first + 5.0 * (i - 1), 0, 5, 3))) << "c" << i << " " << r;
        }
        EXPECT_EQ(tree.root().getValue(A::CompactSizeX), static_cast<float>(first + 5 * (Count - 1)));
    }
}

// Children docked to the top stack up: the compact width is the largest of them, 77, and the
// compact height their sum, 300 * 1. The sum may exceed the panel's own height of 100, as the
// compact size measures the content and not the area.
TEST(ViewAreaDrain, ManyDockedChildrenEnterTheCompactSize)
{
    LogCapture log;
    AreaTree tree(100, 100);
    CViewArea& panel = tree.add("panel", "root", A::PlacementOverlay, 100, 100);
    for (int i = 0; i < 300; ++i)
        tree.add("t" + std::to_string(i), "panel", A::PlacementTop, i == 123 ? 77 : 10, 1);
    tree.drain();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(panel.getValue(A::CompactSizeX), 77.0f);
    EXPECT_EQ(panel.getValue(A::CompactSizeY), 300.0f);
}

TEST(ViewAreaDrain, AMatcherOutlivesItsTarget)
{
    AreaTree tree;
    tree.add("target", "root", A::PlacementLeft, 30, 40).setAlignmentY(-1);
    CViewArea& matcher = tree.add("matcher", "root");
    matcher.setMatchTarget(&tree.at("target"));
    matcher.setPlacement(A::PlacementMatch);
    tree.drain();
    EXPECT_TRUE(sameRect(matcher.getTotalRect(), CRectangle(0, 0, 30, 40)));

    tree.release("target");
    // The link is cut by the release itself, before any drain, so the matcher never holds a
    // pointer to a deleted area.
    EXPECT_EQ(matcher.getMatchTarget(), nullptr);
    tree.drain();
    // Without a target the matcher shrinks to nothing, while its available width goes back to the
    // root's 100.
    EXPECT_TRUE(sameRect(matcher.getTotalRect(), CRectangle(0, 0, 0, 0)));
    EXPECT_EQ(matcher.getValue(A::AvailableSizeX), 100.0f);
    // Arranging again, or a new target, works without the old one.
    matcher.setPlacement(A::PlacementMatch);
    tree.drain();
    tree.add("next", "root", A::PlacementRight, 20, 20);
    matcher.setMatchTarget(&tree.at("next"));
    matcher.setPlacement(A::PlacementMatch);
    tree.drain();
    // The new target is docked right: x is 100 - 20 = 80 and y is (100 - 20) / 2 = 40.
    EXPECT_TRUE(sameRect(matcher.getTotalRect(), CRectangle(80, 40, 20, 20)));
    testsupport::writeAreaSnapshot(tree, "ViewAreaDrain", "AMatcherOutlivesItsTarget");
    // And a matcher that goes first leaves nothing behind in its target.
    tree.release("matcher");
    // The reverse order of the case above: the target is released after its matcher and must not
    // try to reach it.
    tree.release("next");
    tree.drain();
}

TEST(ViewAreaDrain, AMatchTargetOfAnotherWindowIsRefused)
{
    AreaTree one;
    AreaTree other;
    CViewArea& matcher = one.add("matcher", "root");
    // Set up after both trees, so that it holds only the line about the refusal.
    LogCapture log;
    matcher.setMatchTarget(&other.root());
    // A refused target is not stored; the matcher stays as it was, without one.
    EXPECT_EQ(matcher.getMatchTarget(), nullptr);
    EXPECT_EQ(log.lines, Names{ "Match target belongs to another window" });
}

} // namespace
} // namespace lumo
