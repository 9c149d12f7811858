// Layout scenarios: a small tree built in a few lines, drained (and, for scenarios about a
// change, changed and drained again), then the reported rectangles of every area compared with
// the expected ones. Each scenario leaves a picture in snapshots/ViewAreaLayout/.
#include "ViewAreaSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumo {
namespace {

using testsupport::AreaTree;
using A = CViewArea;

// The name is kept as a bare pointer, so it has to be a string literal or something else that
// outlives the scenario.
struct Expected {
    Expected(const char* a, const CRectangle& t) : area(a), total(t) {}
    Expected(const char* a, const CRectangle& t, const CRectangle& c) : area(a), total(t), clip(c) {}

    const char* area;
    CRectangle total;
    std::optional<CRectangle> clip; // the total rectangle when not given
};

using Step = std::function<void(AreaTree&)>;

// The constructor takes the two optional steps in the order in which they run, so a scenario with
// only a check has to pass nullptr for the change. The steps get the tree as an argument and may
// add, change or release areas.
struct Scenario {
    Scenario(std::string n, double w, double h, Step b, std::vector<Expected> e, Step t = nullptr, Step c = nullptr)
        : name(std::move(n)), width(w), height(h), build(std::move(b)), expected(std::move(e)), then(std::move(t)),
          check(std::move(c))
    {
    }

    std::string name;
    double width;
    double height;
    Step build;
    std::vector<Expected> expected; // every area but the root
    Step then;                      // a change after the first drain, drained too
    Step check;                     // more to look at after the last drain
};

// Builds and drains, applies the change if there is one and drains again, then compares. Apart
// from the checks in the steps, all checks here are EXPECTs, so a failing scenario still writes
// its picture, which helps to see what went wrong.
void run(const Scenario& s)
{
    SCOPED_TRACE(s.name);
    AreaTree tree(s.width, s.height);
    s.build(tree);
    tree.drain();
    if (s.then) {
        s.then(tree);
        tree.drain();
    }
    // The root covers the whole window in every scenario; an inner border narrows the room for its
    // children, not its own rectangle.
    EXPECT_TRUE(sameRect(tree.root().getTotalRect(), CRectangle(0, 0, s.width, s.height)))
        << tree.root().getTotalRect();
    // One more for the root, which is not listed. Released areas no longer have a name in the
    // tree, so they must not be listed either.
    EXPECT_EQ(s.expected.size() + 1, tree.names().size()) << "every area has its expected rectangles";
    for (const Expected& e : s.expected) {
        const CViewArea& a = tree.at(e.area);
        const CRectangle clip = e.clip.value_or(e.total);
        EXPECT_TRUE(sameRect(a.getTotalRect(), e.total)) << e.area << " total " << a.getTotalRect();
        EXPECT_TRUE(sameRect(a.getClipRect(), clip)) << e.area << " clip " << a.getClipRect();
    }
    if (s.check)
        s.check(tree);
    // Characters other than letters, digits, '-' and '.' become '_' in the file name. The minus
    // has to stay: without it "alignment -1" and "alignment 1" would differ only in the number of
    // underscores. The cast is needed because isalnum is undefined for negative char values.
    std::string file = s.name;
    for (char& ch : file)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.')
            ch = '_';
    testsupport::writeAreaSnapshot(tree, "ViewAreaLayout", file);
}

void balancedLeft(AreaTree& t, const char* name)
{
    CViewArea& a = t.add(name, "root");
    a.setPlacement(A::PlacementLeft);
    a.setSizeXBalanced();
    a.setSizeYPercent(1);
}

// A free area of width 100 starting at x 10.
void insetRoot(AreaTree& t)
{
    // Used with a window 110 wide. Because the free area does not start at 0, a position computed
    // without its origin shows up as a wrong x.
    t.root().setInnerBorderLeft(10);
}

// The same three kinds of children for alignment -1, 0 and 1. The steps run only after the loop
// has ended, so they capture the alignment by value.
std::vector<Scenario> alignmentScenarios()
{
    std::vector<Scenario> all;
    for (int alignment : { -1, 0, 1 }) {
        const std::string suffix = std::to_string(alignment);
        // A right child ignores the horizontal alignment: x is 110 - 30 = 80 for all three values,
        // and y is (50 - 20) / 2 = 15.
        all.push_back({ "right child, alignment " + suffix, 110, 50,
            [alignment](AreaTree& t) {
                insetRoot(t);
                t.add("right", "root", A::PlacementRight, 30, 20).setAlignmentX(alignment);
            },
            { { "right", { 80, 15, 30, 20 } } } });
        // The top child is aligned within the free area from 10 to 110: at its start, in the
        // middle at 10 + (100 - 30) / 2 = 45, or at its end at 110 - 30 = 80.
        const double x = alignment < 0 ? 10 : alignment == 0 ? 45 : 80;
        all.push_back({ "top child, alignment " + suffix, 110, 50,
            [alignment](AreaTree& t) {
                insetRoot(t);
                t.add("top", "root", A::PlacementTop, 30, 20).setAlignmentX(alignment);
            },
            { { "top", { x, 0, 30, 20 } } } });
        // The row is aligned as a whole, not each child: two children of 30 make 60, which leaves
        // 40 to share out, so the row starts at 0, 20 or 40 and the second child follows 30 later.
        const double first = alignment < 0 ? 0 : alignment == 0 ? 20 : 40;
        all.push_back({ "inline row, alignment " + suffix, 100, 100,
            [alignment](AreaTree& t) {
                t.root().setInlineAlignmentX(alignment);
                t.add("a", "root", A::PlacementInline, 30, 10);
                t.add("b", "root", A::PlacementInline, 30, 10);
            },
            { { "a", { first, 45, 30, 10 } }, { "b", { first + 30, 45, 30, 10 } } } });
    }
    return all;
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> all = {
        { "balanced left group", 300, 100,
            [](AreaTree& t) {
                // All three are balanced, so each gets 300 / 3 = 100.
                for (const char* n : { "c1", "c2", "c3" })
                    balancedLeft(t, n);
            },
            { { "c1", { 0, 0, 100, 100 } }, { "c2", { 100, 0, 100, 100 } }, { "c3", { 200, 0, 100, 100 } } } },
        { "balanced group changes at a manual child", 300, 100,
            [](AreaTree& t) {
                for (const char* n : { "c1", "c2", "c3" })
                    balancedLeft(t, n);
                // The manual width in the middle splits the group. The first child still gets a
                // third of 300. The third one refers to what is left after the first two, 300 -
                // 100 - 50 = 150, and takes a third of that, 50, so the row ends at 200.
                t.at("c2").setSizeXManual(50);
            },
            { { "c1", { 0, 0, 100, 100 } }, { "c2", { 100, 0, 50, 100 } }, { "c3", { 150, 0, 50, 100 } } },
            nullptr,
            [](AreaTree& t) { EXPECT_EQ(t.at("c3").getValue(A::ReferenceSizeX), 150.0f); } },
        { "full under a top child", 100, 100,
            [](AreaTree& t) {
                t.add("top", "root", A::PlacementTop, -1, 20).setSizeXPercent(1);
                // Takes the room that the top child leaves: it starts at 20 and is 100 - 20 = 80
                // high. The check looks at the available values too, since the percentages rest on
                // them.
                CViewArea& full = t.add("full", "root", A::PlacementFull, -1, -1);
                full.setSizeXPercent(1);
                full.setSizeYPercent(1);
            },
            { { "top", { 0, 0, 100, 20 } }, { "full", { 0, 20, 100, 80 } } }, nullptr,
            [](AreaTree& t) {
                EXPECT_EQ(t.at("full").getValue(A::AvailableY), 20.0f);
                EXPECT_EQ(t.at("full").getValue(A::AvailableSizeY), 80.0f);
            } },
        { "rows of 10 and 20", 100, 100,
            [](AreaTree& t) {
                // The two rows are 10 + 20 = 30 high together and centred as a block, so the first
                // starts at (100 - 30) / 2 = 35 and the second at 45. Horizontally each row is
                // centred on its own.
                t.add("a", "root", A::PlacementInline, 10, 10);
                t.add("b", "root", A::PlacementInline, 10, 20).setNewInlineRow(true);
            },
            { { "a", { 45, 35, 10, 10 } }, { "b", { 45, 45, 10, 20 } } } },
        { "hidden new-row child still starts a row", 100, 100,
            [](AreaTree& t) {
                t.root().setInlineAlignmentX(-1);
                t.root().setInlineAlignmentY(-1);
                t.add("a", "root", A::PlacementInline, 10, 10);
                // The hidden child has no size and takes no room, but its row break still counts:
                // the next child goes to y 10, under the first, instead of to (10, 0) beside it.
                CViewArea& b = t.add("b", "root", A::PlacementInline, 10, 10);
                b.setNewInlineRow(true);
                b.setVisibility(false);
                t.add("c", "root", A::PlacementInline, 10, 10);
            },
            { { "a", { 0, 0, 10, 10 } }, { "b", { 0, 0, 0, 0 } }, { "c", { 0, 10, 10, 10 } } } },
        { "shown new-row child starts its row", 100, 100,
            [](AreaTree& t) {
                t.root().setInlineAlignmentX(-1);
                t.root().setInlineAlignmentY(-1);
                t.add("a", "root", A::PlacementInline, 10, 10);
                // The counterpart of the hidden case: now the child itself opens the second row at
                // (0, 10) and the next one stands beside it at x 10.
                t.add("b", "root", A::PlacementInline, 10, 10).setNewInlineRow(true);
                t.add("c", "root", A::PlacementInline, 10, 10);
            },
            { { "a", { 0, 0, 10, 10 } }, { "b", { 0, 10, 10, 10 } }, { "c", { 10, 10, 10, 10 } } } },
        { "inline columns", 100, 100,
            [](AreaTree& t) {
                // Rows become columns. The first column is as wide as its widest child, 20, so the
                // narrower one is centred in it at (20 - 10) / 2 = 5, even though the block as a
                // whole is aligned to the left. The second column starts at x 20.
                t.root().setInlineChildsVertical(true);
                t.root().setInlineAlignmentX(-1);
                t.root().setInlineAlignmentY(-1);
                t.add("a", "root", A::PlacementInline, 10, 10);
                t.add("b", "root", A::PlacementInline, 20, 10);
                t.add("c", "root", A::PlacementInline, 10, 30).setNewInlineRow(true);
            },
            { { "a", { 5, 0, 10, 10 } }, { "b", { 0, 10, 20, 10 } }, { "c", { 20, 0, 10, 30 } } }, nullptr,
            [](AreaTree& t) {
                EXPECT_EQ(t.root().getInlineRowCount(), 2);
                // The widths of the columns add up, 20 + 10, whereas the height is the larger of
                // 10 + 10 and 30.
                EXPECT_EQ(t.root().getValue(A::CompactSizeX), 30.0f); // columns side by side
                EXPECT_EQ(t.root().getValue(A::CompactSizeY), 30.0f); // the longest column
            } },
        { "compact sizes", 200, 200,
            [](AreaTree& t) {
                // Compact sizes work from the inside out: the child sizes itself by the compact
                // size set on it, 50 x 20, and the panel takes its size from the child. It is then
                // centred at y (200 - 20) / 2 = 90.
                CViewArea& panel = t.add("panel", "root", A::PlacementLeft, -1, -1);
                panel.setSizeXCompact();
                panel.setSizeYCompact();
                CViewArea& top = t.add("top", "panel", A::PlacementTop, -1, -1);
                top.setCompactSizeX(50);
                top.setCompactSizeY(20);
                top.setSizeXCompact();
                top.setSizeYCompact();
                CViewArea& emptied = t.add("emptied", "root", A::PlacementRight, -1, -1);
                emptied.setSizeXCompact();
                emptied.setSizeYCompact();
                t.add("leaving", "emptied", A::PlacementLeft, 30, 30);
            },
            { { "panel", { 0, 90, 50, 20 } }, { "top", { 0, 90, 50, 20 } }, { "emptied", { 200, 100, 0, 0 } } },
            [](AreaTree& t) {
                // Checked before the release, so that the 0 at the end is known to come from the
                // child's leaving and not from a size that was never computed.
                EXPECT_EQ(t.at("emptied").getValue(A::CompactSizeX), 30.0f);
                t.release("leaving");
            },
            [](AreaTree& t) {
                EXPECT_EQ(t.at("panel").getValue(A::CompactSizeX), 50.0f);
                EXPECT_EQ(t.at("panel").getValue(A::CompactSizeY), 20.0f);
                // Without children the compact size falls back to 0. The area is still docked, as
                // a point at the right edge: x is 200 - 0 and y is 200 / 2.
                EXPECT_EQ(t.at("emptied").getValue(A::CompactSizeX), 0.0f);
                EXPECT_EQ(t.at("emptied").getValue(A::CompactSizeY), 0.0f);
            } },
        { "placement none stays", 100, 100,
            [](AreaTree& t) {
                t.add("a", "root", A::PlacementLeft, 20, -1).setSizeYPercent(1);
                t.add("none", "root", A::PlacementLeft, 30, -1).setSizeYPercent(1);
            },
            { { "a", { 0, 0, 40, 100 } }, { "none", { 20, 0, 30, 100 } } },
            [](AreaTree& t) {
                EXPECT_EQ(t.at("none").getTotalRect().x, 20.0);
                t.at("none").setPlacement(A::PlacementNone);
                // This extra drain settles the change of placement first, so that the widening
                // below meets an area that no longer takes part in the layout. It stays at x 20
                // although the first child now reaches to 40.
                t.drain();
                t.at("a").setSizeXManual(40);
            } },
        { "overlay in a scroller moves with the offset", 100, 100,
            [](AreaTree& t) {
                CViewArea& s = t.add("scroller", "root", true);
                s.setPlacement(A::PlacementFull);
                s.setSizeXPercent(1);
                s.setSizeYPercent(1);
                // The ratio is the visible part of the content, so the total width is 100 / 0.5 =
                // 200 while the clip stays at the 100 of the window.
                s.setVirtualRatioX(0.5);
                CViewArea& o = t.add("overlay", "scroller", A::PlacementOverlay, 20, 20);
                o.setOuterBorderLeft(15);
                // An overlay is placed by its outer border, not by its alignment: despite the 1 it
                // starts at x 15, as the check before the scrolling shows.
                o.setAlignmentX(1);
            },
            { { "scroller", { -25, 0, 200, 100 }, CRectangle(0, 0, 100, 100) },
                { "overlay", { -10, 0, 20, 20 }, CRectangle(0, 0, 10, 20) } },
            [](AreaTree& t) {
                EXPECT_EQ(t.at("overlay").getTotalRect().x, 15.0);
                // The offset is a share of the total width: 0.125 * 200 = 25 to the left. The
                // overlay goes from 15 to -10, and of its width of 20 only the 10 from x 0 on stay
                // visible.
                t.at("scroller").setVirtualOffsetX(0.125);
            } },
        { "unclip levels", 200, 200,
            [](AreaTree& t) {
                t.add("grand", "root", A::PlacementLeft, 100, 100).setAlignmentY(-1);
                t.add("parent", "grand", A::PlacementLeft, 50, 50).setAlignmentY(-1);
                // Three equal areas, from 10 to 160, that stick out of both ancestors. Level 0 is
                // cut by the parent at 50, which leaves 40; level 1 skips the parent and is cut by
                // the next ancestor at 100, which leaves 90; level -2 is cut by neither and fits
                // into the window of 200.
                for (const char* n : { "level1", "level0", "level-2" }) {
                    CViewArea& a = t.add(n, "parent", A::PlacementOverlay, 150, 150);
                    a.setOuterBorderLeft(10);
                    a.setOuterBorderTop(10);
                }
                t.at("level1").setUnclipLevel(1);
                t.at("level-2").setUnclipLevel(-2);
            },
            { { "grand", { 0, 0, 100, 100 } }, { "parent", { 0, 0, 50, 50 } },
                { "level1", { 10, 10, 150, 150 }, CRectangle(10, 10, 90, 90) },
                { "level0", { 10, 10, 150, 150 }, CRectangle(10, 10, 40, 40) },
                { "level-2", { 10, 10, 150, 150 } } } },
        { "unclip -1 clips by scrolling ancestors only", 200, 200,
            [](AreaTree& t) {
                CViewArea& s = t.add("scroller", "root", true);
                s.setPlacement(A::PlacementLeft);
                s.setSizeXManual(100);
                s.setSizeYManual(100);
                s.setAlignmentY(-1);
                t.add("panel", "scroller", A::PlacementOverlay, 50, 50);
                // With -1 the plain panel does not clip, but the scroller above it does: the width
                // of 80 stays whole and the height of 120 is cut to 100. The second child of the
                // same size keeps the default and is cut to the panel's 50 x 50.
                t.add("free", "panel", A::PlacementOverlay, 80, 120).setUnclipLevel(-1);
                t.add("held", "panel", A::PlacementOverlay, 80, 120);
            },
            { { "scroller", { 0, 0, 100, 100 } }, { "panel", { 0, 0, 50, 50 } },
                { "free", { 0, 0, 80, 120 }, CRectangle(0, 0, 80, 100) },
                { "held", { 0, 0, 80, 120 }, CRectangle(0, 0, 50, 50) } } },
        { "scroller margin", 100, 100,
            [](AreaTree& t) {
                CViewArea& s = t.add("scroller", "root", true);
                s.setPlacement(A::PlacementFull);
                s.setSizeXPercent(1);
                s.setSizeYPercent(1);
                // The margin for the scroll bars is taken from the scroller itself, so its
                // rectangle is 90 x 90 instead of 100 x 100. The bars and the corner lie in that
                // margin, outside the rectangle, and are not clipped by it, while ordinary content
                // is cut at 90.
                s.setScrollerSizeX(10);
                s.setScrollerSizeY(10);
                t.add("vertical", "scroller", A::PlacementScrollerV, 10, 90);
                t.add("horizontal", "scroller", A::PlacementScrollerH, 90, 10);
                t.add("corner", "scroller", A::PlacementScrollerP, 10, 10);
                t.add("content", "scroller", A::PlacementOverlay, 100, 100);
            },
            { { "scroller", { 0, 0, 90, 90 } }, { "vertical", { 90, 0, 10, 90 } },
                { "horizontal", { 0, 90, 90, 10 } }, { "corner", { 90, 90, 10, 10 } },
                { "content", { 0, 0, 100, 100 }, CRectangle(0, 0, 90, 90) } } },
        { "spread on a 1-pixel area", 100, 100,
            [](AreaTree& t) {
                t.add("spacer", "root", A::PlacementLeft, 50, -1).setSizeYPercent(1);
                // The spread is added on the left without moving the right edge: from x 50 with
                // width 1 to x 48 with width 3. The spacer gives it room, as it would otherwise
                // reach out of the window and be clipped.
                CViewArea& thin = t.add("thin", "root", A::PlacementLeft, 1, 10);
                thin.setAlignmentY(-1);
                thin.setSpreadLeft(2);
                t.add("one", "root", A::PlacementOverlay, 1, 10).setOuterBorderLeft(20);
                // The same spread of 2, but the change below shrinks this area to almost nothing.
                // At that width the spread is not applied: x stays at 20 and does not go to 18.
                // The expected width is computed in float, since the double result would differ
                // slightly.
                t.add("tiny", "one", A::PlacementOverlay, 5, 10).setSpreadLeft(2);
            },
            { { "spacer", { 0, 0, 50, 100 } }, { "thin", { 48, 0, 3, 10 } }, { "one", { 20, 0, 1, 10 } },
                { "tiny", { 20, 0, static_cast<double>(1.0f - 0.999999f), 10 } } },
            [](AreaTree& t) {
                // A width of about 0.000001: reachable only from a value more than the change
                // threshold away, once the reference width is there.
                t.at("tiny").setOuterBorderRight(0.999999);
                t.at("tiny").setSizeXPercent(1);
            } },
        { "window overlay and match", 100, 100,
            [](AreaTree& t) {
                t.add("target", "root", A::PlacementLeft, 50, 40).setAlignmentY(-1);
                // A child of the target that is clipped by the window alone: it runs from 5 to 205
                // and is cut at 100, which leaves 95, although its parent is only 50 wide.
                CViewArea& w = t.add("window-overlay", "target", A::PlacementWindowOverlay, 200, 20);
                w.setOuterBorderLeft(5);
                // The size of 10 x 10 given here plays no part once the placement is match; the
                // area then takes the target's 50 x 40.
                CViewArea& m = t.add("match", "root", A::PlacementNone, 10, 10);
                m.setMatchTarget(&t.at("target"));
                m.setPlacement(A::PlacementMatch);
            },
            { { "target", { 0, 0, 50, 40 } }, { "window-overlay", { 5, 0, 200, 20 }, CRectangle(5, 0, 95, 20) },
                { "match", { 0, 0, 50, 40 } } } },
        { "ui scale 1 keeps fractional free areas", 100, 100,
            [](AreaTree& t) {
                // The border of 0.4 passes through to the inner area without rounding. The long
                // expected number is 0.4 as a float, widened to double.
                t.add("panel", "root", A::PlacementOverlay, 50, 50).setOuterBorderLeft(0.4);
                t.add("inner", "panel", A::PlacementOverlay, 10, 10);
            },
            { { "panel", { 0.4000000059604645, 0, 50, 50 } }, { "inner", { 0.4000000059604645, 0, 10, 10 } } } },
    };
    // The elements are moved out of the temporary vector, so the loop needs a non-const reference.
    for (Scenario& s : alignmentScenarios())
        all.push_back(std::move(s));
    return all;
}

TEST(ViewAreaLayout, Scenarios)
{
    for (const Scenario& s : scenarios())
        run(s);
}

TEST(ViewAreaLayout, UIScaleOutsideTheSpanRoundsTheFreeArea)
{
    // Values below and above 1, all of which round. The borders lie on either side of one half, so
    // 0.4 goes to 0 and 0.6 to 1, and the inner area starts at (0, 1). At scale 1 the scenario
    // above keeps the 0.4.
    for (double scale : { 0.85, 1.15, 1.5 }) {
        AreaTree tree(100, 100);
        CViewArea& panel = tree.add("panel", "root", false, scale);
        panel.setPlacement(A::PlacementOverlay);
        panel.setSizeXManual(50);
        panel.setSizeYManual(50);
        panel.setOuterBorderLeft(0.4);
        panel.setOuterBorderTop(0.6);
        CViewArea& inner = tree.add("inner", "panel", A::PlacementOverlay, 10, 10);
        tree.drain();
        EXPECT_TRUE(sameRect(inner.getTotalRect(), CRectangle(0, 1, 10, 10))) << scale << inner.getTotalRect();
    }
}

} // namespace
} // namespace lumo
