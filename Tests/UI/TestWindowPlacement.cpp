// Where windows go on the screens: kept inside the visible desktop, placed at the pointer, the
// alignment modes against their opener, popups flipped above an opener near the bottom, the
// main window centred, positions stored and restored through application data in temporary
// folders, and an embedded window that never moves.
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CFileReplacer.h"
#include "InputTestSupport.h"
#include "TempPrefsFolders.h"
#include "TestAppDataFolders.h"

#include <cmath>
#include <limits>

namespace lumo::inputtest {
namespace {

// Fixture for placement tests that need real windows and the two application data stores. The
// stores are objects shared by the whole program, so they are pointed at a fresh temporary folder
// before a test and emptied again after it; a position stored by one test must not restore a
// window in the next.
class WindowPlacement : public InputTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the tests open windows through what it sets up. The stores
        // are reset after the folder is made, so that their next access goes to that folder and
        // not to values they still hold.
        InputTest::SetUp();
        ASSERT_TRUE(prefs.make("lumo-placement"));
        AppDataLocal.reset();
        AppDataGlobal.reset();
    }

    void TearDown() override
    {
        // The base is taken down while the temporary folder and the stores are still in place. The
        // stores are then emptied before the folder is removed, so they hold nothing that belongs
        // to it.
        InputTest::TearDown();
        AppDataLocal.reset();
        AppDataGlobal.reset();
        prefs.remove();
    }

    // The window's content origin on the screens, top-down, as the window system has it.
    CPoint placed(CView* root)
    {
        // Needs a renderer with a native window of its own; an embedded window has none and is
        // checked through its content view instead.
        CWindowRenderer* renderer = rendererOf(root);
        EXPECT_NE(renderer->getOwnWindow(), nullptr);
        const NativeRect frame = renderer->getOwnWindow()->frame();
        // The native frame counts upwards and its y is the bottom edge, so the top edge is y +
        // height, which is then flipped. On a screen 1080 high, a frame with y 630 and height 200
        // has its top at 830, which is 250 from the top of the screen.
        return CPoint(frame.x, system.flipY(frame.y + frame.height));
    }

    // The origin as the renderer's own attributes state it. Tests compare it with placed() because
    // the two can differ: a native window moved from outside leaves the attributes behind until
    // they are read back.
    static CPoint attrs(CView* root)
    {
        CWindowRenderer* renderer = rendererOf(root);
        return CPoint(renderer->getDoubleAttribute(CString("x")), renderer->getDoubleAttribute(CString("y")));
    }

    // Gives null when the renderer is not a recording one. The callers use the result unchecked,
    // so pass only windows whose tag makes a CRecordingRenderer, as "test:window" does here.
    static CRecordingRenderer* recording(CView* root) { return dynamic_cast<CRecordingRenderer*>(rendererOf(root)); }

    // Folder behind both stores, made in SetUp and removed in TearDown. Tests that look at the
    // stored files themselves build their paths from it.
    testsupport::TempPrefsFolders prefs;
};

TEST_F(WindowPlacement, WindowsAreKeptInsideTheVisibleDesktop)
{
    // A 1440 × 900 display with 25 points of menu bar on top.
    system.setScreens({ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 875}}});
    struct Case {
        const char* name;
        const char* x;
        const char* y;
        const char* width;
        CPoint expected;
    };
    // Seen top-down, the visible desktop runs from 0 to 1440 and from 25 to 900, and each window
    // is 300 high. The first case ends at 1440 - 400 = 1040 and 900 - 300 = 600. A window wider
    // than the desktop cannot fit at both sides, and its left edge wins.
    const std::vector<Case> cases = {
        {"beyond the bottom right", "1200", "700", "400", {1040, 600}},
        {"above the top left", "-20", "10", "400", {0, 25}},
        {"wider than the desktop", "100", "100", "1600", {0, 100}},
        {"already inside", "100", "100", "400", {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CView* root = open(ui, "test:window", "w",
                           {{"window-x", c.x}, {"window-y", c.y}, {"width", c.width}, {"height", "300"}});
        ASSERT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(placed(root).x, c.expected.x);
        EXPECT_EQ(placed(root).y, c.expected.y);
        // The attributes must carry the corrected origin too; if they kept the requested one, the
        // renderer and the native window would disagree about where the window is.
        EXPECT_EQ(attrs(root).x, c.expected.x);
        EXPECT_EQ(attrs(root).y, c.expected.y);
        // Once inside, constraining again sets no attribute.
        const int before = recording(root)->originChanges;
        ASSERT_EQ(rendererOf(root)->runEvent(CString("constrain-window")), 0);
        EXPECT_EQ(recording(root)->originChanges, before);
        // Released within the loop because the next case opens its window under the same parent
        // and name.
        root->release();
    }
}

TEST_F(WindowPlacement, CursorAlignmentPlacesTheWindowBesideThePointer)
{
    // The pointer is given in top-down screen points. The window's corner goes 5 points right of
    // it and 3 below: 100 + 5 = 105 and 200 + 3 = 203.
    manager->getHIDInfo().x = 100.0;
    manager->getHIDInfo().y = 200.0;
    CView* root = open(ui, "test:window", "w", {{"window-alignment", "cursor"}, {"width", "100"}, {"height", "60"}});
    ASSERT_NE(root, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(placed(root).x, 105.0);
    EXPECT_EQ(placed(root).y, 203.0);
    EXPECT_EQ(attrs(root).x, 105.0);
    EXPECT_EQ(attrs(root).y, 203.0);
}

TEST_F(WindowPlacement, AnInvalidAlignmentFailsTheWindow)
{
    // An empty mode is an error, not a request for the default; mode names are case-sensitive, so
    // "Bottom" is not "bottom"; and "top" is no mode at all. The message quotes the mode as it was
    // given.
    for (const char* mode : {"", "Bottom", "top"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(open(ui, "test:window", "w", {{"window-alignment", mode}}), nullptr);
        ASSERT_FALSE(lastError.empty());
        EXPECT_EQ(lastError[0], std::string("Invalid window alignment '") + mode + "'");
    }
}

TEST_F(WindowPlacement, AlignmentModesAgainstTheOpener)
{
    CView* input = openInput("input", {{"window-x", "500"}, {"window-y", "300"}});
    ASSERT_NE(input, nullptr);
    // The opener is handed over by its full name, from which the new window finds both the view
    // and the window around it.
    const std::string opener = str(view(input, "other")->getFullName());
    // "other" lies at (130, 80, 60, 30) in its 300 × 200 window: its bottom-left corner on the
    // screen, the default anchor, is (630, 410). The window is 100 × 60.
    struct Case {
        const char* mode;
        CPoint expected;
    };
    // "bottom" takes the anchor as it is. "bottom-center" and "center" centre on the opener's
    // window: 500 + 150 - 50 = 600, and 300 + 100 - 30 = 370. "bottom-local-center" centres on the
    // view itself: 630 + 30 - 50 = 610. "center-overlay" has the same x, with its top half the
    // view's height above the anchor: 410 - 15 = 395. "left" and "right" touch the window's sides:
    // 500 - 100 = 400 and 500 + 300 = 800, level with its top.
    const std::vector<Case> cases = {
        {"bottom", {630, 410}},      {"bottom-center", {600, 410}}, {"bottom-local-center", {610, 410}},
        {"center", {600, 370}},      {"center-overlay", {610, 395}}, {"left", {400, 300}},
        {"right", {800, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CView* root = open(ui, "test:window", "aligned",
                           {{"window-alignment", c.mode}, {"opener", opener.c_str()}, {"window-x", "630"},
                            {"window-y", "410"}, {"width", "100"}, {"height", "60"}});
        ASSERT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(placed(root).x, c.expected.x);
        EXPECT_EQ(placed(root).y, c.expected.y);
        root->release();
    }
}

TEST_F(WindowPlacement, PopupsFlipAboveTheirOpenerWithTheMargins)
{
    struct Case {
        const char* name;
        std::vector<ScreenInfo> screens;
        const char* inputY;
        const char* opener;
        const char* anchorY;
        bool manual;
        double expectedY;
    };
    // Full and visible frames are equal on both screens, so no menu bar shifts the limits. The
    // second is just 200 points high, to leave a popup no room either way.
    const ScreenInfo full{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    const ScreenInfo low{{0, 0, 1920, 200}, {0, 0, 1920, 200}};
    // Without manual coordinates the opener's half of its window decides. With them the room on
    // the desktop decides: the button lies in the upper half, yet its popup at 1000 moves up by 60
    // to 940. On the low screen the same move would give 40, less than the 50 points to be kept
    // free, so the popup stays at 100.
    const std::vector<Case> cases = {
        // The status line lies in the lower half of its window: the popup's bottom goes to its top.
        {"opener in the lower half", {full}, "300", "status", "500", false, 420},
        {"opener in the upper half", {full}, "300", "button", "350", false, 350},
        {"manual coordinates that reach the bottom margin", {full}, "300", "button", "1000", true, 940},
        {"manual coordinates that fit", {full}, "300", "button", "500", true, 500},
        // Flipped, the popup would come within 50 points of the desktop's top.
        {"no room above either", {low}, "0", "button", "100", true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screens are set before the input window opens, because its placement depends on them
        // as well.
        system.setScreens(c.screens);
        CView* input = openInput("input", {{"window-x", "500"}, {"window-y", c.inputY}});
        ASSERT_NE(input, nullptr);
        const std::string opener = str(view(input, c.opener)->getFullName());
        CView* popup = open(ui, "test:input-popup", "popup",
                            {{"opener", opener.c_str()}, {"window-x", "500"}, {"window-y", c.anchorY},
                             {"is-manual-coords", c.manual ? "true" : "false"}});
        ASSERT_NE(popup, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(placed(popup).y, c.expectedY);
        // The popup goes before the window that holds its opener.
        popup->release();
        input->release();
    }
}

TEST_F(WindowPlacement, TheOwnMainWindowIsCentred)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    // No position is asked for, so the result comes from the centring alone: a 300 × 200 window on
    // the 1920 × 1080 screen lands at (810, 440).
    EXPECT_EQ(placed(main).x, (1920.0 - 300.0) / 2.0);
    EXPECT_EQ(placed(main).y, (1080.0 - 200.0) / 2.0);
}

TEST_F(WindowPlacement, AnEmbeddedWindowIsNeverMoved)
{
    // The tree is given the bare address of this view, which does not keep it alive. The host must
    // therefore stay in scope until the attribute is cleared at the end of the test.
    auto host = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 800.0, 700.0});
    ASSERT_EQ(root->setAttribute(CString("ParentWindow"), static_cast<void*>(host.get()), true), 0);
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    ASSERT_TRUE(renderer->getIsEmbedded());
    // An origin well away from (0, 0), so that a renderer which applied it to its content view, or
    // constrained it to the desktop, would show in the frame below.
    ASSERT_EQ(renderer->setAttribute(CString("x"), 500, true), 0);
    ASSERT_EQ(renderer->setAttribute(CString("y"), 400, true), 0);
    ASSERT_EQ(renderer->runEvent(CString("constrain-window")), 0);
    // Still at the host's origin and in its own size. The content view is asked because an
    // embedded window has no native window to ask.
    EXPECT_EQ(renderer->getContentView()->frame(), (NativeRect{0.0, 0.0, 300.0, 200.0}));
    EXPECT_EQ(renderer->getOwnWindow(), nullptr);
    // Cleared while the host still exists, so the tree is not left with the address of a destroyed
    // view.
    ASSERT_EQ(root->setAttribute(CString("ParentWindow"), static_cast<void*>(nullptr), true), 0);
}

TEST_F(WindowPlacement, TheOriginIsReadBackFromTheNativeWindowWithoutMovingIt)
{
    CView* root = open(ui, "test:window", "w", {{"window-x", "100"}, {"window-y", "50"}});
    ASSERT_NE(root, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(root);
    // The user moved the window: the system has it at (400, 250), top-down.
    renderer->getOwnWindow()->setFrame(NativeRect{400.0, system.flipY(250.0 + 200.0), 300.0, 200.0}, false);
    // Counted after the native move, so that only changes made by the two events below can show.
    const int before = recording(root)->originChanges;
    // The interval timer's reading changes the actual origin only.
    ASSERT_EQ(renderer->runEvent(CString("update-actual-pos-timer")), 0);
    // Two origins are kept apart here: the actual one follows the native window to (400, 250),
    // while the window origin stays at the x of 100 it was opened with.
    EXPECT_EQ(renderer->getActualX(), 400.0);
    EXPECT_EQ(renderer->getActualY(), 250.0);
    EXPECT_EQ(renderer->getWindowX(), 100.0);
    EXPECT_EQ(attrs(root).x, 100.0);
    // "update-window-origin" takes it as the window origin too, its attributes set quietly.
    ASSERT_EQ(renderer->runEvent(CString("update-window-origin")), 0);
    EXPECT_EQ(renderer->getWindowX(), 400.0);
    EXPECT_EQ(attrs(root).x, 400.0);
    EXPECT_EQ(attrs(root).y, 250.0);
    EXPECT_EQ(renderer->getDoubleAttribute(CString("actual-x")), 400.0);
    EXPECT_EQ(renderer->getDoubleAttribute(CString("actual-y")), 250.0);
    // An origin change counted here would mean that reading the position back had been treated as
    // a request to move the window.
    EXPECT_EQ(recording(root)->originChanges, before);
    EXPECT_EQ(placed(root).x, 400.0);
}

TEST_F(WindowPlacement, PositionsAreStoredAndRestoredInUnscaledPoints)
{
    // The editor at a UI scale of 1.5: a manager made afresh takes it from the tree.
    manager->release();
    // The scale has to be in the tree before the manager is made, since the manager takes it from
    // there. createChild then fills the manager pointer again, which the release had left without
    // an object.
    ASSERT_EQ(root->setAttribute(CString("VisualScale"), 1.5, true), 0);
    ASSERT_EQ(ui->createChild(manager, CString(CWindowSharedData::Tag), CString("window-shared-data"), false, nullptr,
                              nullptr),
              0);
    ASSERT_EQ(manager->getVisualScale(), 1.5);
    CView* input = openInput("input", {{"window-x", "500"}, {"window-y", "300"}});
    ASSERT_NE(input, nullptr);
    // Stored numbers are unscaled and relative to the parent window at (500, 300). At a scale of
    // 1.5 they become 120 × 1.5 = 180 and 80 × 1.5 = 120, so the window opens at (680, 420).
    AppDataLocal.setString(CString("winpos-input-pos"), CString("120 80"), nullptr);
    const viewtest::Attrs attrs = {{"is-window-position-stored", "true"},
                                   {"is-window-position-storing-enabled", "true"},
                                   {"window-position-id", "pos"}};
    CView* stored = open(view(input, "other"), "test:window", "stored", attrs);
    ASSERT_NE(stored, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(rendererOf(stored)->getUIScale(), 1.5);
    EXPECT_EQ(placed(stored).x, 500.0 + 180.0);
    EXPECT_EQ(placed(stored).y, 300.0 + 120.0);
    ASSERT_EQ(rendererOf(stored)->setAttribute(CString("x"), 800, false), 0);
    ASSERT_EQ(rendererOf(stored)->setAttribute(CString("y"), 450, true), 0);
    stored->release();
    // The way back: (800 - 500) / 1.5 = 200 and (450 - 300) / 1.5 = 100. Without the division the
    // stored position would drift further out each time the window was opened and closed.
    EXPECT_EQ(str(AppDataLocal.getString(CString("winpos-input-pos"), CString())), "200 100");
}

// A window moved and closed while the store cannot write: the position stored before stays (it is
// where the window opens next), and the failure is logged with the folder it could not write. A
// window closed where it opened writes nothing, so has nothing to fail.
TEST_F(WindowPlacement, APositionTheStoreRefusesKeepsTheStoredOneAndIsLogged)
{
    CView* input = openInput("input", {{"window-x", "500"}, {"window-y", "300"}});
    ASSERT_NE(input, nullptr);
    // This has to succeed, so it comes before the failing step is set; it is the value that must
    // survive.
    ASSERT_TRUE(AppDataLocal.setString(CString("winpos-input-pos"), CString("120 80"), nullptr));
    const viewtest::Attrs attrs = {{"is-window-position-stored", "true"},
                                   {"is-window-position-storing-enabled", "true"},
                                   {"window-position-id", "pos"}};
    AppDataLocal.getReplacer().setFailingStep(CFileReplacer::Step::Write);
    CView* still = open(view(input, "other"), "test:window", "stored", attrs);
    ASSERT_NE(still, nullptr) << ::testing::PrintToString(lastError);
    // Empties the console, so that the count below covers only what closing the window logs.
    console.take();
    still->release();
    EXPECT_EQ(countLines(console.take(), "File write error."), 0);

    CView* moved = open(view(input, "other"), "test:window", "stored", attrs);
    ASSERT_NE(moved, nullptr) << ::testing::PrintToString(lastError);
    // Moved away from the restored (620, 380), which gives the close something to write: it would
    // have stored "300 150".
    ASSERT_EQ(rendererOf(moved)->setAttribute(CString("x"), 800, false), 0);
    ASSERT_EQ(rendererOf(moved)->setAttribute(CString("y"), 450, true), 0);
    console.take();
    moved->release();
    const Lines log = console.take();
    EXPECT_EQ(countLines(log, "File write error. The change was not stored."), 1) << ::testing::PrintToString(log);
    // The store outlives this test, so the failure is switched off here; left on, it would make
    // the writes of later tests fail.
    AppDataLocal.getReplacer().setFailingStep(CFileReplacer::Step::None);
    // Drops what the store holds in memory, so the value read next comes from the file and shows
    // what was really kept there.
    AppDataLocal.reset();
    EXPECT_EQ(str(AppDataLocal.getString(CString("winpos-input-pos"), CString())), "120 80");
}

// Needs no window or store, as both conversions are static; hence the plain TEST without the
// fixture.
TEST(WindowPositionText, ReadAndWrittenInUnscaledPoints)
{
    struct Case {
        const char* text;
        double scale;
        bool read;
        CPoint expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Exactly two whole numbers that fit 32 bits are accepted, with an optional sign and extra
    // blanks around them; a tab is no blank. Reading multiplies by the scale: "-40 +7" at 2.0
    // gives (-80, 14). A scale that is zero, negative or not a number counts as 1, so a position
    // is still read.
    const std::vector<Case> cases = {
        {"120 80", 1.5, true, {180, 120}},
        {"120  80", 1.5, true, {180, 120}},
        {" 120 80 ", 1.0, true, {120, 80}},
        {"-40 +7", 2.0, true, {-80, 14}},
        {"2147483647 -2147483648", 1.0, true, {2147483647.0, -2147483648.0}},
        {"120 80", 0.0, true, {120, 80}},
        {"120 80", -2.0, true, {120, 80}},
        {"120 80", nan, true, {120, 80}},
        {"120", 1.5, false, {}},
        {"1 2 3", 1.5, false, {}},
        {"", 1.0, false, {}},
        {"120 8x", 1.0, false, {}},
        {"1.5 2", 1.0, false, {}},
        {"2147483648 0", 1.0, false, {}},
        {"0 -2147483649", 1.0, false, {}},
        {"- 5", 1.0, false, {}},
        {"120\t80", 1.0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPoint point(-1.0, -1.0);
        EXPECT_EQ(CWindowRenderer::parseWindowPosition(CString(c.text), c.scale, point), c.read);
        // The point is compared only after a successful read; what it holds after a refusal is not
        // laid down by this test.
        if (c.read) {
            EXPECT_EQ(point.x, c.expected.x);
            EXPECT_EQ(point.y, c.expected.y);
        }
    }
    // Writing divides by the scale, 180 / 1.5 = 120, and rounds to whole numbers: -10.4 becomes
    // -10 and 10.5 becomes 11. As in reading, an unusable scale counts as 1.
    EXPECT_EQ(str(CWindowRenderer::formatWindowPosition(180.0, 120.0, 1.5)), "120 80");
    EXPECT_EQ(str(CWindowRenderer::formatWindowPosition(-10.4, 10.5, 1.0)), "-10 11");
    EXPECT_EQ(str(CWindowRenderer::formatWindowPosition(50.0, 60.0, nan)), "50 60");
    EXPECT_EQ(str(CWindowRenderer::formatWindowPosition(50.0, 60.0, 0.0)), "50 60");
}

// Adds an input window at (500, 300) that serves as parent of the stored windows. Their stored
// positions are offsets from it, so the expected numbers in these tests are that origin plus or
// minus the stored pair.
class WindowPositions : public WindowPlacement {
protected:
    // The stored window below a view of the input window, whose window is then its parent.
    CView* openStored(const char* name, const viewtest::Attrs& extra = {})
    {
        // The origin (10, 20) is the fallback: a window found there was not restored. It is a
        // place on the screen, not an offset from the parent.
        viewtest::Attrs attrs = {{"is-window-position-stored", "true"},
                                 {"is-window-position-storing-enabled", "true"},
                                 {"window-position-id", "pos"},
                                 {"window-x", "10"},
                                 {"window-y", "20"}};
        // Appended after the defaults, because for a name given twice the later value counts. The
        // cases that disable storing or empty the id depend on this.
        for (const auto& a : extra)
            attrs.push_back(a);
        return open(view(input, "other"), "test:window", name, attrs);
    }

    void SetUp() override
    {
        // The base must have run first: the input window opened next needs the manager and the
        // stores it prepares.
        WindowPlacement::SetUp();
        input = openInput("input", {{"window-x", "500"}, {"window-y", "300"}});
        ASSERT_NE(input, nullptr);
    }

    CView* input = nullptr;
};

TEST_F(WindowPositions, RestoredRelativeToTheParentWindow)
{
    struct Case {
        const char* name;
        const char* stored;
        viewtest::Attrs extra;
        CPoint expected;
    };
    // Restored positions are added to the parent's origin: 500 + 120 = 620 and 300 + 80 = 380.
    // Only then is the sum clamped: 5500 and -600 become 1920 - 300 = 1620 and 0. Text that does
    // not read as two numbers leaves the window at its fallback, with no half-restored position.
    const std::vector<Case> cases = {
        {"two numbers", "120 80", {}, {620, 380}},
        {"two blanks count as one", "120  80", {}, {620, 380}},
        {"clamped into the desktop", "5000 -900", {}, {1620, 0}},
        {"one number restores nothing", "120", {}, {10, 20}},
        {"three numbers restore nothing", "120 80 5", {}, {10, 20}},
        {"no number restores nothing", "left top", {}, {10, 20}},
        {"storing disabled restores nothing", "120 80", {{"is-window-position-storing-enabled", "false"}}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppDataLocal.setString(CString("winpos-input-pos"), CString(c.stored), nullptr);
        CView* stored = openStored("stored", c.extra);
        ASSERT_NE(stored, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(placed(stored).x, c.expected.x);
        EXPECT_EQ(placed(stored).y, c.expected.y);
        stored->release();
    }
}

TEST_F(WindowPositions, StoredWhenTheWindowGoes)
{
    CView* stored = openStored("stored");
    ASSERT_NE(stored, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(stored);
    ASSERT_EQ(renderer->setAttribute(CString("x"), 700, false), 0);
    ASSERT_EQ(renderer->setAttribute(CString("y"), 450, true), 0);
    stored->release();
    // The offset from the parent: 700 - 500 = 200 and 450 - 300 = 150.
    EXPECT_EQ(str(AppDataLocal.getString(CString("winpos-input-pos"), CString())), "200 150");

    // Globally stored windows use the global store.
    stored = openStored("global", {{"is-window-position-stored-globally", "true"}});
    ASSERT_NE(stored, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_EQ(rendererOf(stored)->setAttribute(CString("x"), 530, true), 0);
    stored->release();
    // Only x was changed, so y is still the fallback 20: 530 - 500 = 30 and 20 - 300 = -280. A
    // negative offset is valid and means above or left of the parent. The key is the same as in
    // the local store, so just the store tells the two apart.
    EXPECT_EQ(str(AppDataGlobal.getString(CString("winpos-input-pos"), CString())), "30 -280");
}

// A stored position whose file does not read is no position: the window opens where its
// description puts it, the file is kept aside with one line naming the copy, and the position
// stored when the window goes is written beside it. Damaged again, it is kept as a second copy.
TEST_F(WindowPositions, ADamagedPositionIsKeptAsideAndTheNextOneStoredBesideIt)
{
    // Where the local store keeps this key below the temporary folder. The test damages the file
    // directly, so the path must match the store's own layout.
    const std::filesystem::path file = prefs.folder / "user/Quenlor/Audio Plug-Ins/Dravel/winpos-input-pos";
    for (const apptest::BlockDamageCase& entry : apptest::BlockDamages) {
        SCOPED_TRACE(entry.name);
        AppDataLocal.reset();
        // Clears the copies left by the previous kind of damage too; otherwise numbering would not
        // begin again at ".damaged".
        std::filesystem::remove_all(file.parent_path());
        AppDataLocal.setString(CString("winpos-input-pos"), CString("120 80"), nullptr);
        // Made from a file the store wrote itself, so the damage is the only thing wrong with it.
        const std::string damaged = apptest::damagedBlock(apptest::fileBytes(file), entry.damage);
        std::vector<std::string> kept;
        for (const char* copy : {".damaged", ".damaged-2"}) {
            // Without this the store could answer from memory and not notice the damaged file
            // written next.
            AppDataLocal.reset();
            apptest::writeFileBytes(file, damaged);
            console.take();
            CView* stored = openStored("stored");
            ASSERT_NE(stored, nullptr) << ::testing::PrintToString(lastError);
            EXPECT_EQ(placed(stored).x, 10.0);
            EXPECT_EQ(placed(stored).y, 20.0);
            // Holds one name in the first round and both in the second, so the check after the
            // close also shows that the second copy did not overwrite the first.
            kept.push_back(file.string() + copy);
            EXPECT_EQ(countLines(console.take(), "Application data 'winpos-input-pos' could not be read; it was kept as '" +
                                                     kept.back() + "'."),
                      1);
            ASSERT_EQ(rendererOf(stored)->setAttribute(CString("x"), 700, false), 0);
            ASSERT_EQ(rendererOf(stored)->setAttribute(CString("y"), 450, true), 0);
            stored->release();
            for (const std::string& copyFile : kept)
                EXPECT_EQ(apptest::fileBytes(copyFile), damaged) << copyFile;
            // Forces a read from disk, which shows that the newly stored file is whole and
            // readable beside the damaged copies.
            AppDataLocal.reset();
            EXPECT_EQ(str(AppDataLocal.getString(CString("winpos-input-pos"), CString())), "200 150");
        }
    }
}

TEST_F(WindowPositions, AMissingIdFailsAndAnEmptyParentIdIsLogged)
{
    // A window that stores its position must have an id of its own, as the key is built from it.
    // Creation fails outright.
    EXPECT_EQ(openStored("stored", {{"window-position-id", ""}}), nullptr);
    ASSERT_FALSE(lastError.empty());
    EXPECT_EQ(lastError[0], "Window position ID is empty.");

    // The parent's id is the other part of the key. Its absence is treated more mildly: the window
    // still opens and one line is logged.
    ASSERT_EQ(input->setAttribute(CString("window-position-id"), CString(), true), 0);
    console.take();
    CView* stored = openStored("stored");
    ASSERT_NE(stored, nullptr) << ::testing::PrintToString(lastError);
    const Lines log = console.take();
    EXPECT_EQ(countLines(log, "Parent window position ID is empty. // "), 1) << ::testing::PrintToString(log);
}

TEST_F(WindowPositions, AWindowReleasedBeforeItsContentWasReadyStoresNothing)
{
    // A pair that differs from whatever the failed window could have had as its position, so a
    // write on its release would be noticed.
    AppDataLocal.setString(CString("winpos-input-pos"), CString("1 2"), nullptr);
    CView* broken = open(view(input, "other"), "test:stored-broken", "broken");
    ASSERT_EQ(broken, nullptr);
    ASSERT_FALSE(lastError.empty());
    // The error comes from the window's content, so the window is already partly made when it is
    // released; it has no settled position, and storing one would overwrite the user's.
    EXPECT_EQ(lastError[0], "Invalid placement 'nowhere'.");
    EXPECT_EQ(str(AppDataLocal.getString(CString("winpos-input-pos"), CString())), "1 2");
}

} // namespace
} // namespace lumo::inputtest
