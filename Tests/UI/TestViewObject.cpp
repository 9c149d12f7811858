// The view object: a window loaded from its compiled description lays itself out, files its
// views in the sector map, tells the renderer its content is ready and every view announces
// itself; each initialisation failure names its cause; colour tables are own or shared; area
// notifications start only when asked for and ignore changes below 2^-52; auto ratios and
// their offsets follow the visible share of the content.
#include "CDynamicPalette.h"
#include "ViewTestSupport.h"

namespace lumo::viewtest {
namespace {

using evtest::CListener;
using evtest::journal;

// A placement layer that is not a view object: the causes of two initialisation failures.
class CBarePlacement : public CViewBasePlacement {
public:
    static CObject* create() { return new CBarePlacement; }
    long handleVisibilityUpdate() override { return 0; }
};

// A view that counts the palette announcements its handler receives.
class CPaletteView : public CView {
public:
    static CObject* create() { return new CPaletteView; }
    long onDynamicPaletteUpdated() override
    {
        ++announcements;
        return CView::onDynamicPaletteUpdated();
    }
    int announcements = 0;
};

class ViewObject : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("test:bare-view", &CBarePlacement::create, &CViewBasePlacement::registerHandlers);
        registerCreator("test:palette-view", &CPaletteView::create, &CView::registerHandlers);
        registerCreator("ui:dynamic-palette", &CDynamicPalette::create, &CObject::registerHandlers);
    }

    // A root view with its renderer; the root's "window" names the renderer.
    CView* windowUnder(CObject* parent, const char* name)
    {
        const std::string renderer = str(parent->getFullName()) + "." + name + ".renderer";
        CView* root = makeView(parent, name, {{"is-root-view", "true"}, {"palette", "test-theme"},
                                              {"width", "50"}, {"height", "50"}, {"window", renderer.c_str()}});
        EXPECT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        if (root != nullptr) {
            EXPECT_NE(makeObject(root, CWindowRenderer::Tag, "renderer", {}), nullptr);
        }
        return root;
    }
};

TEST_F(ViewObject, AWindowLoadsLaysOutFillsTheSectorMapAndAnnouncesItself)
{
    CListener* probe = listener(ui, "probe");
    for (const char* view : {"ui.win", "ui.win.header", "ui.win.body", "ui.win.body.left"})
        listen(probe, view, "view-ready");
    ASSERT_EQ(loadWindow(), "");
    CView* win = find("ui.win");
    CView* header = find("ui.win.header");
    CView* body = find("ui.win.body");
    CView* left = find("ui.win.body.left");
    ASSERT_TRUE(win && header && body && left);

    const Lines seen = journal().take();
    // Children announce themselves before their parents; the root asks for its native window
    // after its layout drained, and announces itself last.
    const Lines expectedTail = {"ui.win.renderer:content-ready", "ui.probe:on-event"};
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(Lines(seen.end() - 2, seen.end()), expectedTail);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ui.probe:on-event"), 4);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ui.win.renderer:content-ready"), 1);
    EXPECT_GE(std::count(seen.begin(), seen.end(), "ui.win.renderer:update-window-bounds"), 1);

    EXPECT_TRUE(sameRect(win->getLayoutRect(), CRectangle(0, 0, 300, 200))) << win->getLayoutRect();
    EXPECT_TRUE(sameRect(header->getLayoutRect(), CRectangle(0, 0, 300, 40))) << header->getLayoutRect();
    EXPECT_TRUE(sameRect(body->getLayoutRect(), CRectangle(0, 40, 300, 160))) << body->getLayoutRect();
    EXPECT_TRUE(sameRect(left->getLayoutRect(), CRectangle(4, 44, 100, 50))) << left->getLayoutRect();
    // The clip regions follow the reported areas in whole pixels.
    const CViewClipRegion* full = left->getClipRegion(left->getFullAreaIndex());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->effectiveArea.x, 4);
    EXPECT_EQ(full->effectiveArea.y, 44);
    EXPECT_EQ(full->effectiveArea.width, 100);

    // Filed in the sector map by z-order: the topmost view under a point answers.
    CSectorMap* map = win->getSectorMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getColumnCount(), (300 >> 7) + 1);
    auto nameAt = [map](double x, double y) {
        CViewInterface* found = map->getViewAt(x, y, false);
        return found != nullptr ? str(found->getViewObject()->getFullName()) : std::string("<none>");
    };
    EXPECT_TRUE(sameRect(find("ui.win.button")->getLayoutRect(), CRectangle(0, 0, 80, 30)))
        << find("ui.win.button")->getLayoutRect();
    // The button, created after the header, lies in a band above it.
    EXPECT_EQ(nameAt(10, 10), "ui.win.button");
    EXPECT_EQ(nameAt(100, 10), "ui.win.header");
    EXPECT_EQ(nameAt(10, 50), "ui.win.body.left");
    EXPECT_EQ(nameAt(250, 100), "ui.win.body");

    // Released views leave the map before their window does.
    left->release();
    EXPECT_EQ(nameAt(10, 50), "ui.win.body");
}

TEST_F(ViewObject, EveryInitialisationFailureNamesItsCause)
{
    CView* root = makeRoot("root", 100, 100);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(makeView(root, "plain", {}), nullptr);
    CObject* bareRoot = makeObject(ui, "test:bare-view", "bare-root", {{"is-root-view", "true"}});
    ASSERT_NE(bareRoot, nullptr) << ::testing::PrintToString(lastError);
    CObject* bareChild = makeObject(root, "test:bare-view", "bare", {});
    ASSERT_NE(bareChild, nullptr) << ::testing::PrintToString(lastError);
    // Added but never initialised: it has no root view to hand on.
    CObject* unready = add(root, "test:bare-view", "unready");

    struct Case {
        const char* name;
        CObject* parent;
        Attrs attrs;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"parent not a view", ui, {}, "Unable to locate parent view."},
        {"parent without root", unready, {}, "Unable to locate root view."},
        {"root not a view object", bareRoot, {}, "Unable to find root view."},
        {"parent not a view object", bareChild, {}, "Unable to find sector map."},
        {"shared colour missing", root, {{"shared-color", ".nowhere"}}, "Unable to find shared color."},
        {"shared colour not a view", root, {{"shared-color", "ui.window-shared-data"}}, "Unable to find shared color."},
        {"no dynamic palette", ui, {{"is-root-view", "true"}}, "Unable to find object 'ui.palette' ('ui.palette')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeView(c.parent, "failing", c.attrs), nullptr);
        ASSERT_FALSE(lastError.empty());
        EXPECT_EQ(lastError.front(), c.message);
        if (CObject* left = c.parent->findObject(CString(".failing")))
            left->release();
    }
    // Without the window manager no view can take its scale.
    manager->release();
    manager = nullptr;
    EXPECT_EQ(makeView(root, "failing", {}), nullptr);
    ASSERT_FALSE(lastError.empty());
    EXPECT_EQ(lastError.front(), "Unable to find object 'ui.window-shared-data' ('ui.window-shared-data')");
}

TEST_F(ViewObject, ARootWithoutAPaletteNameFollowsTheDynamicPalette)
{
    CObject* palette = add(ui, "ui:dynamic-palette", "palette");
    ASSERT_NE(palette, nullptr);
    auto* follower = dynamic_cast<CPaletteView*>(
        makeObject(ui, "test:palette-view", "follower", {{"is-root-view", "true"}}));
    ASSERT_NE(follower, nullptr) << ::testing::PrintToString(lastError);
    auto* named = dynamic_cast<CPaletteView*>(
        makeObject(ui, "test:palette-view", "named", {{"is-root-view", "true"}, {"palette", "test-theme"}}));
    ASSERT_NE(named, nullptr) << ::testing::PrintToString(lastError);
    CView* child = makeView(follower, "child", {});
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(follower->getViewColors()->getDynamicPalette(), palette);
    EXPECT_EQ(named->getViewColors()->getDynamicPalette(), nullptr);
    // Only the root listens; its children resolve through the root's table.
    EXPECT_EQ(listenerCount("dynamic-palette-updated", palette), 1);
    ASSERT_EQ(send(palette, "dynamic-palette-updated"), 0);
    EXPECT_EQ(follower->announcements, 1);
    EXPECT_EQ(named->announcements, 0);

    // Anything else at "ui.palette" is refused by type.
    palette->release();
    ASSERT_NE(add(ui, "core:object", "palette"), nullptr);
    EXPECT_EQ(makeView(ui, "late", {{"is-root-view", "true"}}), nullptr);
    ASSERT_FALSE(lastError.empty());
    EXPECT_EQ(lastError.front(), "Incompatible type of object 'ui.palette' ('ui.palette')");
}

TEST_F(ViewObject, TheMainWindowIsTheEndOfTheOpeningChain)
{
    CView* main = windowUnder(ui, "main");
    ASSERT_NE(main, nullptr);
    CView* opener = makeView(main, "opener", {});
    ASSERT_NE(opener, nullptr);
    CView* dialog = windowUnder(opener, "dialog");
    ASSERT_NE(dialog, nullptr);
    CView* button = makeView(dialog, "button", {});
    ASSERT_NE(button, nullptr);
    CView* popup = windowUnder(button, "popup");
    ASSERT_NE(popup, nullptr);
    CView* item = makeView(popup, "item", {});
    ASSERT_NE(item, nullptr);

    for (CView* view : {main, opener, dialog, button, popup, item}) {
        SCOPED_TRACE(str(view->getFullName()));
        EXPECT_EQ(view->getMainWindowRootView(), main);
    }
    EXPECT_EQ(item->getWindowRenderer(), popup->findObject(CString(".renderer")));
    // No native window yet.
    EXPECT_EQ(item->getBaseWindow(), nullptr);
    EXPECT_EQ(item->getWindowOSData(), nullptr);

    // A link missing in the middle ends the chain at the last window reached.
    ASSERT_EQ(main->setAttribute(CString("window"), CString(""), false), 0);
    EXPECT_EQ(item->getMainWindowRootView(), dialog);
    EXPECT_EQ(main->getMainWindowRootView(), nullptr);
    EXPECT_EQ(main->getBaseWindow(), nullptr);
    EXPECT_EQ(main->getWindowOSData(), nullptr);
    // A name that is not a renderer is no window.
    ASSERT_EQ(popup->setAttribute(CString("window"), CString("ui.window-shared-data"), false), 0);
    EXPECT_EQ(item->getMainWindowRootView(), nullptr);
    EXPECT_EQ(item->getWindowRenderer(), nullptr);
}

TEST_F(ViewObject, AViewShownUnderTheStillPointerIsFoundThereAtOnce)
{
    ASSERT_EQ(loadWindow(), "");
    CView* win = find("ui.win");
    CView* left = find("ui.win.body.left");
    auto* renderer = find<CWindowRenderer>("ui.win.renderer");
    ASSERT_TRUE(win && left && renderer);
    renderer->setSectorMap(win->getSectorMap());
    ASSERT_EQ(manager->registerWindow(renderer), 0);
    manager->getHIDInfo().x = 50.0;
    manager->getHIDInfo().y = 60.0;

    ASSERT_EQ(left->setAttribute(CString("is-hidden"), CString("true"), true), 0);
    drain(win);
    // Its inline neighbour took its place.
    EXPECT_EQ(manager->getViewAt(50.0, 60.0, false), static_cast<CViewInterface*>(find("ui.win.body.right")));
    // Showing lays the window out before it asks for the view under the pointer: no drain here.
    ASSERT_EQ(left->setAttribute(CString("is-hidden"), CString("false"), true), 0);
    EXPECT_EQ(manager->getViewAt(50.0, 60.0, false), static_cast<CViewInterface*>(left));
}

TEST_F(ViewObject, ColourTablesAreOwnOrSharedAndTheSlotsSkipEmptyItems)
{
    CView* root = makeRoot("root", 100, 100, {{"shared-color", ".nowhere"}});
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->getIsColorsShared());
    ASSERT_NE(root->getViewColors(), nullptr);

    CView* owner = makeView(root, "owner", {{"color-slots", "A||B"}});
    ASSERT_NE(owner, nullptr);
    CView* sharer = makeView(owner, "sharer", {{"shared-color", "^"}, {"color", "Other"}});
    ASSERT_NE(sharer, nullptr);
    EXPECT_TRUE(sharer->getIsColorsShared());
    EXPECT_EQ(sharer->getViewColors(), owner->getViewColors());
    EXPECT_EQ(owner->getViewColors()->getSlotNameCount(), 2);
    // "color" on a sharer leaves the owner's base name alone.
    EXPECT_EQ(str(owner->getViewColors()->composeName(CString(""), CString())), "Panel");
    sharer->release();
    ASSERT_NE(owner->getViewColors(), nullptr);
    EXPECT_EQ(owner->getViewColors()->getSlotNameCount(), 2);

    struct Case {
        const char* slots;
        int count;
    };
    // A new table has slot 0 only; the items fill slots from 0.
    for (const Case& c : {Case{".|Second", 2}, Case{"", 1}, Case{"|One|", 1}, Case{"A|B|C", 3}}) {
        SCOPED_TRACE(c.slots);
        CView* view = makeView(root, "slots", {{"color-slots", c.slots}});
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getViewColors()->getSlotNameCount(), c.count);
        view->release();
    }
    // "color" replaces the base name the initialisation gave.
    CView* colored = makeView(root, "colored", {{"color", "Knob"}});
    ASSERT_NE(colored, nullptr);
    EXPECT_EQ(str(colored->getViewColors()->composeName(CString(""), CString())), "Knob");
}

TEST_F(ViewObject, AreaNotificationsStartOnRequestAndIgnoreChangesBelowTheLimit)
{
    CView* root = makeRoot("root", 200, 100);
    ASSERT_NE(root, nullptr);
    CView* view = makeView(root, "view", {{"placement", "top"}, {"height", "20"}});
    ASSERT_NE(view, nullptr);
    drain(root);
    CListener* probe = listener(ui, "probe");
    listen(probe, view, "view-area-update");

    ASSERT_EQ(view->setAttribute(CString("height"), CString("30"), true), 0);
    drain(root);
    EXPECT_EQ(probe->calls, 0);

    ASSERT_EQ(view->runEvent(CString("request-view-area-updates")), 0);
    ASSERT_EQ(view->setAttribute(CString("height"), CString("25"), true), 0);
    drain(root);
    EXPECT_EQ(probe->calls, 1);

    const CRectangle total = view->getLayoutRect();
    const CRectangle clip = view->getClipRect();
    struct Case {
        const char* name;
        double delta;
        int calls;
    };
    for (const Case& c : {Case{"same", 0.0, 0}, Case{"below 2^-52", 1e-17, 0}, Case{"above 2^-52", 1e-12, 1}}) {
        SCOPED_TRACE(c.name);
        probe->calls = 0;
        CRectangle moved = total;
        moved.width += c.delta;
        ASSERT_EQ(view->handleViewAreaUpdate(moved, clip), 0);
        EXPECT_EQ(probe->calls, c.calls);
        ASSERT_EQ(view->handleViewAreaUpdate(total, clip), 0);
    }
}

TEST_F(ViewObject, TheRootTellsItsRendererOfEveryAreaUpdate)
{
    ASSERT_EQ(loadWindow(), "");
    CView* win = find("ui.win");
    ASSERT_NE(win, nullptr);
    journal().take();
    const CRectangle total = win->getLayoutRect();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(win->handleViewAreaUpdate(total, win->getClipRect()), 0);
    EXPECT_EQ(journal().take(), Lines(3, "ui.win.renderer:update-window-bounds"));
}

TEST_F(ViewObject, AutoRatiosFollowTheVisibleShareAndPullOffsetsBack)
{
    CView* root = makeRoot("root", 200, 100);
    ASSERT_NE(root, nullptr);
    CListener* probe = listener(ui, "probe");
    struct Case {
        const char* name;
        double clipWidth;
        const char* compactWidth;
        const char* offset;
        double ratio;
        double offsetAfter;
    };
    const std::vector<Case> cases = {
        {"three quarters", 75.0, "100", "0.5", 0.75, 0.25},
        {"three quarters, offset inside", 75.0, "100", "0.2", 0.75, 0.2},
        {"above 0.99 snaps to 1", 99.5, "100", "0.2", 1.0, 0.0},
        {"content under a pixel", 40.0, "0.5", "0", 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CView* view = makeView(root, "scroll",
                               {{"is-scrollable", "true"}, {"is-auto-ratio", "true"}, {"compact-width", c.compactWidth},
                                {"compact-height", "10"}, {"offset-x", c.offset}});
        ASSERT_NE(view, nullptr);
        listen(probe, view, "update-scroller");
        probe->calls = 0;
        ASSERT_EQ(view->handleViewAreaUpdate(CRectangle(0, 0, c.clipWidth, 10), CRectangle(0, 0, c.clipWidth, 10)), 0);
        EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("ratio-x")), c.ratio);
        EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-x")), c.offsetAfter);
        EXPECT_EQ(probe->calls, 1);
        view->release();
    }
    // A view that does not scroll neither sets ratios nor tells scrollers.
    CView* still = makeView(root, "still", {{"is-auto-ratio", "true"}});
    ASSERT_NE(still, nullptr);
    listen(probe, still, "update-scroller");
    probe->calls = 0;
    ASSERT_EQ(still->handleViewAreaUpdate(CRectangle(0, 0, 10, 10), CRectangle(0, 0, 10, 10)), 0);
    EXPECT_EQ(still->findAttribute(CString("ratio-x")), nullptr);
    EXPECT_EQ(probe->calls, 0);
}

TEST_F(ViewObject, TheTreeDumpIndentsByLevelAndNamesTheDumpingView)
{
    CView* root = makeRoot("root", 100, 100);
    ASSERT_NE(root, nullptr);
    CView* outer = makeView(root, "outer", {});
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(makeObject(outer, CViewCommand::Tag, "cmd", {{"on-event", "x"}}), nullptr);
    console.take();
    ASSERT_EQ(root->debugObjects(root, 2), 0);
    EXPECT_EQ(console.take(), (Lines{"        <ui:view>     // ui.root", "            <ui:view-command>     // ui.root",
                                     "            </ui:view-command>     // ui.root", "        </ui:view>     // ui.root"}));
}

} // namespace
} // namespace lumo::viewtest
