// The product's editor description under settings that other software may have stored, and the
// timers it declares: every timer runs at the sanitised shared rate, every declared interval
// timer ticks within its period, and no window of the description complains of a colour.
#include "ProductEditorTree.h"

#include "CIntervalTimer.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CVizExchange.h"
#include "CWindowRenderer.h"
#include "CWriteSeqBuffer.h"

#include <algorithm>
#include <cmath>

namespace lumo::producttest {
namespace {

using Lines = std::vector<std::string>;
using testsupport::str;

// Every object of a class below root, depth first.
template <class T>
void collect(CObject* root, std::vector<T*>& out)
{
    if (auto* found = dynamic_cast<T*>(root))
        out.push_back(found);
    for (int i = 0; i < root->getChilds().getCount(); ++i)
        collect(root->getChilds()[i].get(), out);
}

int countContaining(const Lines& lines, const std::string& part)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// The lines that say a colour was missing or a view's colour slot was wrong.
Lines colourComplaints(const Lines& lines)
{
    Lines found;
    for (const std::string& line : lines)
        if (line.find("Color not found") != std::string::npos || line.find("WRONG SLOT INDEX") != std::string::npos)
            found.push_back(line);
    return found;
}

class ProductEditorTimers : public ProductEditorTree {
protected:
    // Stores the shared frame rate as another program may have, before the editor opens.
    void storeFrameRate(const char* text)
    {
        AppDataGlobal.setString(CString("frames-per-second"), CString(text), nullptr);
    }

    // Opens the error window under the cabinet selector, as a failed impulse load does, and the
    // quick preset button's list as a press on the button does, so that every window of the
    // description is open.
    void openEveryWindow()
    {
        auto* selector = find<CView>("ui.main-window.cabinet-panel.cab-selector");
        ASSERT_NE(selector, nullptr);
        selector->showError(CString("Disk full."), CString("Saving"), false);
        auto* button = find<CView>("ui.main-window.title-frame.button-popup-presets-quick");
        ASSERT_NE(button, nullptr);
        CObject::CAttributeMap params;
        params[CString("popup-tag")] = CString("ui:window-app-popup-list");
        params[CString("popup-text-source")] = button->getStringAttribute(CString("presets-list"));
        ASSERT_TRUE(expectNoError(button->runEvent(CString("popup-toggle"), params)));
        frame(2);
        // The main window is embedded in the host's view: only the two popups are windows.
        ASSERT_EQ(windows.orderedWindows().size(), 2u) << "the error window and the preset list";
    }

    // The interval timers of the tree by full name, with their interval and last tick.
    struct TimerState {
        std::string name;
        double interval;
        double lastTick;
    };
    std::vector<TimerState> intervalTimers()
    {
        std::vector<CIntervalTimer*> timers;
        collect(editor, timers);
        std::vector<TimerState> out;
        for (CIntervalTimer* timer : timers)
            out.push_back({str(timer->getFullName()), timer->getInterval(), timer->getLastTickTime()});
        return out;
    }
};

// A stored rate of 0, a text or one above 1000 once froze the road from the engine (the client
// connector drained once per 1,000 s) and every timer made from the interval-timer template: now
// each runs at 40 per second, and a message the engine queues reaches the editor within two frames.
TEST_F(ProductEditorTimers, AWildStoredFrameRateLeavesEveryTimerAtFortyPerSecond)
{
    for (const char* stored : {"0", "text", "5000", "-3"}) {
        SCOPED_TRACE(stored);
        storeFrameRate(stored);
        ASSERT_TRUE(openEditor());
        EXPECT_EQ(countContaining(console.lines, "Frame rate '" + std::string(stored) + "' is no number"), 1);

        // The timers that run at the shared rate (controls may run at rates of their own).
        std::vector<CUpdateTimer*> timers;
        collect(editor, timers);
        int shared = 0;
        for (CUpdateTimer* timer : timers) {
            const std::string name = str(timer->getName());
            if (name != "update-timer" && name != "render-timer" && name != "deactivate-timer")
                continue;
            ++shared;
            EXPECT_EQ(timer->getInterval(), 25) << str(timer->getFullName());
        }
        EXPECT_GE(shared, 3);
        auto* connector = find<CParamInterfaceClientConnectorUni>("ui.interface-client-connector");
        ASSERT_NE(connector, nullptr);
        auto* connectorTimer = dynamic_cast<CUpdateTimer*>(connector->getTimer());
        ASSERT_NE(connectorTimer, nullptr);
        EXPECT_EQ(connectorTimer->getInterval(), 25);
        auto* exchange = find<CVizExchange>("ui.viz-exchange");
        ASSERT_NE(exchange, nullptr);
        if (auto* vizTimer = dynamic_cast<CUpdateTimer*>(exchange->getTimer())) {
            EXPECT_EQ(vizTimer->getInterval(), 25);
        }

        // The engine's road: what it queues is drained within two frames.
        CBuffer<unsigned char, 48> message;
        CWriteSeqBuffer writer(256);
        ASSERT_TRUE(expectNoError(writer.writeString(CString("update-undo-history"))));
        writer.moveToBuffer(message);
        base->sendDataToClient(0, message);
        ASSERT_EQ(base->getQueuedCount(0), 1);
        frame(2);
        EXPECT_EQ(base->getQueuedCount(0), 0);

        // A good rate stored later moves every follower.
        storeFrameRate("50");
        frame();
        EXPECT_EQ(connectorTimer->getInterval(), 20);
        closeEditor();
        frame();
        console.lines.clear();
    }
}

// The caret's and the actual-position timers of every window are described in full: each has
// its update timer and ticks within its interval and one frame; none logs a missing one.
TEST_F(ProductEditorTimers, EveryDeclaredIntervalTimerTicksWithinItsPeriod)
{
    ASSERT_TRUE(openEditor());
    openEveryWindow();
    const std::vector<TimerState> before = intervalTimers();
    std::vector<std::string> names;
    double longest = 0.0;
    for (const TimerState& t : before) {
        names.push_back(t.name);
        longest = std::max(longest, t.interval);
    }
    for (const char* expected : {"ui.main-window.window-renderer.cursor-timer",
                                 "ui.main-window.window-renderer.update-actual-pos-timer"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // The two popups' renderers carry one each too.
    EXPECT_GE(before.size(), 4u) << ::testing::PrintToString(names);
    frame(static_cast<int>(std::ceil(longest / 0.025)) + 1);
    // Each timer still there has ticked (a waiting opener's timer may have gone with its wait).
    int checked = 0;
    for (const TimerState& t : before) {
        const auto* timer = dynamic_cast<CIntervalTimer*>(editor->findObject(CString(t.name.c_str())));
        if (timer == nullptr)
            continue;
        ++checked;
        EXPECT_GT(timer->getLastTickTime(), t.lastTick) << t.name;
    }
    EXPECT_GE(checked, 4);
    EXPECT_EQ(countContaining(console.lines, "No update timer"), 0) << ::testing::PrintToString(console.lines);
}

// No window of the description names a colour its palette lacks or a slot its view does not
// have: the main window, the error window and the popup list, opened and drawn.
TEST_F(ProductEditorTimers, NoWindowOfTheDescriptionComplainsOfAColour)
{
    ASSERT_TRUE(openEditor());
    openEveryWindow();
    frame(4);
    EXPECT_EQ(colourComplaints(console.lines), Lines());
}

} // namespace
} // namespace lumo::producttest
