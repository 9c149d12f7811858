// Opening and closing the editor's windows keeps nothing: every window the editor has, opened
// and closed again and again (by pressing what opens and closes it where the main window has
// such a control, and through the window opener as a control would elsewhere), and the editor
// itself, closed and opened again on one instance, leave the heap where the first opening and
// closing left it.
//
// The heap is counted to the byte, as the framework's allocators of the bundle and of this test
// count what they hand out (the C library's figures would hide it behind the pools' free lists,
// and would count what the host's side records). So a few rounds show what many would: a round
// that keeps even one block leaves the count above where it was, and a list that grows by a
// slot per round has to move to a larger block by its second and fourth rounds.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "CMemoryBlockPoolAllocator.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace dravelhost::test {
namespace {

// Openings and closings of each window after the first; each costs from one to a few tens of
// milliseconds (five times that under the sanitizers), the preset manager's the most.
constexpr int WindowRounds = 6;
// A new window's name carries the editor's next popup number, and where the last popup's name
// is kept, a name one digit longer may need the next larger block: the rounds run while every
// number has three digits (100 and up, and fewer than 1000 openings in all).
constexpr int NumberedBefore = 100;
// The editor's: each loads the whole editor description.
constexpr int EditorRounds = 4;

// How a window is opened and closed.
enum class Reach {
    Toggle,     // a press on its button opens it, a second press closes it
    PopupPress, // a press on its control opens it, a press elsewhere in the main window closes it
    PopupRight, // the same with the right button
    Opener,     // the main window's popup toggle with the tag and parameters, once to open and
                // once to close, as the buttons of other windows do
};

struct WindowCycleCase {
    const char* name;
    Reach reach;
    Box control; // for the presses
    const char* tag;
    const char* params;
};

const WindowCycleCase WindowCycleCases[] = {
    {"settings", Reach::Toggle, mainwindow::SettingsButton, "", ""},
    {"preset manager", Reach::Toggle, mainwindow::ManagerButton, "", ""},
    {"spectrum settings", Reach::Toggle, mainwindow::SpectrumSettingsButton, "", ""},
    {"what's new", Reach::Toggle, mainwindow::WhatsNewButton, "", ""},
    {"quick preset list", Reach::PopupPress, mainwindow::QuickPresets, "", ""},
    {"copy and paste", Reach::PopupRight, mainwindow::BandGain, "", ""},
    {"digit keyboard", Reach::PopupPress, mainwindow::BandGain, "", ""},
    {"frequency keyboard", Reach::PopupPress, mainwindow::BandFreq, "", ""},
    {"text keyboard", Reach::Opener, {}, "ui:virtual-keyboard", ""},
    {"error message", Reach::Opener, {}, "ui:win-error-message", "title=Cabinet;title-message=No impulse here."},
    {"message", Reach::Opener, {}, "ui:win-message", "title=Loading CSV file;title-message=File open error."},
    {"confirmation", Reach::Opener, {}, "ui:win-confirm", "title=Delete bank?;title-message=Are you sure?"},
    {"colour editor", Reach::Opener, {}, "ui:uicolor-editor",
     "store-name=uicolor-presets;store-name-user=uicolor-presets-user;param-registry=plugin.param-registry-uicolor"},
    {"colour presets", Reach::Opener, {}, "ui:presets",
     "title=UI Color Presets;store-name=uicolor-presets;store-name-user=uicolor-presets-user;"
     "param-registry=plugin.param-registry-uicolor"},
    {"value list", Reach::Opener, {}, "ui:window-app-popup-list",
     "popup-text-source=ui.palette.color-list;popup-text-sep=;"},
};

class EditorWindowCycles : public ProbedPopupTest {
protected:
    EditorWindowCycles() : ProbedPopupTest("dravel-window-cycles") { }

    static std::string centre(const Box& box)
    {
        return std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
    }

    long long heapBytes()
    {
        auto bundleBytes = fixtureEntry<DravelProductBytesInUseProc>(DRAVEL_PRODUCT_BYTES_IN_USE);
        return (bundleBytes != nullptr ? bundleBytes() : 0) + lumo::CMemoryBlockPoolAllocator::getBytesInUse();
    }

    void toggleOnMainWindow(const WindowCycleCase& c)
    {
        auto toggle = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        ASSERT_NE(toggle, nullptr);
        const std::string params = std::string("popup-tag=") + c.tag + (*c.params != 0 ? ";" : "") + c.params;
        ASSERT_TRUE(toggle(session->instance()->editor(), "ui.main-window", "popup-toggle", params.c_str()));
    }

    // One opening and closing; the window count says both happened.
    void cycle(const WindowCycleCase& c)
    {
        const std::string at = centre(c.control);
        const std::string rest = restPoint();
        switch (c.reach) {
        case Reach::Toggle:
            run({"move " + at, "press L " + at, "release L " + at, "frames 1"});
            ASSERT_EQ(windowCount(), 2u) << "opened";
            run({"press L " + at, "release L " + at, "frames 1"});
            break;
        case Reach::PopupPress:
        case Reach::PopupRight: {
            const std::string button = c.reach == Reach::PopupRight ? "R " : "L ";
            run({"move " + at, "press " + button + at, "release " + button + at, "frames 1"});
            ASSERT_EQ(windowCount(), 2u) << "opened";
            run({"move " + rest, "press L " + rest, "release L " + rest, "frames 2"});
            break;
        }
        case Reach::Opener:
            ASSERT_NO_FATAL_FAILURE(toggleOnMainWindow(c));
            session->advanceFrames(1);
            ASSERT_EQ(windowCount(), 2u) << "opened";
            ASSERT_NO_FATAL_FAILURE(toggleOnMainWindow(c));
            session->advanceFrames(1);
            break;
        }
        ASSERT_EQ(windowCount(), 1u) << "closed";
    }

    // Band 2's marker pressed and let go on the equalizer: the frame band's read-outs then edit
    // band 2, and a press on one opens its windows.
    void selectSecondBand()
    {
        const std::string at = std::to_string(mainwindow::EqCurves.left + 88) + " " +
                               std::to_string(mainwindow::EqCurves.top + mainwindow::EqCurves.height / 2);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4", "move " + restPoint(),
             "frames 2"});
    }
};

// After its first opening and closing, no later round of a window leaves more than that one
// left, and the last round leaves exactly what it found.
TEST_F(EditorWindowCycles, EveryWindowOpenedAndClosedAgainKeepsNothing)
{
    static_assert(NumberedBefore + std::size(WindowCycleCases) * (WindowRounds + 1) < 1000);
    ASSERT_NO_FATAL_FAILURE(selectSecondBand());
    // One of the cheapest windows takes the numbers below 100.
    const WindowCycleCase* cheapest = std::find_if(std::begin(WindowCycleCases), std::end(WindowCycleCases),
                                                   [](const WindowCycleCase& c) { return c.name == std::string("message"); });
    ASSERT_NE(cheapest, std::end(WindowCycleCases));
    for (int i = 0; i < NumberedBefore; ++i)
        ASSERT_NO_FATAL_FAILURE(cycle(*cheapest));
    for (const WindowCycleCase& c : WindowCycleCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(cycle(c));
        const long long afterFirst = heapBytes();
        for (int i = 1; i < WindowRounds; ++i)
            ASSERT_NO_FATAL_FAILURE(cycle(c));
        const long long beforeLast = heapBytes();
        ASSERT_NO_FATAL_FAILURE(cycle(c));
        const long long afterLast = heapBytes();
        EXPECT_LE(afterLast - afterFirst, 0) << "bytes kept over " << WindowRounds << " rounds";
        EXPECT_EQ(afterLast - beforeLast, 0) << "bytes kept by the last round";
    }
}

// The engine outlives its editor: closing the editor and opening it again on the same instance
// leaves the heap (the engine's included) where the first closing left it.
TEST_F(EditorWindowCycles, TheEditorClosedAndOpenedAgainKeepsNothingInTheEngine)
{
    session->close();
    session.reset();
    std::unique_ptr<HostedInstance> instance = makeInstance(2);
    ASSERT_TRUE(instance != nullptr && instance->error().empty());
    const auto round = [&] {
        session = std::make_unique<EditorSession>(log, effect(), loop, &clock, printed);
        session->useInstance(*instance);
        ASSERT_TRUE(session->open()) << session->error();
        session->advanceFrames(2);
        session->close();
        session.reset();
    };
    ASSERT_NO_FATAL_FAILURE(round());
    const long long afterFirst = heapBytes();
    for (int i = 1; i < EditorRounds; ++i)
        ASSERT_NO_FATAL_FAILURE(round());
    const long long beforeLast = heapBytes();
    ASSERT_NO_FATAL_FAILURE(round());
    EXPECT_LE(heapBytes() - afterFirst, 0) << "bytes kept over " << EditorRounds << " rounds";
    EXPECT_EQ(heapBytes() - beforeLast, 0) << "bytes kept by the last round";
}

} // namespace
} // namespace dravelhost::test
