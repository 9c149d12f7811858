// The windows the main window opens from its own controls, reached by injected input only: the
// version history from the button beside the status line, the copy window from a right-click on
// a band read-out, and each read-out's keyboard when a click gives it the focus. Each window is
// found as the opener's popup and holds what its template makes.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include <string>

namespace dravelhost::test {
namespace {

class EditorOpeners : public ProbedPopupTest {
protected:
    EditorOpeners() : ProbedPopupTest("dravel-editor-openers") { }

    static std::string centre(const Box& box)
    {
        return std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
    }

    // The opener's popup whose part has the attribute, "" when it has none.
    std::string popupOf(const std::string& opener, const std::string& part, const char* probe)
    {
        std::string value;
        for (int serial = 1; serial < 20; ++serial) {
            const std::string path = opener + ".popup-" + std::to_string(serial);
            if (probeAttr(path + part, probe, value))
                return path;
        }
        return "";
    }


    // Band 2's marker pressed and let go on the equalizer: the read-outs then edit band 2.
    void selectSecondBand()
    {
        const std::string at = std::to_string(mainwindow::EqCurves.left + OpenersBand2X) + " " +
                               std::to_string(mainwindow::EqCurves.top + mainwindow::EqCurves.height / 2);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4", "move " + restPoint(),
             "frames 2"});
        ASSERT_EQ(attr("ui.main-window.band-frame.gain", "element"), "1");
    }

    // The second band's marker lies this far into the curves' area (its default frequency).
    static constexpr double OpenersBand2X = 88;
};

TEST_F(EditorOpeners, TheButtonBesideTheStatusLineOpensTheVersionHistory)
{
    const size_t before = windowCount();
    click(mainwindow::WhatsNewButton);
    session->advanceFrames(4);
    ASSERT_EQ(windowCount(), before + 1);
    const std::string popup = popupOf("ui.main-window.whats-new-button", ".content.history", "text-source");
    ASSERT_NE(popup, "");
    EXPECT_EQ(attr(popup, "title"), "What's new");
    // The window's text is the version history.
    EXPECT_EQ(attr(popup + ".content.history", "text-source"), "^dynlist-whats-new");

    // A second press on the button closes it again.
    click(mainwindow::WhatsNewButton);
    session->advanceFrames(4);
    EXPECT_EQ(windowCount(), before);
}

TEST_F(EditorOpeners, ARightClickOnABandReadOutOpensTheCopyWindowOverIt)
{
    ASSERT_NO_FATAL_FAILURE(selectSecondBand());
    const struct {
        const char* readout;
        Box box;
    } readouts[] = {{"freq", mainwindow::BandFreq}, {"gain", mainwindow::BandGain}, {"bw", mainwindow::BandWidth}};
    for (const auto& entry : readouts) {
        SCOPED_TRACE(entry.readout);
        const std::string opener = std::string("ui.main-window.band-frame.") + entry.readout;
        const size_t before = windowCount();
        const std::string at = centre(entry.box);
        run({"move " + at, "frames 1", "press R " + at, "release R " + at, "frames 4"});
        ASSERT_EQ(windowCount(), before + 1);
        const std::string popup = popupOf(opener, ".copy", "title");
        ASSERT_NE(popup, "");
        EXPECT_EQ(attr(popup + ".copy", "title"), "Copy");
        EXPECT_EQ(attr(popup + ".paste", "title"), "Paste");
        // The window is a popup: a press elsewhere in the editor closes it.
        run({"move " + restPoint(), "frames 1", "press L " + restPoint(), "release L " + restPoint(), "frames 4"});
        EXPECT_EQ(windowCount(), before);
    }
}

// Each band read-out opens its own keyboard as a click gives it the focus ("show-virtual-keyboard"
// is on by default); typing still reaches the read-out.
TEST_F(EditorOpeners, AClickOnABandReadOutOpensItsKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(selectSecondBand());
    const struct {
        const char* readout;
        Box box;
        const char* title; // of the keyboard's window
    } readouts[] = {{"freq", mainwindow::BandFreq, "Frequency"},
                    {"gain", mainwindow::BandGain, "Value"},
                    {"bw", mainwindow::BandWidth, "Value"}};
    for (const auto& entry : readouts) {
        SCOPED_TRACE(entry.readout);
        const std::string opener = std::string("ui.main-window.band-frame.") + entry.readout;
        const size_t before = windowCount();
        const std::string at = centre(entry.box);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
        EXPECT_EQ(windowCount(), before + 1);
        const std::string keyboard = popupOf(opener, ".keys-5.CAPS", "title");
        ASSERT_NE(keyboard, "");
        EXPECT_EQ(attr(keyboard, "title"), entry.title);
        // A press elsewhere takes the focus away, and the keyboard goes with it.
        run({"move " + restPoint(), "frames 1", "press L " + restPoint(), "release L " + restPoint(), "frames 8"});
        EXPECT_EQ(windowCount(), before);
    }
}

} // namespace
} // namespace dravelhost::test
