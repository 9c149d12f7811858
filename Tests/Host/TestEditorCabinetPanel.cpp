// The product editor's cabinet and reverb panel, driven by injected pointer input only: each click
// is checked through the engine's values as the host reads them, the host's recorded gesture
// calls and the pixels the editor draws.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "EditorPictureBox.h"
#include "LogCapture.h"
#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"
#include "bundle/ProductProbe.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Where the panel's controls lie in the main window.
constexpr Box CabinetSwitch = mainwindow::CabinetSwitch;
constexpr Box ReverbSwitch = mainwindow::ReverbSwitch;
constexpr Box Selector = mainwindow::CabSelector;
constexpr Box PrevButton = mainwindow::CabPrevButton;
constexpr Box NextButton = mainwindow::CabNextButton;
constexpr Box StatusView = mainwindow::CabStatus;
constexpr Box FileButton = mainwindow::CabFileButton;

class CabinetPanel : public ProductControlsTest {
protected:
    explicit CabinetPanel(const char* bundlePath = DRAVEL_TEST_PRODUCT_BUNDLE)
        : ProductControlsTest("dravel-cabinet-panel", bundlePath)
    {
    }

    // The engine's value of a host parameter, as its text.
    std::string shown(const char* id) { return EditorSessionTest::shown(session->instance()->parameters(), id); }

    // A few audio blocks: the engine loads the impulse a block asks for (the host renders, so the
    // block waits for it) and writes the load's status, which the editor then shows.
    void processBlocks()
    {
        std::vector<float> left(512), right(512), outLeft(512), outRight(512);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(session->instance()->process(inputs, outputs, 512));
        session->advanceFrames(20);
    }
};

// The reverb switch shows the engine's off state and turns it on in one gesture: one Touch, one
// value and one Release for "RevEnab" and no other parameter; the button takes its active look.
TEST_F(CabinetPanel, AClickOnTheReverbSwitchWritesReverbEnableInOneGesture)
{
    ASSERT_EQ(normalized("RevEnab"), 0.0);
    const double cabinetBefore = normalized("CabEnab");
    const PixelSurface before = picture();
    log.clear();
    click(ReverbSwitch);
    EXPECT_EQ(normalized("RevEnab"), 1.0);
    EXPECT_EQ(normalized("CabEnab"), cabinetBefore);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(RevEnab)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(RevEnab)"});
    const Lines written = log.linesStartingWith("Parameter.SetNormalizedValue");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "Parameter.SetNormalizedValue(RevEnab, 1)");
    const PixelSurface after = picture();
    ASSERT_TRUE(after.writePng(testsupport::snapshotPath("CabinetPanel", "reverb-on.png")));
    EXPECT_GT(changedPixels(before, after, ReverbSwitch, scale), 0);

    // A second click turns it off again, again as one gesture.
    log.clear();
    click(ReverbSwitch);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(RevEnab)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(RevEnab)"});
}

// "next" from the default impulse (id 1, "Cab B - Beta52 Bright") reaches the one after it in name
// order, id 3 ("Cab B - SM57 Off Axis"); "previous" comes back to id 1. After pumping, the
// drop-down and the status view show id 1 exactly as they did when the editor opened on it.
TEST_F(CabinetPanel, NextAndPreviousStepTheCabinetIndexInNameOrder)
{
    ASSERT_EQ(shown("CabIndx"), "1");
    processBlocks();
    const PixelSurface first = picture();
    ASSERT_TRUE(first.writePng(testsupport::snapshotPath("CabinetPanel", "first.png")));
    click(NextButton);
    processBlocks();
    EXPECT_EQ(shown("CabIndx"), "3");
    const PixelSurface third = picture();
    ASSERT_TRUE(third.writePng(testsupport::snapshotPath("CabinetPanel", "next.png")));
    // The drop-down's title names the new impulse, and the status its load.
    EXPECT_GT(changedPixels(first, third, Selector, scale), 0);
    EXPECT_GT(changedPixels(first, third, StatusView, scale), 0);

    click(PrevButton);
    processBlocks();
    EXPECT_EQ(shown("CabIndx"), "1");
    const PixelSurface back = picture();
    ASSERT_TRUE(back.writePng(testsupport::snapshotPath("CabinetPanel", "previous.png")));
    EXPECT_EQ(changedPixels(first, back, Selector, scale), 0);
    // Nothing outside the panel moved on the way.
    EXPECT_EQ(changedPixels(first, back, Box{0, 0, 480, 646}, scale), 0);
}

// With the cabinet switched off the state switch disables the selector: it dims, and its "next"
// button no longer steps the index. Switching the cabinet back on enables it again.
TEST_F(CabinetPanel, TheCabinetSwitchDisablesTheSelectorThroughTheStateSwitch)
{
    ASSERT_EQ(normalized("CabEnab"), 1.0);
    const PixelSurface enabled = picture();
    log.clear();
    click(CabinetSwitch);
    EXPECT_EQ(normalized("CabEnab"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(CabEnab)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(CabEnab)"});
    const PixelSurface disabled = picture();
    ASSERT_TRUE(disabled.writePng(testsupport::snapshotPath("CabinetPanel", "cabinet-off.png")));
    EXPECT_GT(changedPixels(enabled, disabled, Selector, scale), 0);

    log.clear();
    click(NextButton);
    EXPECT_EQ(shown("CabIndx"), "1");
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines());

    click(CabinetSwitch);
    EXPECT_EQ(normalized("CabEnab"), 1.0);
    click(NextButton);
    EXPECT_EQ(shown("CabIndx"), "3");
}

// The drop-down opens the impulse list beside itself, in the file set's name order; a pick of its
// first row ("Cab 1 - AT4050", id 14) writes that id, and nothing else, and closes the list.
TEST_F(CabinetPanel, APickInTheDropDownListSelectsThatImpulse)
{
    const Box dropdown{Selector.left + 44, Selector.top, 190, 24};
    const std::string at = std::to_string(dropdown.centreX()) + " " + std::to_string(dropdown.centreY());
    run({"press L " + at, "release L " + at, "frames 4"});
    ASSERT_EQ(EditorSession::windowSystem().orderedWindows().size(), 2u);
    // The list opens next to the drop-down, above it where the window leaves it no room below.
    // It opens scrolled to the current impulse: wheel steps up bring its first row to the top.
    double listLeft = 0, listTop = 0;
    frontOrigin(listLeft, listTop);
    const Box firstRow{dropdown.left + 8, listTop / scale + 4, 120, 12};
    const std::string row = std::to_string(firstRow.centreX()) + " " + std::to_string(firstRow.centreY());
    Lines up = {"move " + row, "frames 1"};
    for (int i = 0; i < 20; ++i)
        up.push_back("wheel 1 " + row);
    up.push_back("frames 2");
    run(up);
    log.clear();
    run({"press L " + row, "release L " + row, "frames 4", "move " + restPoint(), "frames 2"});
    EXPECT_EQ(shown("CabIndx"), "14");
    // Impulse 14 is the host's step 13 of 54: step 0 is the user's file, and impulse 5 is no step.
    EXPECT_EQ(normalized("CabIndx"), static_cast<float>(13.0 / 54.0));
    const Lines written = log.linesStartingWith("Parameter.SetNormalizedValue");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("Parameter.SetNormalizedValue(CabIndx, ", 0), 0u) << written[0];
    // The list closed with the pick.
    EXPECT_EQ(EditorSession::windowSystem().orderedWindows().size(), 1u);
}

// The panel on the bundle that is the product plus read-only entry points, for what the pixels
// cannot say: the texts the selector shows, as its views hold them.
class CabinetPanelProbed : public CabinetPanel {
protected:
    CabinetPanelProbed() : CabinetPanel(DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    void SetUp() override
    {
        CabinetPanel::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("dravel-cabinet-files-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        CabinetPanel::TearDown();
        std::filesystem::remove_all(folder);
    }

    std::string text(const char* child, const char* name)
    {
        char out[512] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        const std::string path = std::string("ui.main-window.cabinet-panel.cab-selector.") + child;
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, out, sizeof out))
            << path;
        return out;
    }
    std::string status() { return text("status", "title"); }
    std::string dropdownTitle() { return text("dropdown-button", "title"); }

    // A mono 16-bit PCM wave of `frames` samples: a decaying click.
    std::string writeWave(const char* name, uint32_t rate, uint32_t frames)
    {
        std::vector<unsigned char> bytes;
        const auto put = [&bytes](uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        };
        const uint32_t data = frames * 2;
        bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
        put(36 + data, 4);
        bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4);
        put(1, 2);        // PCM
        put(1, 2);        // mono
        put(rate, 4);
        put(rate * 2, 4); // bytes per second
        put(2, 2);        // block
        put(16, 2);       // bits
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        put(data, 4);
        int32_t sample = 30000;
        for (uint32_t i = 0; i < frames; ++i, sample = sample * 9 / 10)
            put(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(i % 2 == 0 ? sample : -sample))), 2);
        return writeFile(name, bytes);
    }
    std::string writeFile(const char* name, const std::vector<unsigned char>& bytes)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // The chooser answers with `path` when the file button asks it.
    void pickFile(const std::string& path)
    {
        run({"choose " + path});
        click(FileButton);
        processBlocks();
    }

    std::filesystem::path folder;
};

// The editor opens on impulse id 1, and once the engine has loaded it the status view shows the
// engine's line for it.
TEST_F(CabinetPanelProbed, TheStatusViewShowsTheEnginesLoadOfTheDefaultImpulse)
{
    processBlocks();
    EXPECT_EQ(status(), "Loaded (44100, 24-bit, 0.464 s)");
    EXPECT_EQ(dropdownTitle(), "Internal: Cab B - Beta52 Bright");
}

// A user file's path longer than the drop-down shows its end, the file's name: the label is
// aligned right, so it is the path's start that is cut. An internal impulse's name is centred.
TEST_F(CabinetPanelProbed, ALongImpulsePathShowsItsFileName)
{
    processBlocks();
    EXPECT_EQ(text("dropdown-button.label", "text-alignment"), "center");
    std::filesystem::create_directories(folder / "Responses" / "Brand X 4x12 Vintage");
    const std::string file = writeWave("Responses/Brand X 4x12 Vintage/V30 Close Mic Far Edge.wav", 48000, 480);
    pickFile(file);
    EXPECT_EQ(dropdownTitle(), file);
    EXPECT_EQ(text("dropdown-button.label", "title"), file);
    EXPECT_EQ(text("dropdown-button.label", "text-alignment"), "right");
}

// A wave chosen through the file button becomes the user's impulse: index 0, its path in the
// drop-down, and the engine's line for its load in the status view. A damaged file chosen after
// it leaves the engine's load error and moves nothing else.
TEST_F(CabinetPanelProbed, AChosenFileBecomesTheImpulseAndADamagedOneReportsALoadError)
{
    const std::string good = writeWave("room.wav", 48000, 4800);
    pickFile(good);
    EXPECT_EQ(normalized("CabIndx"), 0.0);
    EXPECT_EQ(dropdownTitle(), good);
    EXPECT_EQ(status(), "Loaded (48000, 16-bit, 0.100 s)");
    ASSERT_TRUE(picture().writePng(testsupport::snapshotPath("CabinetPanel", "user-file.png")));

    std::vector<unsigned char> damaged = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E',
                                          'f', 'm', 't', ' ', 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    const std::string broken = writeFile("broken.wav", damaged);
    std::vector<double> others;
    for (const char* id : {"CabEnab", "RevEnab", "Mode", "Drive", "GatEnab", "MasterBypassID"})
        others.push_back(normalized(id));
    log.clear();
    pickFile(broken);
    EXPECT_EQ(status(), "[B]Load error[/B]");
    EXPECT_EQ(dropdownTitle(), broken);
    EXPECT_EQ(normalized("CabIndx"), 0.0);
    size_t k = 0;
    for (const char* id : {"CabEnab", "RevEnab", "Mode", "Drive", "GatEnab", "MasterBypassID"})
        EXPECT_EQ(normalized(id), others[k++]) << id;
    ASSERT_TRUE(picture().writePng(testsupport::snapshotPath("CabinetPanel", "damaged-file.png")));

    // Cancelling the chooser changes nothing.
    run({"cancel"});
    click(FileButton);
    processBlocks();
    EXPECT_EQ(dropdownTitle(), broken);
    EXPECT_EQ(status(), "[B]Load error[/B]");
}

// A 64-channel float file at 384 kHz lasting 15 s (1.47 GB announced, its frames past the first
// 4096 a hole of the file system) chosen through the file button loads for what plays: the
// status says what of it the engine uses.
TEST_F(CabinetPanelProbed, AWideLongFileLoadsWhatPlaysAndTheStatusSaysSo)
{
    constexpr uint32_t Channels = 64, Rate = 384000;
    constexpr uint64_t Frames = 15ull * Rate, Written = 4096;
    std::vector<unsigned char> bytes;
    const auto put = [&bytes](uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    const uint64_t data = Frames * Channels * 4;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(3, 2); // IEEE float
    put(Channels, 2);
    put(Rate, 4);
    put(Rate * Channels * 4, 4);
    put(Channels * 4, 2);
    put(32, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    const size_t header = bytes.size();
    for (uint64_t n = 0; n < Written; ++n)
        for (uint32_t c = 0; c < Channels; ++c) {
            const float v = static_cast<float>(0.5 * std::exp(-static_cast<double>(n) / 2000.0) *
                                               std::sin(0.01 * (c + 1) * static_cast<double>(n)));
            uint32_t raw = 0;
            std::memcpy(&raw, &v, 4);
            put(raw, 4);
        }
    const std::string wide = writeFile("wide.wav", bytes);
    std::filesystem::resize_file(wide, header + data);
    pickFile(wide);
    EXPECT_EQ(normalized("CabIndx"), 0.0);
    EXPECT_EQ(status(), "Loaded (384000, 32-bit, 15.000 s; uses 2 of 64 channels, 1.820 s)");
    ASSERT_TRUE(picture().writePng(testsupport::snapshotPath("CabinetPanel", "wide-file.png")));
}

} // namespace
} // namespace dravelhost::test
