// The product's editor opened by dravel-host's editor run, end to end: embedded at the size the
// editor asks for, driven by script commands on the host's loop with a manual clock, seen as
// PNGs, and closed without a trace.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "CMemoryReader.h"
#include "EditorPictureBox.h"
#include "LogCapture.h"
#include "MainWindowBoxes.h"
#include "NativeModifiers.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "PngWriter.h"
#include "ProcessRun.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The views these tests hover and press, in units from the main window's top-left corner: the
// gate switch carries a hint, the status line shows it.
constexpr Box Hinted = mainwindow::GateSwitch;
constexpr Box StatusLine = mainwindow::StatusLine;
constexpr Box QuickPresets = mainwindow::QuickPresets;
const std::string RestMove = "move " + std::to_string(mainwindow::RestX) + " " + std::to_string(mainwindow::RestY);
const std::string HintedMove = "move " + std::to_string(Hinted.centreX()) + " " + std::to_string(Hinted.centreY());
const std::string QuickPresetsAt = std::to_string(QuickPresets.centreX()) + " " + std::to_string(QuickPresets.centreY());
const std::string RestAt = std::to_string(mainwindow::RestX) + " " + std::to_string(mainwindow::RestY);

class ProductEditor : public ProductEditorTest {
protected:
    ProductEditor() : ProductEditorTest("dravel-editor") { }

    void SetUp() override
    {
        ProductEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        printed = open_memstream(&printedText, &printedSize);
        ASSERT_NE(printed, nullptr);
    }
    void TearDown() override
    {
        ProductEditorTest::TearDown();
        std::free(printedText);
    }

    // What the session printed so far.
    std::string output()
    {
        std::fflush(printed);
        return std::string(printedText, printedSize);
    }

    EditorSession& open()
    {
        EXPECT_TRUE(openSession()) << session->error();
        return *session;
    }

    PixelSurface picture() { return composeView(*session->hostView()); }

    // The front window's own pixels, as it shows them now: a window the editor opened over the
    // host's.
    static PixelSurface frontPicture()
    {
        EditorSession::windowSystem().displayAll();
        return composeView(*EditorSession::windowSystem().orderedWindows().front()->contentView());
    }

    // Opens the preset manager from the title bar and adds a bank, whose name editor then holds
    // the key focus in the manager's window.
    void openBankNameEditor()
    {
        const std::string button = at(mainwindow::ManagerButton.centreX(), mainwindow::ManagerButton.centreY());
        run({"move " + button, "frames 1", "press L " + button, "release L " + button, "wait 300"});
        ASSERT_EQ(EditorSession::windowSystem().orderedWindows().size(), 2u) << "the manager over the main window";
        // The bank list's "+", in points from the editor's top-left while the manager stands
        // where it opens.
        run({"move 17 487", "frames 1", "press L 17 487", "release L 17 487", "frames 4", RestMove, "frames 2"});
    }

    // The front window's picture in the snapshot folder, for people.
    static bool writeFrontPng(const char* name)
    {
        return frontPicture().writePng(testsupport::snapshotPath("EditorSession", name));
    }

    static std::string at(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

    char* printedText = nullptr;
    size_t printedSize = 0;
};


// The distinct colours inside a box.
size_t coloursIn(const PixelSurface& picture, const Box& box, double scale)
{
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (box.holds(x, y, scale)) {
                const std::uint8_t* p = picture.pixelAt(x, y);
                colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
            }
    return colours.size();
}

// The lines that say a colour was missing or a view's colour slot was wrong.
std::vector<std::string> colourComplaints(const std::vector<std::string>& lines)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find("Color not found") != std::string::npos || line.find("WRONG SLOT INDEX") != std::string::npos)
            found.push_back(line);
    return found;
}

TEST(EditorRenderPeriod, IsTheUpdateTimersRoundedPeriod)
{
    struct Case {
        double fps;
        int ms;
    };
    const Case cases[] = {{40, 25}, {60, 17}, {30, 33}, {400, 3}, {1000, 1}, {5000, 1},
                          {0, 1000000}, {-3, 1000000}, {0.5, 2000}, {NAN, 1000000}, {INFINITY, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(EditorSession::renderPeriodMs(c.fps), c.ms) << c.fps;
}

TEST_F(ProductEditor, TheMainWindowEmbedsDrawsTakesInputAndClosesWithoutATrace)
{
    const size_t idleTimers = loop.timerCount();
    EditorSession& editor = open();
    ASSERT_NE(editor.hostView(), nullptr);

    // The host window has the size GetViewSize gives, which follows the editor's scale: the
    // main window's 480 x 646 units times that scale.
    HostPoint size;
    ASSERT_EQ(editor.instance()->editor()->GetViewSize(&size), HostResults::Ok);
    const double scale = size.horizontal / 480.0;
    EXPECT_NEAR(size.vertical, 646.0 * scale, 1.0);
    const std::shared_ptr<NativeWindow> window = editor.instance()->view().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame().width, size.horizontal);
    EXPECT_EQ(window->frame().height, size.vertical);
    ASSERT_EQ(editor.hostView()->subviews().size(), 1u);
    EXPECT_EQ(editor.hostView()->subviews().front()->frame(),
              (NativeRect{0.0, 0.0, size.horizontal, size.vertical}));

    // The PNG holds what the editor rendered.
    editor.advanceFrames(2);
    const std::string path = testsupport::snapshotPath("EditorSession", "main-window.png");
    ASSERT_TRUE(editor.writeEditorPng(path)) << editor.error();
    const PixelSurface shown = picture();
    PngImage image;
    std::string error;
    ASSERT_TRUE(readPng(path, image, &error)) << error;
    ASSERT_EQ(image.width, shown.width());
    ASSERT_EQ(image.height, shown.height());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const std::uint8_t* want = shown.pixelAt(x, y);
            const std::uint8_t* got = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 3;
            differing += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
        }
    EXPECT_EQ(differing, 0);
    // Something was drawn: the background is not the black of an empty surface.
    EXPECT_NE(shown.pixelAt(shown.width() / 2, shown.height() / 2)[0], 0);

    // Before any press the editor has no focus: keys go on to the host.
    const size_t passedBefore = EditorSession::windowSystem().keysPassedToHost().size();
    run({"key a", "key return shift"});
    const std::vector<NativeKeyEvent>& passed = EditorSession::windowSystem().keysPassedToHost();
    ASSERT_EQ(passed.size(), passedBefore + 2);
    EXPECT_EQ(passed[passedBefore].characters, u"a");
    EXPECT_EQ(passed[passedBefore + 1].keyCode, 36);
    EXPECT_EQ(passed[passedBefore + 1].modifierFlags, NativeModifiers::Shift);
    EXPECT_NE(output().find("Key passed to the host: code 0 \"a\"\n"), std::string::npos) << output();
    EXPECT_NE(output().find("Key passed to the host: code 36 \"\\u000D\" shift\n"), std::string::npos) << output();

    // Hovering the gate switch writes its hint into the status object without an error and
    // changes no pixel outside that switch and the status line.
    run({RestMove, "frames 2"});
    const PixelSurface away = picture();
    LogCapture hoverLog;
    ASSERT_TRUE(hoverLog.start());
    run({HintedMove, "frames 2"});
    EXPECT_EQ(hoverLog.finish(), std::vector<std::string>());
    const PixelSurface over = picture();
    ASSERT_TRUE(editor.writeEditorPng(testsupport::snapshotPath("EditorSession", "hinted-hover.png")));
    int outside = 0;
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
            if (!Hinted.holds(x, y, scale) && !StatusLine.holds(x, y, scale) &&
                std::memcmp(away.pixelAt(x, y), over.pixelAt(x, y), 3) != 0)
                if (outside++ == 0)
                    ADD_FAILURE() << "first pixel changed outside at " << x << ", " << y;
    EXPECT_EQ(outside, 0);
    // The status line shows the hint: its text is drawn in a colour of its own over the line's.
    EXPECT_GT(changedPixels(away, over, StatusLine, scale), 0);
    EXPECT_GT(coloursIn(over, StatusLine, scale), coloursIn(away, StatusLine, scale));

    ASSERT_TRUE(editor.writeScreenPng(testsupport::snapshotPath("EditorSession", "screen.png")));

    editor.printWindows();
    EXPECT_NE(output().find("Open windows, front to back (1):\n  480 x 646 at 0, 0; level normal; "
                            "the host's window\n"),
              std::string::npos)
        << output();

    // DeleteViewContainer releases the whole editor: nothing logged, the host's view empty and
    // every timer of the editor gone from the loop.
    const std::shared_ptr<NativeView> hostContent = window->contentView();
    LogCapture closeLog;
    ASSERT_TRUE(closeLog.start());
    session->close();
    EXPECT_EQ(closeLog.finish(), std::vector<std::string>());
    EXPECT_TRUE(hostContent->subviews().empty());
    EXPECT_EQ(loop.timerCount(), idleTimers);
}

// The quick preset button opens its list as a window of its own, in front of the host's, which
// the screen picture shows; a press outside it closes it again.
TEST_F(ProductEditor, TheQuickPresetButtonOpensAListWindowThatAPressOutsideCloses)
{
    EditorSession& editor = open();
    editor.advanceFrames(2);
    WindowSystem& system = EditorSession::windowSystem();
    ASSERT_EQ(system.orderedWindows().size(), 1u);
    run({"press L " + QuickPresetsAt, "release L " + QuickPresetsAt, "wait 300"});
    ASSERT_EQ(system.orderedWindows().size(), 2u);
    NativeWindow* popup = system.orderedWindows().front();
    EXPECT_NE(popup, editor.instance()->view().window().get());

    // The screen picture holds the popup's own pixels where it lies.
    const std::string path = testsupport::snapshotPath("EditorSession", "popup-screen.png");
    ASSERT_TRUE(editor.writeScreenPng(path)) << editor.error();
    PngImage screen;
    std::string error;
    ASSERT_TRUE(readPng(path, screen, &error)) << error;
    const PixelSurface content = composeView(*popup->contentView());
    const NativeRect frame = popup->frame();
    const int left = static_cast<int>(frame.x);
    const int top = static_cast<int>(system.flipY(frame.y + frame.height));
    int differing = 0;
    for (int y = 0; y < content.height(); ++y)
        for (int x = 0; x < content.width(); ++x) {
            const int sx = left + x, sy = top + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            const std::uint8_t* got = screen.pixels.data() + (static_cast<size_t>(sy) * screen.width + sx) * 3;
            differing += std::memcmp(got, content.pixelAt(x, y), 3) != 0;
        }
    EXPECT_EQ(differing, 0);

    LogCapture closing;
    ASSERT_TRUE(closing.start());
    run({"press L " + RestAt, "release L " + RestAt, "frames 4"});
    EXPECT_EQ(closing.finish(), std::vector<std::string>());
    EXPECT_EQ(system.orderedWindows().size(), 1u);
}

// The preset manager's bank name editor takes the key focus: the keys that reached the host
// before it opened edit the name now, and none reaches the host until Return ends the edit.
TEST_F(ProductEditor, TheBankNameEditorTakesTheKeysFromTheHost)
{
    open();
    const std::vector<NativeKeyEvent>& passed = EditorSession::windowSystem().keysPassedToHost();
    const size_t unfocused = passed.size();
    run({"key R", "frames 2"});
    ASSERT_EQ(passed.size(), unfocused + 1);

    openBankNameEditor();
    const size_t before = passed.size();
    LogCapture typing;
    ASSERT_TRUE(typing.start());
    run({"key R", "key o", "key c", "key k", "key return", "frames 4"});
    EXPECT_EQ(typing.finish(), std::vector<std::string>());
    EXPECT_EQ(passed.size(), before);
    EXPECT_EQ(output().find("Key passed to the host: code 0 \"o\""), std::string::npos) << output();
    ASSERT_TRUE(writeFrontPng("bank-named.png"));
}

// Every colour the main window names is in the product's palette, and every frame's image set
// finds the colour slots it draws with: nothing is reported while the editor opens, is hovered,
// its quick preset list opens and closes, and the preset manager's name editor is typed into.
TEST_F(ProductEditor, TheMainWindowFindsEveryColourItNames)
{
    LogCapture log;
    ASSERT_TRUE(log.start());
    open();
    run({"frames 2", HintedMove, "frames 2", "move " + QuickPresetsAt, "frames 2", "press L " + QuickPresetsAt,
         "release L " + QuickPresetsAt, "wait 300", "press L " + RestAt, "release L " + RestAt, "frames 2"});
    openBankNameEditor();
    run({"key a", "key b", "key c", "key return", "frames 2"});
    session->close();
    const std::vector<std::string> lines = log.finish();
    EXPECT_EQ(colourComplaints(lines), std::vector<std::string>());
    // The capture saw the editor's log: the palette announces its start-up there.
    bool paletteLogged = false;
    for (const std::string& line : lines)
        paletteLogged |= line.find("Dynamic palette init time 2") != std::string::npos;
    EXPECT_TRUE(paletteLogged);
    // The embedded ramp cache held every colour as the embedded theme builds it: the palette
    // rebuilt nothing, so it stored no cache, and nothing changed the theme.
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs))
        if (entry.path().filename().string().find("palette") != std::string::npos)
            stored.push_back(entry.path().string());
    EXPECT_EQ(stored, std::vector<std::string>());
}

// The lines that say the description named something that is not there.
std::vector<std::string> descriptionComplaints(const std::vector<std::string>& lines)
{
    std::vector<std::string> found = colourComplaints(lines);
    for (const std::string& line : lines)
        if (line.find("Creating CObject") != std::string::npos ||
            line.find("Target object not found") != std::string::npos)
            found.push_back(line);
    return found;
}

// The quick preset menu through the script CTest gives dravel-host: the press opens the bank
// rows, "Factory ROM" opens its presets beside them, and the pick of "Clean Edge" becomes the
// engine's values; the script ends with the menu and that sub-list open again. Nothing the
// description names is missing on the way.
TEST_F(ProductEditor, TheQuickPresetMenuActivatesTheFactoryPresetPicked)
{
    LogCapture log;
    ASSERT_TRUE(log.start());
    EditorSession& editor = open();
    editor.advanceFrames(2);
    HostEffectParameters* parameters = editor.instance()->parameters();
    const auto shown = [parameters](const char* id) {
        double value = -1.0;
        char text[64] = "";
        EXPECT_EQ(parameters->GetParameterNormalizedValue(id, &value), HostResults::Ok) << id;
        EXPECT_EQ(parameters->GetParameterValueString(id, value, static_cast<int32_t>(sizeof text), text,
                                                      static_cast<int32_t>(sizeof text)),
                  HostResults::Ok)
            << id;
        return std::string(text);
    };
    // "Clean Edge" differs from the defaults in these.
    const char* const ids[] = {"SDryMix", "CabIndx", "OGain"};
    const std::vector<std::string> picked = {"30.0", "7", "-1.5"};
    std::vector<std::string> before;
    for (const char* id : ids)
        before.push_back(shown(id));
    ASSERT_NE(before, picked);

    EditorScript script;
    std::vector<unsigned char> bytes;
    std::string problem;
    ASSERT_TRUE(readFileBytes(DRAVEL_TEST_QUICK_PRESET_EVENTS, EditorScript::MaxFileBytes, bytes, problem)) << problem;
    ASSERT_TRUE(script.addFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        << script.error();
    WindowSystem& system = EditorSession::windowSystem();
    std::vector<size_t> windowsAfterPng;
    std::vector<std::string> afterPick;
    for (const EditorCommand& command : script.commands()) {
        if (command.kind == EditorCommand::Kind::Png) {
            // The script's pictures go to the snapshot folder, not the working directory.
            ASSERT_TRUE(editor.writeEditorPng(testsupport::snapshotPath("EditorSession", command.path.c_str())));
            windowsAfterPng.push_back(system.orderedWindows().size());
            if (command.path == "picked.png")
                for (const char* id : ids)
                    afterPick.push_back(shown(id));
            continue;
        }
        ASSERT_TRUE(editor.run(command)) << editor.error();
    }
    // The rows, their sub-list beside them, then nothing after the pick.
    EXPECT_EQ(windowsAfterPng, (std::vector<size_t>{2, 3, 1}));
    EXPECT_EQ(afterPick, picked);
    EXPECT_EQ(system.orderedWindows().size(), 3u);
    ASSERT_TRUE(editor.writeScreenPng(testsupport::snapshotPath("EditorSession", "quick-preset-menu-screen.png")));
    session->close();
    EXPECT_EQ(descriptionComplaints(log.finish()), std::vector<std::string>());
}

TEST_F(ProductEditor, AFailedCommandNamesItsLine)
{
    EditorSession& editor = open();
    EditorScript script;
    ASSERT_TRUE(script.addFile("frames 1\n\npng /nonexistent-folder/editor.png\n"));
    ASSERT_TRUE(editor.run(script.commands()[0])) << editor.error();
    EXPECT_FALSE(editor.run(script.commands()[1]));
    EXPECT_EQ(editor.error().rfind("line 3: /nonexistent-folder/editor.png: ", 0), 0u) << editor.error();
}

// A session without output (as tests run it) still passes keys on to the host, unreported.
TEST_F(ProductEditor, KeysReachTheHostFromASessionThatPrintsNothing)
{
    std::fclose(printed);
    printed = nullptr;
    EditorSession& editor = open();
    const size_t passedBefore = EditorSession::windowSystem().keysPassedToHost().size();
    run({"key a", "key escape"});
    const std::vector<NativeKeyEvent>& passed = EditorSession::windowSystem().keysPassedToHost();
    ASSERT_EQ(passed.size(), passedBefore + 2);
    EXPECT_EQ(passed[passedBefore].characters, u"a");
    editor.printWindows();
}

// The file chooser's answers are queued in script order.
TEST_F(ProductEditor, ChooseAndCancelQueueTheChoosersAnswers)
{
    open();
    FileChooser& chooser = EditorSession::windowSystem().fileChooser();
    const size_t before = chooser.queuedAnswers();
    run({"choose /tmp/take this.wav", "cancel"});
    ASSERT_EQ(chooser.queuedAnswers(), before + 2);
    for (size_t i = 0; i < before; ++i)
        chooser.choose(FileChooserRequest{});
    EXPECT_EQ(chooser.choose(FileChooserRequest{}), std::optional<std::string>("/tmp/take this.wav"));
    EXPECT_EQ(chooser.choose(FileChooserRequest{}), std::nullopt);
}

// What a click starts is done before the script's next line, as an event loop finishes it before
// the next input: the file button's chooser opens, answers and the engine takes the file, all at
// the release, though the chooser's answer comes in a pass of its own.
TEST_F(ProductEditor, AClicksOwnWorkIsDoneByItsRelease)
{
    open();
    const std::string file = at(mainwindow::CabFileButton.centreX(), mainwindow::CabFileButton.centreY());
    const std::string chosen = (std::filesystem::path(::testing::TempDir()) / "chosen impulse.wav").string();
    run({"move " + file, "frames 1", "choose " + chosen, "press L " + file, "release L " + file});
    std::vector<unsigned char> chunk;
    ASSERT_TRUE(session->instance()->saveState(chunk)) << session->instance()->error();
    CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
    CBuffer<unsigned char, 48> plain;
    ASSERT_EQ(reader.readCompressedData(plain, makeTag("aprs")), 0);
    const std::string state(reinterpret_cast<const char*>(plain.getPtr()), static_cast<size_t>(plain.getCapacity()));
    EXPECT_NE(state.find(chosen), std::string::npos) << "the chosen file is not the stored cabinet file";
}

} // namespace
} // namespace dravelhost::test
