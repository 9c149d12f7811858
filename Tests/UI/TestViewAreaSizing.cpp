// View areas without arrangement: construction and destruction, the size formulas of every
// setter, the limits, scrolling, placement and the queueing rules.
#include "ViewAreaSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumo {
namespace {

using testsupport::AreaTree;
using testsupport::LogCapture;
using A = CViewArea;

// Sets a variable the parent's arrangement would define, so that a formula can be tested alone.
void define(CViewArea& area, int index, double value)
{
    // Writes straight to the system under the area's own variable id, so no arrangement pass has
    // to run first. The area must already have the variable, as getVariableId() answers NoVariable
    // for an index it lacks.
    area.getSystem()->assignPermanentValue(area.getVariableId(index), value);
}

// A null list counts as not queued, because a detached list reads as null until something is
// queued again. find() gives -1 for an absent area, so index 0 is already a hit.
bool queued(CExpressionSystem::CPendingList* list, const CViewArea& area)
{
    return list != nullptr && list->find(&area) >= 0;
}

TEST(ViewAreaSizing, ConstructionRegistersTheVariablesAndJoinsTheParent)
{
    AreaTree tree;
    CViewArea& root = tree.root();
    EXPECT_EQ(root.getPlacement(), A::PlacementFull);
    EXPECT_EQ(root.getRoot(), &root);
    EXPECT_EQ(root.getVariableCount(), 25);
    // The detached list belongs to the caller, hence the delete. Emptying it here means that
    // finding the root queued further down can only come from what follows.
    delete tree.system().detachRearrangeList();

    root.setVisibility(false);
    CViewArea& plain = tree.add("plain", "root");
    CViewArea& scroller = tree.add("scroller", "root", true);
    EXPECT_EQ(plain.getSystem(), &tree.system());
    EXPECT_EQ(plain.getRoot(), &root);
    EXPECT_EQ(plain.getPlacement(), A::PlacementNone);
    EXPECT_EQ(root.getChildAreaCount(), 2);
    EXPECT_EQ(root.getChildArea(1), &scroller);
    EXPECT_TRUE(queued(tree.system().getRearrangeList(), root));
    EXPECT_TRUE(queued(tree.system().getUpdateList(), plain));
    // A scrollable area has six variables more than a plain one, 25 + 6 = 31: offset, ratio and
    // scroller size for each axis.
    EXPECT_EQ(scroller.getVariableCount(), 31);
    EXPECT_EQ(plain.getValue(A::MaxSizeX), 999999.0f);
    EXPECT_EQ(plain.getValue(A::MaxSizeY), 999999.0f);
    EXPECT_EQ(plain.getValue(A::MinSizeX), 0.0f);
    // Reading a variable the area does not have is allowed and gives 0, so the id has to be
    // checked as well to tell a missing variable from one that holds 0.
    EXPECT_EQ(plain.getValue(A::VirtualRatioX), 0.0f); // no such variable
    EXPECT_EQ(plain.getVariableId(A::VirtualRatioX), CExpressionSystem::NoVariable);
    EXPECT_EQ(scroller.getValue(A::VirtualRatioX), 1.0f);
    EXPECT_EQ(scroller.getValue(A::VirtualRatioY), 1.0f);
    // The root never hides; its children copy its visibility and scroller flag once.
    EXPECT_TRUE(root.isCumulativelyVisible());
    plain.setPlacement(A::PlacementInline);
    // The bar gets its scroller placement before its child is added. The child copies the flag
    // only once, so the reverse order would leave it without the flag.
    CViewArea& bar = tree.add("bar", "scroller", A::PlacementScrollerV, 10, 10);
    CViewArea& underBar = tree.add("under-bar", "bar");
    EXPECT_TRUE(bar.isScroller());
    EXPECT_TRUE(underBar.isScroller());
    EXPECT_FALSE(plain.isScroller());
}

TEST(ViewAreaSizing, DestructionLeavesTheListsAndDropsItsReaders)
{
    AreaTree tree;
    CViewArea& a = tree.add("a", "root", A::PlacementLeft, 10, 10);
    CViewArea& b = tree.add("b", "root", A::PlacementLeft, 20, 10);
    tree.drain();
    // a is 10 wide and placed left before b, so b starts at x 10. This is the dependency that the
    // release below has to cut.
    EXPECT_EQ(b.getValue(A::PositionX), 10.0f);
    // The next three calls put a on the update, redraw and recompact lists, so its destruction has
    // an entry to remove from each of them.
    a.setSpreadLeft(1);
    tree.system().redrawObject(&a);
    tree.system().recompactObject(&a);
    // Without an empty list here, the root could still be queued from earlier work and the check
    // after the release would prove nothing.
    delete tree.system().detachRearrangeList();
    tree.release("a");
    // b's position read a's variables: it falls back to 0 until the parent arranges again.
    EXPECT_EQ(b.getValue(A::AvailableX), 0.0f);
    EXPECT_EQ(tree.root().getChildAreaCount(), 1);
    EXPECT_TRUE(queued(tree.system().getRearrangeList(), tree.root()));
    // The lists are dereferenced without a null check, which relies on a having been queued on
    // each of them above.
    for (auto list : { tree.system().getUpdateList(), tree.system().getRedrawList(),
             tree.system().getRecompactList() })
        EXPECT_EQ(list->find(&a), -1);
    // Arranging again gives b a new position without a: x goes from 10 to 0 while its size stays
    // 20 by 10.
    tree.drain();
    EXPECT_EQ(b.getValue(A::PositionX), 0.0f);
    EXPECT_TRUE(sameRect(b.getTotalRect(), CRectangle(0, 45, 20, 10)));
}

// One row of a size table: set() prepares the area and its parent, then the given variable is read
// and compared with the expected value.
struct SizeCase {
    const char* name;
    std::function<void(CViewArea& area, CViewArea& parent)> set;
    int variable;
    // Compared for exact equality as a float, so a fraction that binary cannot hold exactly needs
    // the f suffix, as 0.0001f has.
    float expected;
};

// The scrollable flag applies to the tested area only. The parent handed to set() is the tree's
// root, whose compact size and child count some formulas read.
void runSizeCases(const std::vector<SizeCase>& cases, bool scrollable = false)
{
    for (const SizeCase& c : cases) {
        // Each case gets a new tree, so limits, borders and defined variables cannot leak from one
        // row into the next.
        AreaTree tree;
        CViewArea& area = tree.add("area", "root", scrollable);
        c.set(area, tree.root());
        // Nothing calls drain() before this read, so a setter's formula has to give its result
        // without an arrangement pass.
        EXPECT_EQ(area.getValue(c.variable), c.expected) << c.name;
    }
}

TEST(ViewAreaSizing, SizeSettersFollowTheirFormulas)
{
    runSizeCases({
        { "manual above the maximum", [](A& a, A&) { a.setSizeXManual(1000000); }, A::SizeX, 999999 },
        { "manual negative", [](A& a, A&) { a.setSizeXManual(-20); }, A::SizeX, 0 },
        { "manual negative with a minimum",
            [](A& a, A&) {
                // The minimum replaces the floor of 0: -20 is raised to 5.
                a.setMinSizeXManual(5);
                a.setSizeXManual(-20);
            },
            A::SizeX, 5 },
        { "manual rounds halves up", [](A& a, A&) { a.setSizeXManual(10.5); }, A::SizeX, 11 },
        { "manual rounds down", [](A& a, A&) { a.setSizeYManual(10.49); }, A::SizeY, 10 },
        { "manual follows a later maximum",
            [](A& a, A&) {
                // The size is set before the maximum on purpose. The 40 has to be limited again
                // when the maximum becomes 30, so the limit cannot be applied just once inside the
                // size setter.
                a.setSizeXManual(40);
                a.setMaxSizeXManual(30);
            },
            A::SizeX, 30 },
        { "minimum above maximum gives the maximum",
            [](A& a, A&) {
                // The maximum is applied last: 40 is first raised to the minimum of 50, then cut
                // to 30.
                a.setMinSizeXManual(50);
                a.setMaxSizeXManual(30);
                a.setSizeXManual(40);
            },
            A::SizeX, 30 },
        { "percent above 1 counts as 1",
            [](A& a, A&) {
                // The factor is limited to 1 before it is multiplied, giving 200 * 1 = 200 rather
                // than 300.
                define(a, A::ReferenceSizeX, 200);
                a.setSizeXPercent(1.5);
            },
            A::SizeX, 200 },
        { "percent is not rounded",
            [](A& a, A&) {
                // 101 * 0.5 stays 50.5, whereas manual and balanced sizes are rounded to whole
                // numbers.
                define(a, A::ReferenceSizeX, 101);
                a.setSizeXPercent(0.5);
            },
            A::SizeX, 50.5f },
        { "percent less the outer borders",
            [](A& a, A&) {
                // The borders come off after scaling: 100 * 0.5 = 50, less 5 and 7, is 38. Scaling
                // what the borders leave would give 44.
                define(a, A::ReferenceSizeY, 100);
                a.setOuterBorderTop(5);
                a.setOuterBorderBottom(7);
                a.setSizeYPercent(0.5);
            },
            A::SizeY, 38 },
        { "percent below 0 counts as 0",
            [](A& a, A&) {
                define(a, A::ReferenceSizeX, 100);
                a.setSizeXPercent(-1);
            },
            A::SizeX, 0 },
        { "balanced shares the reference size",
            [](A& a, A& p) {
                // The divisor is the parent's ChildCount, so it is defined on p and not on the
                // area: 300 / 3 = 100.
                define(a, A::ReferenceSizeX, 300);
                define(p, A::ChildCount, 3);
                a.setSizeXBalanced();
            },
            A::SizeX, 100 },
        { "balanced rounds",
            [](A& a, A& p) {
                // 100 / 3 is 33.33 and is rounded to 33, so balanced children need not fill the
                // reference size exactly.
                define(a, A::ReferenceSizeX, 100);
                define(p, A::ChildCount, 3);
                a.setSizeXBalanced();
            },
            A::SizeX, 33 },
        { "balanced over no children takes the whole reference size",
            [](A& a, A&) {
                // ChildCount is left undefined here, so the formula must not divide by it. The
                // whole 300 is used, less the borders of 10 and 20, which gives 270.
                define(a, A::ReferenceSizeX, 300);
                a.setOuterBorderLeft(10);
                a.setOuterBorderRight(20);
                a.setSizeXBalanced();
            },
            A::SizeX, 270 },
        { "compact adds the inner borders",
            [](A& a, A&) {
                // Inner borders enlarge a compact size, where outer borders reduce a percent size:
                // 40 + 2 + 3 = 45.
                a.setCompactSizeX(40);
                a.setInnerBorderLeft(2);
                a.setInnerBorderRight(3);
                a.setSizeXCompact();
            },
            A::SizeX, 45 },
        { "full compact takes the parent's larger compact size",
            [](A& a, A& p) {
                // The larger of the two sizes wins: the parent's 80 against the reference size of
                // 60.
                p.setCompactSizeX(80);
                define(a, A::ReferenceSizeX, 60);
                a.setSizeXFullCompact();
            },
            A::SizeX, 80 },
        { "full compact takes the reference size less the borders",
            [](A& a, A& p) {
                // Here the reference side wins: 100 less the borders 4 and 5 is 91, which is more
                // than the parent's 80.
                p.setCompactSizeY(80);
                define(a, A::ReferenceSizeY, 100);
                a.setOuterBorderTop(4);
                a.setOuterBorderBottom(5);
                a.setSizeYFullCompact();
            },
            A::SizeY, 91 },
        { "minimum percent",
            [](A& a, A&) {
                // The minimum follows the same order as the percent size: 200 * 0.25 = 50, less
                // the border of 10, is 40.
                define(a, A::ReferenceSizeX, 200);
                a.setOuterBorderLeft(10);
                a.setMinSizeXPercent(0.25);
            },
            A::MinSizeX, 40 },
        { "minimum compact",
            [](A& a, A&) {
                a.setCompactSizeY(12);
                a.setInnerBorderTop(3);
                a.setMinSizeYCompact();
            },
            A::MinSizeY, 15 },
        { "minimum balanced",
            [](A& a, A& p) {
                define(a, A::ReferenceSizeX, 90);
                define(p, A::ChildCount, 2);
                a.setMinSizeXBalanced();
            },
            A::MinSizeX, 45 },
        { "minimum manual is never negative", [](A& a, A&) { a.setMinSizeXManual(-3); }, A::MinSizeX, 0 },
        { "maximum percent",
            [](A& a, A&) {
                define(a, A::ReferenceSizeY, 80);
                a.setMaxSizeYPercent(0.5);
            },
            A::MaxSizeY, 40 },
        { "maximum manual is never negative", [](A& a, A&) { a.setMaxSizeXManual(-3); }, A::MaxSizeX, 0 },
        { "compact size is never negative", [](A& a, A&) { a.setCompactSizeX(-5); }, A::CompactSizeX, 0 },
        { "borders may be negative", [](A& a, A&) { a.setOuterBorderRight(-7); }, A::OuterBorderRight, -7 },
        { "offsets need a scrollable area", [](A& a, A&) { a.setVirtualOffsetX(0.5); }, A::VirtualOffsetX, 0 },
    });
}

TEST(ViewAreaSizing, ScrollableAreasAddTheScrollerMarginAndLimitTheirRatios)
{
    runSizeCases(
        {
            { "compact adds the scroller margin",
                [](A& a, A&) {
                    // The scroller size counts on top of both inner borders: 40 + 2 + 3 + 10 = 55.
                    a.setCompactSizeX(40);
                    a.setInnerBorderLeft(2);
                    a.setInnerBorderRight(3);
                    a.setScrollerSizeX(10);
                    a.setSizeXCompact();
                },
                A::SizeX, 55 },
            { "minimum compact adds the scroller margin",
                [](A& a, A&) {
                    a.setCompactSizeY(40);
                    a.setScrollerSizeY(10);
                    a.setMinSizeYCompact();
                },
                A::MinSizeY, 50 },
            { "full compact adds the scroller margin",
                [](A& a, A&) {
                    // The margin is added to the reference size as well, so the result of 70 is
                    // larger than the 60 on offer.
                    define(a, A::ReferenceSizeX, 60);
                    a.setScrollerSizeX(10);
                    a.setSizeXFullCompact();
                },
                A::SizeX, 70 },
            { "minimum ratio above 1 stores 1",
                [](A& a, A&) {
                    // The minimum has to be in place before the ratio is set: 2 is stored as 1,
                    // and the ratio of 0.5 is then raised to it.
                    a.setVirtualMinRatioX(2);
                    a.setVirtualRatioX(0.5);
                },
                A::VirtualRatioX, 1 },
            { "minimum ratio below 0 stores 0.0001",
                [](A& a, A&) {
                    // The floor is a small positive number and not 0, so a ratio of 0 set after it
                    // ends at 0.0001 and never at zero.
                    a.setVirtualMinRatioY(-1);
                    a.setVirtualRatioY(0);
                },
                A::VirtualRatioY, 0.0001f },
            { "ratio above the minimum", [](A& a, A&) { a.setVirtualRatioX(0.25); }, A::VirtualRatioX, 0.25f },
            { "offsets are not limited", [](A& a, A&) { a.setVirtualOffsetY(-3); }, A::VirtualOffsetY, -3 },
        },
        true);

    AreaTree tree;
    CViewArea& plain = tree.add("plain", "root");
    // The minimum ratio is limited even on an area that cannot scroll, as it is kept although the
    // area has no ratio variable.
    plain.setVirtualMinRatioX(2);
    EXPECT_EQ(plain.getVirtualMinRatioX(), 1.0);
    // On a plain area these six setters must do nothing, because the variables they would write do
    // not exist.
    for (auto set : { &A::setScrollerSizeX, &A::setVirtualOffsetX, &A::setVirtualRatioX, &A::setScrollerSizeY,
             &A::setVirtualOffsetY, &A::setVirtualRatioY })
        (plain.*set)(0.5);
    // The loop relies on the six scroll variables having consecutive indexes, from VirtualOffsetX
    // to ScrollerSizeY.
    for (int v = A::VirtualOffsetX; v <= A::ScrollerSizeY; ++v)
        EXPECT_EQ(plain.getValue(v), 0.0f);
}

TEST(ViewAreaSizing, TheRootSizesWithoutAParent)
{
    AreaTree tree(100, 100);
    CViewArea& root = tree.root();
    // Its manual size also gives its clip rectangle, unclamped, before any update.
    root.setSizeXManual(2000000);
    // The variable obeys the default maximum of 999999, while the clip rectangle keeps the raw
    // 2000000. The height of 100 is still the one the tree was built with.
    EXPECT_EQ(root.getValue(A::SizeX), 999999.0f);
    EXPECT_EQ(root.getClipRect().width, 2000000.0);
    EXPECT_EQ(root.getClipRect().height, 100.0);

    root.setMinSizeXManual(7);
    // The root has no parent whose children could share a size, so a balanced size falls to the
    // minimum of 7.
    root.setSizeXBalanced();
    EXPECT_EQ(root.getValue(A::SizeX), 7.0f);

    // Full compact reads no parent: its compact size counts as 0.
    define(root, A::ReferenceSizeY, 60);
    root.setSizeYFullCompact();
    EXPECT_EQ(root.getValue(A::SizeY), 60.0f);

    // Balanced minimum: the expression goes, the value stays.
    root.setCompactSizeX(30);
    // A compact minimum is set first so that there is an expression to remove; its value at this
    // point is 30.
    root.setMinSizeXCompact();
    EXPECT_TRUE(tree.system().hasExpression(root.getVariableId(A::MinSizeX)));
    root.setMinSizeXBalanced();
    EXPECT_FALSE(tree.system().hasExpression(root.getVariableId(A::MinSizeX)));
    // A minimum still tied to the compact size would now become 50. Reading 30 shows that the
    // value was frozen when the expression went.
    root.setCompactSizeX(50);
    EXPECT_EQ(root.getValue(A::MinSizeX), 30.0f);

    // With the list empty, the null at the end shows that the refused placement and hiding queued
    // nothing.
    delete tree.system().detachRearrangeList();
    root.setPlacement(A::PlacementLeft);
    root.setVisibility(false);
    EXPECT_EQ(root.getPlacement(), A::PlacementFull);
    EXPECT_TRUE(root.isCumulativelyVisible());
    EXPECT_EQ(tree.system().getRearrangeList(), nullptr);
}

TEST(ViewAreaSizing, ASetCompactSizeIsPermanent)
{
    AreaTree tree(200, 200);
    CViewArea& panel = tree.add("panel", "root", A::PlacementLeft, 100, 100);
    // Setting the size switches off the automatic one for this axis only; the other axis goes on
    // following the children.
    panel.setCompactSizeX(40);
    EXPECT_FALSE(panel.hasAutomaticCompactSizeX());
    EXPECT_TRUE(panel.hasAutomaticCompactSizeY());
    // The child is 70 by 30 and so differs from the fixed 40. An automatic size in X would show up
    // as 70, while Y has to become 30.
    tree.add("child", "panel", A::PlacementLeft, 70, 30);
    tree.drain();
    EXPECT_EQ(panel.getValue(A::CompactSizeX), 40.0f);
    EXPECT_EQ(panel.getValue(A::CompactSizeY), 30.0f);
}

TEST(ViewAreaSizing, PlacementAlignmentAndFlowQueueAsTheyShould)
{
    AreaTree tree;
    CViewArea& parent = tree.add("parent", "root");
    CViewArea& child = tree.add("child", "parent");
    CExpressionSystem& system = tree.system();
    auto clear = [&] { delete system.detachRearrangeList(); };
    // The two flags tell apart settings that move the area within its parent, which queue the
    // parent, and inline settings for its own children, which queue the area itself.
    struct Case {
        const char* name;
        std::function<void()> act;
        bool parentQueued;
        bool childQueued;
    };
    // The cases share one tree and run in this order. The saturation case stores 127 for 300, and
    // the case after it is unchanged only because of that.
    const Case cases[] = {
        { "alignment unchanged", [&] { child.setAlignmentX(0); }, false, false },
        { "alignment changed", [&] { child.setAlignmentX(1); }, true, false },
        { "alignment saturates, still the end", [&] { child.setAlignmentY(300); }, true, false },
        { "alignment at the same saturated value", [&] { child.setAlignmentY(127); }, false, false },
        { "inline alignment unchanged still queues", [&] { child.setInlineAlignmentX(0); }, false, true },
        { "inline direction", [&] { child.setInlineChildsVertical(true); }, false, true },
        { "new row", [&] { child.setNewInlineRow(true); }, true, false },
        { "placement", [&] { child.setPlacement(A::PlacementTop); }, true, false },
        { "size setters queue nothing",
            [&] {
                child.setSizeXManual(30);
                child.setSizeYPercent(0.5);
                child.setMinSizeXManual(3);
            },
            false, false },
    };
    for (const Case& c : cases) {
        // Emptied before each action, or an entry left by an earlier case would be taken for this
        // one's.
        clear();
        c.act();
        EXPECT_EQ(queued(system.getRearrangeList(), parent), c.parentQueued) << c.name;
        EXPECT_EQ(queued(system.getRearrangeList(), child), c.childQueued) << c.name;
    }
    EXPECT_EQ(child.getAlignmentY(), 127);

    // Spread and the clipping rule queue an update, even when unchanged.
    delete system.detachUpdateList();
    child.setUnclipLevel(0);
    EXPECT_TRUE(queued(system.getUpdateList(), child));
    // The previous setter has just queued the child, so the list is emptied again to let the
    // second check stand on its own.
    delete system.detachUpdateList();
    child.setSpreadTop(0);
    EXPECT_TRUE(queued(system.getUpdateList(), child));
}

TEST(ViewAreaSizing, AScrollerPlacementNeedsAScrollableParent)
{
    AreaTree tree;
    tree.add("scrolling", "root", true);
    CViewArea& plain = tree.add("plain", "root");
    CViewArea& a = tree.add("a", "plain");
    CViewArea& b = tree.add("b", "scrolling");
    // Created just before the two placements, so the single captured line comes from a, and b's
    // valid placement is shown to log nothing.
    LogCapture log;
    a.setPlacement(A::PlacementScrollerV);
    b.setPlacement(A::PlacementScrollerH);
    EXPECT_EQ(log.lines,
        std::vector<std::string>{ "Invalid placement 11, parent view does not support scrolling" });
    // The refused placement falls back to inline, but the scroller flag is set all the same. The
    // flag belongs to the area and does not spread to its parent.
    EXPECT_EQ(a.getPlacement(), A::PlacementInline);
    EXPECT_TRUE(a.isScroller());
    EXPECT_EQ(b.getPlacement(), A::PlacementScrollerH);
    EXPECT_FALSE(plain.isScroller());
}

TEST(ViewAreaSizing, VisibilityReachesTheSubtree)
{
    AreaTree tree;
    CViewArea& parent = tree.add("parent", "root", A::PlacementLeft, 10, 10);
    CViewArea& shown = tree.add("shown", "parent", A::PlacementLeft, 10, 10);
    CViewArea& hidden = tree.add("hidden", "parent", A::PlacementLeft, 10, 10);
    CViewArea& deep = tree.add("deep", "shown");
    CExpressionSystem& system = tree.system();
    // Hidden on its own before the parent is, so that showing the parent later has to respect the
    // area's own setting.
    hidden.setVisibility(false);
    parent.setVisibility(false);
    EXPECT_FALSE(shown.isCumulativelyVisible());
    EXPECT_FALSE(deep.isCumulativelyVisible());

    // Hiding under a hidden parent changes nothing and queues nothing.
    delete system.detachRearrangeList();
    shown.setVisibility(false);
    EXPECT_EQ(system.getRearrangeList(), nullptr);
    // Restored while the parent is still hidden. It changes only the area's own setting, which
    // takes effect once the parent is shown.
    shown.setVisibility(true);

    parent.setVisibility(true);
    EXPECT_TRUE(parent.isCumulativelyVisible());
    EXPECT_TRUE(shown.isCumulativelyVisible());
    EXPECT_TRUE(deep.isCumulativelyVisible());
    EXPECT_FALSE(hidden.isCumulativelyVisible());
    // Showing an area queues its parent, which has to place it again, and the area itself, which
    // has to arrange its children.
    EXPECT_TRUE(queued(system.getRearrangeList(), tree.root()));
    EXPECT_TRUE(queued(system.getRearrangeList(), parent));
}

TEST(ViewAreaSizing, InnerBordersReadBack)
{
    AreaTree tree;
    CViewArea& a = tree.add("a", "root");
    // Four different values, so that two sides swapped in getInnerBorder() would be noticed. It
    // fills its arguments in the order left, top, right, bottom.
    a.setInnerBorderLeft(1);
    a.setInnerBorderTop(2);
    a.setInnerBorderRight(3);
    a.setInnerBorderBottom(4);
    double l, t, r, b;
    a.getInnerBorder(l, t, r, b);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(b, 4);
}

} // namespace
} // namespace lumo
