#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace lumo {
namespace {

// A main display of 1440 × 900 with a 25-point bar on top, and a second display to its right
// whose bottom sits 180 points higher.
std::vector<ScreenInfo> twoScreens()
{
    return {
        {{0, 0, 1440, 900}, {0, 0, 1440, 875}},
        {{1440, 180, 1024, 768}, {1440, 180, 1024, 768}},
    };
}

TEST(WindowSystem, ScreensComeFromTheListAndFlipWithTheMainDisplayHeight)
{
    WindowSystem system;
    ASSERT_EQ(system.screens().size(), 1u);
    EXPECT_EQ(system.mainScreen().frame, (NativeRect{0, 0, 1920, 1080}));
    EXPECT_EQ(system.flipY(0), 1080);

    system.setScreens(twoScreens());
    EXPECT_EQ(system.mainScreen(), twoScreens()[0]);
    // The second display is taller and placed higher, yet only the main one sets the flip.
    EXPECT_EQ(system.flipY(0), 900);
    EXPECT_EQ(system.flipY(900), 0);
    EXPECT_EQ(system.flipY(1000), -100);
    EXPECT_EQ(system.flipY(system.flipY(123.25)), 123.25);

    struct Case {
        const char* name;
        NativePoint point; // upward
        int screen;        // index, or -1 for none
    };
    const Case cases[] = {
        {"main, bottom-left corner", {0, 0}, 0},
        {"main, just inside the top-right", {1439.5, 899.5}, 0},
        {"right edge of main is the second's left edge", {1440, 500}, 1},
        {"below the second display", {1500, 100}, -1},
        {"top edge of the second is outside it", {2000, 948}, -1},
        {"left of everything", {-1, 10}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = system.screenContaining(c.point);
        if (c.screen < 0)
            EXPECT_FALSE(found);
        else
            EXPECT_EQ(found, twoScreens()[c.screen]);
    }

    system.setScreens({});
    EXPECT_EQ(system.flipY(10), -10);
    EXPECT_FALSE(system.screenContaining({0, 0}));
}

TEST(WindowSystem, AWindowIsOnTheScreenThatHoldsMostOfIt)
{
    WindowSystem system;
    system.setScreens(twoScreens());
    const auto window = system.createWindow({1300, 400, 200, 100}); // 140 on main, 60 on the second
    EXPECT_EQ(window->screen(), twoScreens()[0]);
    window->setFrame({1400, 400, 200, 100}, false);
    EXPECT_EQ(window->screen(), twoScreens()[1]);
    window->setFrame({5000, 5000, 200, 100}, false);
    EXPECT_FALSE(window->screen());
}

TEST(WindowSystem, NewWindowsAreHiddenBorderlessAndSizeTheirContentView)
{
    WindowSystem system;
    const auto window = system.createWindow({100, 200, 300, 150});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->frame(), (NativeRect{100, 200, 300, 150}));
    EXPECT_EQ(window->level(), WindowLevel::Normal);
    EXPECT_FALSE(window->hasShadow());
    EXPECT_TRUE(window->canBecomeKey());
    ASSERT_TRUE(window->contentView());
    EXPECT_EQ(window->contentView()->frame(), (NativeRect{0, 0, 300, 150}));
    EXPECT_EQ(window->contentView()->window(), window.get());
    EXPECT_EQ(window->contentView()->surface().width(), 300);
    EXPECT_EQ(window->system(), &system);
    EXPECT_EQ(window->convertToScreen({10, 20}), (NativePoint{110, 220}));

    window->setFrame({50, 60, 320.4, 99.6}, false);
    EXPECT_EQ(window->contentView()->frame(), (NativeRect{0, 0, 320.4, 99.6}));
    EXPECT_EQ(window->contentView()->surface().width(), 320);
    EXPECT_EQ(window->contentView()->surface().height(), 100);
    window->setHasShadow(true);
    EXPECT_TRUE(window->hasShadow());
}

struct OrderStep {
    const char* action; // "front <w>", "key <w>", "out <w>", "level <w> <n|m|p>", "close <w>"
    const char* order;  // the visible windows front to back, by letter
    char key;           // the key window, or '-'
};

TEST(WindowSystem, LevelsKeepTheirOrderWhateverIsBroughtForward)
{
    WindowSystem system;
    std::vector<std::shared_ptr<NativeWindow>> windows;
    for (int i = 0; i < 4; ++i)
        windows.push_back(system.createWindow({10.0 * i, 10, 100, 100}));
    const auto byLetter = [&](char c) { return windows[c - 'a']; };
    windows[3]->setCanBecomeKey(false); // d: a pop-up that never takes the keys

    const OrderStep steps[] = {
        {"front a", "a", '-'},
        {"front b", "ba", '-'},
        {"key a", "ab", 'a'},
        {"level c m", "ab", 'a'}, // hidden: a new level alone shows nothing
        {"front c", "cab", 'a'},
        {"key b", "cba", 'b'},    // a normal window stays behind the modal panel
        {"level d p", "cba", 'b'},
        {"key d", "dcba", 'b'},   // shown in front of all, but cannot become key
        {"level a p", "adcb", 'b'}, // a visible window moves to the front of its new level
        {"level a n", "dcab", 'b'},
        {"out b", "dca", '-'},
        {"front b", "dcba", '-'},
        {"close c", "dba", '-'},
        {"close c", "dba", '-'},  // closing twice changes nothing
        {"front c", "dba", '-'},  // a closed window never shows again
    };
    for (const OrderStep& step : steps) {
        SCOPED_TRACE(step.action);
        const std::string action = step.action;
        const auto window = byLetter(action.at(action.find(' ') + 1));
        if (action.rfind("front", 0) == 0)
            window->orderFront();
        else if (action.rfind("key", 0) == 0)
            window->orderFrontAndMakeKey();
        else if (action.rfind("out", 0) == 0)
            window->orderOut();
        else if (action.rfind("close", 0) == 0)
            window->close();
        else {
            const char level = action.back();
            window->setLevel(level == 'p' ? WindowLevel::PopUpMenu : level == 'm' ? WindowLevel::ModalPanel : WindowLevel::Normal);
        }
        std::string order;
        for (NativeWindow* w : system.orderedWindows())
            for (size_t i = 0; i < windows.size(); ++i)
                if (windows[i].get() == w)
                    order += static_cast<char>('a' + i);
        EXPECT_EQ(order, step.order);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(system.orderIndex(byLetter(order[i]).get()), static_cast<std::int64_t>(i));
        NativeWindow* key = system.keyWindow();
        EXPECT_EQ(key ? static_cast<char>('a' + (std::find_if(windows.begin(), windows.end(),
                                                       [key](const auto& w) { return w.get() == key; }) - windows.begin()))
                      : '-',
            step.key);
    }
    EXPECT_EQ(system.windows().size(), 3u);
    EXPECT_TRUE(byLetter('c')->isClosed());
}

// A child window (k, of b) comes right in front of its parent whenever the parent comes to the
// front, whatever the levels; a window is never made its own ancestor; a child let go of, or
// whose parent closed, orders as any window.
TEST(WindowSystem, ChildWindowsStayInFrontOfTheirParent)
{
    WindowSystem system;
    const auto a = system.createWindow({0, 0, 100, 100});
    const auto b = system.createWindow({10, 0, 100, 100});
    const auto k = system.createWindow({20, 0, 100, 100});
    k->setParentWindow(b.get());
    const auto order = [&] {
        std::string text;
        for (NativeWindow* w : system.orderedWindows())
            text += w == a.get() ? 'a' : w == b.get() ? 'b' : w == k.get() ? 'k' : '?';
        return text;
    };
    a->orderFront();
    b->orderFront();
    k->orderFront();
    EXPECT_EQ(order(), "kba");
    a->orderFrontAndMakeKey();
    EXPECT_EQ(order(), "akb");
    b->orderFrontAndMakeKey(); // a click on the parent
    EXPECT_EQ(order(), "kba");
    EXPECT_EQ(system.keyWindow(), b.get());
    b->setLevel(WindowLevel::PopUpMenu);
    a->setLevel(WindowLevel::PopUpMenu);
    EXPECT_EQ(order(), "akb");
    b->orderFront();
    EXPECT_EQ(order(), "kba") << "in front of its parent, above its own level";
    b->setParentWindow(k.get());
    EXPECT_EQ(b->parentWindow(), nullptr) << "k's parent cannot be its child";
    k->setParentWindow(nullptr);
    a->orderFront();
    b->orderFront();
    EXPECT_EQ(order(), "bak");
    k->setParentWindow(b.get());
    EXPECT_EQ(order(), "kba") << "given a parent, a visible window comes in front of it";
    b->close();
    EXPECT_EQ(k->parentWindow(), nullptr);
    a->orderFront();
    EXPECT_EQ(order(), "ak");
}

TEST(WindowSystem, KeyAndFocusFollowWhatTheWindowMayTake)
{
    WindowSystem system;
    const auto window = system.createWindow({0, 0, 100, 100});
    window->orderFrontAndMakeKey();
    ASSERT_TRUE(window->isKey());
    window->setCanBecomeKey(false); // a window turned into a popup gives the keys up
    EXPECT_FALSE(window->isKey());
    EXPECT_EQ(system.keyWindow(), nullptr);

    const auto inside = std::make_shared<NativeView>(NativeRect{1, 1, 10, 10});
    const auto outside = std::make_shared<NativeView>(NativeRect{1, 1, 10, 10});
    window->contentView()->addSubview(inside);
    EXPECT_FALSE(window->setFocusView(outside.get()));
    EXPECT_TRUE(window->setFocusView(inside.get()));
    EXPECT_EQ(window->focusView(), inside.get());
    window->setContentView(std::make_shared<NativeView>()); // a new content tree has no focus yet
    EXPECT_EQ(window->focusView(), nullptr);
    EXPECT_EQ(window->contentView()->frame(), (NativeRect{0, 0, 100, 100}));
    EXPECT_TRUE(window->setFocusView(nullptr));
}

TEST(WindowSystem, ViewsWithoutAWindowOfTheirOwnAreNotFoundInTheOrder)
{
    WindowSystem system;
    const auto host = system.createWindow({0, 0, 500, 400});
    host->orderFront();
    // An editor embedded in the host's view has no window of its own to look up.
    const auto hostView = std::make_shared<NativeView>(NativeRect{0, 0, 500, 400});
    host->setContentView(hostView);
    const auto embedded = std::make_shared<NativeView>(NativeRect{0, 0, 480, 380});
    hostView->addSubview(embedded);
    EXPECT_EQ(embedded->window(), host.get()); // the view lies in the host's window...
    EXPECT_EQ(system.orderIndex(host.get()), 0);
    EXPECT_EQ(system.orderIndex(nullptr), WindowSystem::NotFound); // ...but has none of its own

    const auto hidden = system.createWindow({0, 0, 10, 10});
    EXPECT_EQ(system.orderIndex(hidden.get()), WindowSystem::NotFound);
    hidden->orderFront();
    EXPECT_EQ(system.orderIndex(hidden.get()), 0);
    EXPECT_EQ(system.orderIndex(host.get()), 1);
    hidden->close();
    EXPECT_EQ(system.orderIndex(hidden.get()), WindowSystem::NotFound);
    EXPECT_EQ(WindowSystem::NotFound, 0x7FFFFFFFFFFFFFFFll);
}

TEST(WindowSystem, TerminationIsOnlyRecordedAndTheCurrentSystemIsCleared)
{
    {
        WindowSystem system;
        EXPECT_EQ(WindowSystem::current(), nullptr);
        system.makeCurrent();
        EXPECT_EQ(WindowSystem::current(), &system);
        system.requestTermination();
        system.requestTermination();
        EXPECT_EQ(system.terminationRequests(), 2); // and the test process is still here
    }
    EXPECT_EQ(WindowSystem::current(), nullptr);
}

TEST(WindowSystem, WindowsHeldAfterTheSystemIsGoneStaySafe)
{
    std::shared_ptr<NativeWindow> survivor;
    {
        WindowSystem system;
        survivor = system.createWindow({0, 0, 10, 10});
        survivor->orderFrontAndMakeKey();
    }
    EXPECT_EQ(survivor->system(), nullptr);
    survivor->orderFront();
    survivor->setLevel(WindowLevel::PopUpMenu);
    EXPECT_FALSE(survivor->isKey());
    EXPECT_FALSE(survivor->screen());
    survivor->close();
    EXPECT_TRUE(survivor->isClosed());
}

} // namespace
} // namespace lumo
