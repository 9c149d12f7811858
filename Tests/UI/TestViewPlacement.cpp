// Placement attributes of views: the size, opacity and border texts as tables of cases at UI
// scales 1 and 1.5, placement and alignment names, the z-order rule and its target form, the
// inherited unclip level and dynamic flag, the disabled walk up the tree, hiding (once, weakly,
// through "is-visible") and the redraw requests.
#include "ViewTestSupport.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using evtest::CListener;
using evtest::journal;

// A view that counts its visibility updates.
class CCountingView : public CView {
public:
    static CObject* create() { return new CCountingView; }
    // Counts the call and then hands it on to CView, so hiding and showing still work as for a
    // plain view while the tests read how often the update ran.
    long handleVisibilityUpdate() override
    {
        ++visibilityUpdates;
        return CView::handleVisibilityUpdate();
    }
    int visibilityUpdates = 0;
};

// Every test starts with a root view of 200 by 100 at "ui.root", the size that percentages and
// full widths are measured against. The counting view type has to be registered before
// makeObjectAs can create one.
class ViewPlacement : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("test:counting-view", &CCountingView::create, &CView::registerHandlers);
        root = makeRoot("root", 200, 100);
        ASSERT_NE(root, nullptr);
    }

    // Always makes a counting view under the root; name is the object's name, not its type. The
    // result is null when creation fails, so callers assert on it before casting further.
    CView* makeObjectAs(const char* name, const Attrs& attrs)
    {
        return dynamic_cast<CView*>(makeObject(root, "test:counting-view", name, attrs));
    }

    CView* root = nullptr;
};

TEST_F(ViewPlacement, WidthTextsChooseTheSizeRule)
{
    struct Case {
        const char* text;
        CViewArea::ESizeMode mode;
        double width;
    };
    // At width 200, "25%" gives 50. A percentage without a readable number counts as 0%, and a
    // number with a unit behind it stays a manual size of 0. "compact" is 0 because the view has
    // no content, and "balanced" takes the whole width because it has no siblings.
    const std::vector<Case> cases = {
        {"full", CViewArea::SizeModePercent, 200},     {"100%", CViewArea::SizeModePercent, 200},
        {"25%", CViewArea::SizeModePercent, 50},       {"abc%", CViewArea::SizeModePercent, 0},
        {"40", CViewArea::SizeModeManual, 40},         {"12px", CViewArea::SizeModeManual, 0},
        {"compact", CViewArea::SizeModeCompact, 0},    {"balanced", CViewArea::SizeModeBalanced, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CView* view = makeView(root, "sized", {{"placement", "top"}, {"height", "10"}, {"width", c.text}});
        ASSERT_NE(view, nullptr);
        // The layout rectangle is only up to date once the pending layout work has been drained.
        drain(root);
        EXPECT_EQ(view->getViewArea()->getSizeModeX(), c.mode);
        EXPECT_DOUBLE_EQ(view->getLayoutRect().width, c.width);
        // Releasing the view frees its name and leaves the root empty, so the next case is not
        // laid out beside this one.
        view->release();
    }
}

TEST_F(ViewPlacement, FullCompactDocksAnInlineViewAndMatchKeepsItsSize)
{
    CView* wide = makeView(root, "wide", {{"placement", "inline"}, {"width", "full-compact"}});
    ASSERT_NE(wide, nullptr);
    // The full-compact width turns the inline placement into "top", and the stored attribute text
    // changes along with the layout code. A full-compact height docks to the left instead.
    EXPECT_EQ(text(wide, "placement"), "top");
    EXPECT_EQ(wide->getPlacement(), CViewArea::PlacementTop);
    EXPECT_EQ(wide->getViewArea()->getSizeModeX(), CViewArea::SizeModeFullCompact);
    CView* tall = makeView(root, "tall", {{"placement", "inline"}, {"height", "full-compact"}});
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->getPlacement(), CViewArea::PlacementLeft);

    // The view to match is given before the placement, because "match" without one is refused with
    // "Invalid match ''.", as the test of the placement names shows.
    CView* twin = makeView(root, "twin", {{"placement-match", "^.wide"}, {"placement", "match"}});
    ASSERT_NE(twin, nullptr);
    const CViewArea::ESizeMode before = twin->getViewArea()->getSizeModeX();
    // While a view matches another, a width of its own is accepted without error but does not
    // change the size rule.
    ASSERT_EQ(twin->setAttribute(CString("width"), CString("33"), true), 0);
    EXPECT_EQ(twin->getViewArea()->getSizeModeX(), before);

    CView* fixed = makeView(root, "fixed", {{"compact-width", "30"}});
    ASSERT_NE(fixed, nullptr);
    // "auto" does not reset a compact size; the 30 set before stays in force.
    ASSERT_EQ(fixed->setAttribute(CString("compact-width"), CString("auto"), true), 0);
    EXPECT_FLOAT_EQ(fixed->getViewArea()->getValue(CViewArea::CompactSizeX), 30.0f);
}

TEST_F(ViewPlacement, OpacityTextsAreReadAndClamped)
{
    struct Case {
        const char* attribute;
        const char* text;
        double value;
    };
    // The two attributes read text differently. "50%" is 0.5 as opacity but 1 as draw-opacity, and
    // a word gives 0 for the first and 1 for the second. Both are held to at most 1.
    const std::vector<Case> cases = {
        {"opacity", "50%", 0.5},      {"opacity", "150%", 1.0},      {"opacity", "-3", 0.0},
        {"opacity", "half", 0.0},     {"opacity", "0.25", 0.25},     {"draw-opacity", "50%", 1.0},
        {"draw-opacity", "0.3", 0.3}, {"draw-opacity", "none", 1.0}, {"draw-opacity", "2", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.text);
        CView* view = makeView(root, "faded", {{c.attribute, c.text}});
        ASSERT_NE(view, nullptr);
        const bool draw = std::string(c.attribute) == "draw-opacity";
        EXPECT_DOUBLE_EQ(draw ? view->getDrawOpacity() : view->getOpacity(), c.value);
        view->release();
    }
    // The products run down the tree.
    CView* outer = makeView(root, "outer", {{"opacity", "0.5"}, {"draw-opacity", "0.5"}});
    ASSERT_NE(outer, nullptr);
    CView* inner = makeView(outer, "inner", {{"opacity", "0.5"}});
    ASSERT_NE(inner, nullptr);
    // Opacity multiplies to 0.5 * 0.5 = 0.25. The inner view has no draw-opacity of its own, so
    // that product is 1 * 0.5 = 0.5; the two chains do not mix.
    EXPECT_DOUBLE_EQ(inner->getCumulativeOpacity(), 0.25);
    EXPECT_DOUBLE_EQ(inner->getCumulativeDrawOpacity(), 0.5);
    // Changing the outer view must reach the product of a view below it that was already read: 1 *
    // 0.5 = 0.5.
    ASSERT_EQ(outer->setAttribute(CString("opacity"), CString("100%"), true), 0);
    EXPECT_DOUBLE_EQ(inner->getCumulativeOpacity(), 0.5);
}

TEST_F(ViewPlacement, PlacementAndAlignmentNamesAreExact)
{
    struct Case {
        const char* attribute;
        const char* text;
        std::string message;
    };
    // Names are case-sensitive and belong to their axis, so "left" is refused for the vertical
    // alignment. An empty text is refused too.
    const std::vector<Case> cases = {
        {"placement", "Top", "Invalid placement 'Top'."},
        {"placement", "match", "Invalid match ''."},
        {"alignment-h", "middle", "Invalid alignment-h 'middle'."},
        {"alignment-v", "left", "Invalid alignment-v 'left'."},
        {"inline-alignment-h", "Center", "Invalid inline-alignment-h 'Center'."},
        {"inline-alignment-v", "", "Invalid inline-alignment-v ''."},
    };
    // The view starts at "bottom", so a refused name that still changed the placement would show.
    CView* view = makeView(root, "placed", {{"placement", "bottom"}});
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const long error = view->setAttribute(CString(c.attribute), CString(c.text), true);
        const Lines lines = errorLines(error);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.message);
        EXPECT_EQ(view->getPlacement(), CViewArea::PlacementBottom);
    }
    struct Name {
        const char* text;
        CViewArea::EPlacement code;
    };
    for (const Name& n : {Name{"inline", CViewArea::PlacementInline}, Name{"window-overlay", CViewArea::PlacementWindowOverlay},
                          Name{"scroller-p", CViewArea::PlacementScrollerP}, Name{"right", CViewArea::PlacementRight}}) {
        CView* scroller = makeView(root, "named", {{"is-scrollable", "true"}});
        // The parent is scrollable for all four names, so "scroller-p" is tried under the same
        // conditions as the others.
        ASSERT_NE(scroller, nullptr);
        CView* child = makeView(scroller, "child", {{"placement", n.text}});
        ASSERT_NE(child, nullptr) << n.text;
        EXPECT_EQ(child->getPlacement(), n.code) << n.text;
        scroller->release();
    }
    // A root view keeps its placement whatever it is given.
    ASSERT_EQ(root->setAttribute(CString("placement"), CString("Nonsense"), true), 0);
}

TEST_F(ViewPlacement, BorderTextsAtScaleOne)
{
    struct Case {
        const char* text;
        double left, top, right, bottom;
        std::string log;
    };
    // The first text in steps: "LR2" gives left 2 and right 2, "B1" bottom 1, "*LT1" adds 1 to
    // left and top, "*RB-1" takes 1 from right and bottom, which leaves 3, 1, 1, 0. Letters may be
    // lower case, a side without a number is 0, and a bad token ends the reading: "L2" before it
    // counts, "R5" after it does not.
    const std::vector<Case> cases = {
        {"LR2 B1 *LT1 *RB-1", 3, 1, 1, 0, ""},
        {"4", 4, 4, 4, 4, ""},
        {"LR2 B1", 2, 0, 2, 1, ""},
        {"l+3  t.5", 3, 0.5, 0, 0, ""},
        {"LR", 0, 0, 0, 0, ""},
        {"L2 T3x R5", 2, 0, 0, 0, "Invalid border syntax: 'L2 T3x R5' (2) // ui.root.bordered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        console.take();
        CView* view = makeView(root, "bordered", {});
        ASSERT_NE(view, nullptr);
        double l, t, r, b;
        // The false after the four results turns rounding off, so ".5" comes back as 0.5.
        view->convertStringToBorders(CString(c.text), l, t, r, b, false, true);
        EXPECT_DOUBLE_EQ(l, c.left);
        EXPECT_DOUBLE_EQ(t, c.top);
        EXPECT_DOUBLE_EQ(r, c.right);
        EXPECT_DOUBLE_EQ(b, c.bottom);
        EXPECT_EQ(console.take(), c.log.empty() ? Lines() : Lines{c.log});
        // The attribute hands them, rounded, to the layout area.
        ASSERT_EQ(view->setAttribute(CString("inner-border"), CString(c.text), true), 0);
        // Setting the attribute reads the same text again, so anything it logged is dropped before
        // the next case.
        console.take();
        view->getViewArea()->getInnerBorder(l, t, r, b);
        // std::round takes halves away from zero, so the top border 0.5 becomes 1 in the layout
        // area.
        EXPECT_DOUBLE_EQ(l, std::round(c.left));
        EXPECT_DOUBLE_EQ(t, std::round(c.top));
        EXPECT_DOUBLE_EQ(r, std::round(c.right));
        EXPECT_DOUBLE_EQ(b, std::round(c.bottom));
        view->release();
    }
}

TEST_F(ViewPlacement, BordersAreScaledThenRoundedPerTokenAndTheSpreadIsNotRounded)
{
    // A view takes its scale when it is initialised, so the scale is set first and a new root is
    // made; the fixture's root was created before the change.
    useScale(1.5);
    CView* scaled = makeRoot("scaled", 200, 100);
    ASSERT_NE(scaled, nullptr);
    CView* view = makeView(scaled, "view", {{"placement", "top"}, {"width", "20"}, {"height", "20"},
                                            {"outer-border", "B1"}, {"spread", "B1"}});
    ASSERT_NE(view, nullptr);
    drain(scaled);
    // One unit at the bottom is 1.5 after scaling and is then rounded to 2.
    EXPECT_FLOAT_EQ(view->getViewArea()->getValue(CViewArea::OuterBorderBottom), 2.0f);
    // 20 scaled is 30; the spread adds 1.5 below it, unrounded.
    EXPECT_DOUBLE_EQ(view->getLayoutRect().height, 31.5);
    double l, t, r, b;
    view->convertStringToBorders(CString("L1 *L1"), l, t, r, b, true, true);
    EXPECT_DOUBLE_EQ(l, 4.0); // round(1.5) + round(1.5), not round(3)
    // Without rounding the same two tokens add up to 1.5 + 1.5 = 3.
    view->convertStringToBorders(CString("L1 *L1"), l, t, r, b, false, true);
    EXPECT_DOUBLE_EQ(l, 3.0);
}

TEST_F(ViewPlacement, ZOrderFollowsBandsStepsPositionsAndTargets)
{
    CView* first = makeView(root, "first", {});
    ASSERT_NE(first, nullptr);
    // Second child of the root, dynamic, with its own offset 5.
    CView* dynamicView = makeView(root, "dynamic", {{"is-dynamic", "true"}, {"z-index", "5"}});
    ASSERT_NE(dynamicView, nullptr);
    // The terms are the root's z-order 0, the step 1000 for static views, the position 1 among the
    // children and a band of 100000 for each position directly under the root: 101001. The dynamic
    // view below has the step 1500, position 2, the second band and its own offset 5: 201507.
    EXPECT_EQ(first->getZIndex(), 0 + 1000 + 1 + 100000);
    EXPECT_EQ(dynamicView->getZIndex(), 0 + 1500 + 2 + 200000 + 5);

    // With a target behind the number, the z-order is the target's plus that number, here 0 +
    // 2004. Step, position and band are left out, although this is the root's third child.
    CView* parent = makeView(root, "parent", {{"z-index", "2004 /ui.root"}});
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->getZIndex(), 2004);
    ASSERT_NE(makeView(parent, "a", {}), nullptr);
    ASSERT_NE(makeView(parent, "b", {}), nullptr);
    CView* third = makeView(parent, "c", {});
    ASSERT_NE(third, nullptr);
    // 2004 + 1000 + 3: the parent's z-order, the static step and the third position.
    EXPECT_EQ(third->getZIndex(), 3007);
    // "^" names the parent, so -1 puts the view just beneath it: 2004 - 1 = 2003.
    CView* below = makeView(parent, "below", {{"z-index", "-1 ^"}});
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->getZIndex(), 2003);

    console.take();
    CView* lost = makeView(parent, "lost", {{"z-index", "3 .nowhere"}});
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(console.take(), Lines{"Z-index target not found: .nowhere // ui.root.parent.lost"});
    // When the target is missing, creation still succeeds and the usual rule applies for the fifth
    // child: 3009. The 3 from the text is not added.
    EXPECT_EQ(lost->getZIndex(), 2004 + 1000 + 5);

    CView* based = makeView(root, "based", {{"z-index-static-childs", "70000"}, {"z-index-dynamic-childs", "90000"}});
    ASSERT_NE(based, nullptr);
    CView* staticChild = makeView(based, "s", {});
    CView* dynamicChild = makeView(based, "d", {{"is-dynamic", "true"}});
    ASSERT_TRUE(staticChild && dynamicChild);
    EXPECT_EQ(staticChild->getZIndex(), 70000 + 1000 + 1);
    // The two attributes replace the parent's z-order as the base for its children, one for each
    // kind. Positions are counted over both kinds together, so the dynamic child is second
    // although it is the only dynamic one.
    EXPECT_EQ(dynamicChild->getZIndex(), 90000 + 1500 + 2);
}

TEST_F(ViewPlacement, UnclipLevelsAndTheDynamicFlagAreInherited)
{
    struct Case {
        const char* parentLevel;
        const char* ownLevel;
        int level;
    };
    // An own level of 0 means inherit. A positive parent level is passed on plus one, so 2 becomes
    // 3, while -1 and 0 are passed on unchanged. An own level other than 0 wins, as the 5 does.
    for (const Case& c : {Case{"2", "0", 3}, Case{"-1", "0", -1}, Case{"0", "0", 0}, Case{"2", "5", 5}}) {
        SCOPED_TRACE(std::string(c.parentLevel) + "/" + c.ownLevel);
        CView* parent = makeView(root, "parent", {{"unclip-level", c.parentLevel}});
        ASSERT_NE(parent, nullptr);
        CView* child = makeView(parent, "child", {{"unclip-level", c.ownLevel}});
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getViewArea()->getUnclipLevel(), c.level);
        parent->release();
    }
    CView* dynamicParent = makeView(root, "dyn", {{"is-dynamic", "true"}});
    ASSERT_NE(dynamicParent, nullptr);
    // Under a dynamic parent "is-dynamic" set to "false" has no effect; only the forcing flag
    // makes the child static.
    CView* inherits = makeView(dynamicParent, "inherits", {{"is-dynamic", "false"}});
    CView* forced = makeView(dynamicParent, "forced", {{"is-force-non-dynamic", "true"}});
    ASSERT_TRUE(inherits && forced);
    EXPECT_TRUE(inherits->getIsDynamic());
    EXPECT_FALSE(forced->getIsDynamic());
}

TEST_F(ViewPlacement, DisablingWalksUpAndRunsMouseExitOnlyOnAChange)
{
    CListener* probe = listener(ui, "probe");
    CView* parent = makeView(root, "parent", {});
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(makeObject(parent, CViewCommand::Tag, "exit",
                         {{"on-event", "mouse-exit"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}}),
              nullptr);
    CView* child = makeView(parent, "child", {});
    ASSERT_NE(child, nullptr);
    // The parent is already enabled, so this is no change and mouse-exit does not run.
    ASSERT_EQ(parent->setAttribute(CString("is-disabled"), CString("false"), true), 0);
    EXPECT_EQ(probe->calls, 0);
    ASSERT_EQ(parent->setAttribute(CString("is-disabled"), CString("true"), true), 0);
    EXPECT_EQ(probe->calls, 1);
    // The child answers for the whole chain above it, while its own flag stays false. It is also
    // marked for a full redraw, since its look depends on the parent's state.
    EXPECT_TRUE(child->getIsDisabled());
    EXPECT_FALSE(child->getIsOwnDisabled());
    EXPECT_TRUE(child->getIsRedrawAll());
    ASSERT_EQ(parent->setAttribute(CString("is-disabled"), CString("true"), true), 0);
    EXPECT_EQ(probe->calls, 1);
}

TEST_F(ViewPlacement, HidingRunsOnceWeakHidingSkipsTheUpdateAndIsVisibleIsTheOppositeName)
{
    CView* view = makeObjectAs("hidden", {{"placement", "top"}, {"width", "50"}, {"height", "20"}});
    ASSERT_NE(view, nullptr);
    auto* counting = static_cast<CCountingView*>(view);
    drain(root);
    // Resizing the sector map and clearing its dirty list gives a known start, so that entries
    // found later come from hiding the view.
    ASSERT_EQ(root->getSectorMap()->resize(root, 200, 100), 0);
    root->getSectorMap()->getDirtyList().clear();
    ASSERT_EQ(view->setAttribute(CString("is-hidden"), CString("true"), true), 0);
    ASSERT_EQ(view->setAttribute(CString("is-hidden"), CString("true"), true), 0);
    // Hiding was requested twice but changed the view once, so the update ran once.
    EXPECT_EQ(counting->visibilityUpdates, 1);
    EXPECT_FALSE(view->getViewArea()->isVisible());
    // A static view being hidden has its sectors taken again.
    EXPECT_FALSE(root->getSectorMap()->getDirtyList().isEmpty());

    ASSERT_EQ(view->setAttribute(CString("is-visible"), CString("true"), true), 0);
    EXPECT_TRUE(view->getViewArea()->isVisible());
    EXPECT_EQ(counting->visibilityUpdates, 2);
    // Hiding through "is-visible" is stored under the opposite name, so "is-hidden" then reads
    // "1".
    ASSERT_EQ(view->setAttribute(CString("is-visible"), CString("false"), true), 0);
    EXPECT_FALSE(view->getViewArea()->isVisible());
    EXPECT_EQ(text(view, "is-hidden"), "1");

    CView* weak = makeObjectAs("weak", {{"is-weak-hide", "true"}});
    ASSERT_NE(weak, nullptr);
    ASSERT_EQ(weak->setAttribute(CString("is-hidden"), CString("true"), true), 0);
    EXPECT_FALSE(weak->getViewArea()->isVisible());
    // A weakly hidden view leaves the layout like the others, but its visibility handler is not
    // called.
    EXPECT_EQ(static_cast<CCountingView*>(weak)->visibilityUpdates, 0);
}

TEST_F(ViewPlacement, RedrawRequestsAreKeptInWindowPixels)
{
    CView* view = makeView(root, "view", {{"placement", "overlay"}, {"width", "60"}, {"height", "30"},
                                          {"outer-border", "L100 T50"}});
    ASSERT_NE(view, nullptr);
    drain(root);
    ASSERT_DOUBLE_EQ(view->getDrawOriginX(), 100.0);
    ASSERT_DOUBLE_EQ(view->getDrawOriginY(), 50.0);
    view->clearRedrawRequests();
    // Detaching hands the list over to the caller, who has to delete it. Together with clearing
    // the view's own requests this removes what creation and layout had already asked for, so the
    // counts below start from nothing.
    delete root->getViewArea()->getSystem()->detachRedrawList();

    // A rectangle without width covers nothing and is dropped.
    view->redrawArea(CRectangle(10, 10, 0, 5));
    EXPECT_TRUE(view->getDirtyRects().isEmpty());
    view->redrawArea(CRectangle(10, 10, 5, 4));
    ASSERT_EQ(view->getDirtyRects().getCount(), 1);
    // The request is given relative to the view and kept with the draw origin added: 10 + 100 and
    // 10 + 50.
    EXPECT_TRUE(sameRect(view->getDirtyRects()[0], CRectangle(110, 60, 5, 4))) << view->getDirtyRects()[0];
    EXPECT_EQ(view->getLastPreparePass(), 0);
    for (int i = 0; i < 5; ++i)
        view->redrawArea(CRectangle(i, 0, 1, 1));
    // The first rectangle and the five new ones are kept separately, without merging neighbours.
    EXPECT_EQ(view->getDirtyRects().getCount(), 6);
    // The node is listed once however many requests came.
    CExpressionSystem::CPendingList* listed = root->getViewArea()->getSystem()->getRedrawList();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->getCount(), 1);
    // With the whole view marked, no further rectangle is kept once one is held.
    view->redrawAll();
    view->redrawArea(CRectangle(0, 0, 3, 3));
    EXPECT_EQ(view->getDirtyRects().getCount(), 6);
}

} // namespace
} // namespace lumo::viewtest
