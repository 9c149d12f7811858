// Controls of the product's editor that did not answer where they are drawn, pressed there with
// injected input: the colour scheme's Save and Load buttons ask for a file and save or load the
// scheme; the frame band takes the selected band's colour; the colour picker's field marker is
// drawn around the chosen point, also for a grey at the field's edge; a scroller shows its two
// arrow buttons in a bar 22 units thick, and a held arrow scrolls; a knob dragged far from
// itself keeps showing its value until the drag ends; Ctrl drags a knob finely as Shift does.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"
#include "PresetFileBytes.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "FileChooser.h"
#include "MainWindowBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The bytes with every binary64 0.5 (the contrast of the saved grey scheme's colours, little-
// endian) replaced by the value.
std::vector<unsigned char> withHalvesReplaced(const unsigned char* data, int size, double value)
{
    std::vector<unsigned char> bytes(data, data + size);
    const double half = 0.5;
    unsigned char from[8], to[8];
    std::memcpy(from, &half, 8);
    std::memcpy(to, &value, 8);
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], from, 8) == 0)
            std::memcpy(&bytes[i], to, 8);
    return bytes;
}

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A saved scheme file as it would be with its halves replaced: inflated, changed, compressed again.
bool writeSchemeVariant(const std::filesystem::path& saved, const std::filesystem::path& out, double value)
{
    const std::string packed = fileText(saved);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(packed.data()), static_cast<int>(packed.size()));
    CBuffer<unsigned char, 48> form;
    if (reader.readCompressedData(form, CAudioPreset::FileTag) != 0)
        return false;
    const std::vector<unsigned char> changed = withHalvesReplaced(form.getPtr(), form.getCapacity(), value);
    if (changed == std::vector<unsigned char>(form.getPtr(), form.getPtr() + form.getCapacity()))
        return false;
    CBuffer<unsigned char, 48> body;
    body.allocinit(static_cast<int>(changed.size()));
    std::memcpy(body.getPtr(), changed.data(), changed.size());
    CWriteSeqBuffer stream(1024);
    if (stream.writeCompressedData(body, CAudioPreset::FileTag) != 0)
        return false;
    CBuffer<unsigned char, 48> file;
    stream.moveToBuffer(file);
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(file.getPtr()), file.getCapacity());
    return true;
}

class EditorDrawnFaults : public DrawnControlTest {
protected:
    EditorDrawnFaults() : DrawnControlTest("dravel-drawn-faults") { }

    // The log lines written since the last call.
    Lines logLines()
    {
        Lines lines = complaints.finish();
        EXPECT_TRUE(complaints.start());
        return lines;
    }

    static bool mentions(const Lines& lines, const char* text)
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The output gain knob's group: a knob that takes input whatever the amplifier mode and the
    // reverb switch.
    static const Box& gainKnob() { return mainwindow::Knobs[11].box; }

    // A drag of the output gain knob from its middle, 40 units up and beyond its top, with the
    // modifier held ("" for none); the change of its host value.
    double gainDrag(const std::string& mods)
    {
        const Box& knob = gainKnob();
        const double x = knob.centreX(), y = knob.top + knob.height * 0.45;
        const double before = normalized("OGain");
        const auto at = [&](double dy) { return std::to_string(x) + " " + std::to_string(y - dy) + mods; };
        run({"move " + at(0), "frames 1", "press L " + at(0), "move " + at(20), "move " + at(40), "frames 1",
             "release L " + at(40), "frames 2"});
        restAway();
        return normalized("OGain") - before;
    }
};

// Save asks for a file name and writes the scheme there as a compressed preset; Load asks for a
// file of the scheme type and reads it back without a fault.
TEST_F(EditorDrawnFaults, TheColourSchemeSaveAndLoadButtonsAskForAFileAndUseIt)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    FileChooser& chooser = EditorSession::windowSystem().fileChooser();
    const std::filesystem::path file = prefs / "scheme.ccf";
    const size_t asked = chooser.requests().size();
    logLines();

    chooser.queueChoice(file.string());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
    session->advanceFrames(4);
    ASSERT_EQ(chooser.requests().size(), asked + 1) << "Save asked for no file";
    EXPECT_EQ(chooser.requests().back().mode, FileChooserMode::Save);
    std::ifstream saved(file, std::ios::binary);
    char tag[4] = {};
    ASSERT_TRUE(saved.read(tag, 4)) << "nothing written to " << file;
    EXPECT_EQ(std::string(tag, 4), "aprs");

    restAway();
    chooser.queueChoice(file.string());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.load"));
    session->advanceFrames(4);
    ASSERT_EQ(chooser.requests().size(), asked + 2) << "Load asked for no file";
    EXPECT_EQ(chooser.requests().back().mode, FileChooserMode::Open);
    EXPECT_EQ(chooser.requests().back().allowedExtensions, std::vector<std::string>{"ccf"});
    const Lines lines = logLines();
    EXPECT_FALSE(mentions(lines, "Target not found")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(mentions(lines, "Error loading preset")) << ::testing::PrintToString(lines);
}

// A double-click on band 2's marker switches the band on and selects it: the frame band around
// the read-outs turns from the grey panel to the band's orange.
TEST_F(EditorDrawnFaults, TheFrameBandTakesTheSelectedBandsColour)
{
    // A spot of the frame's face right of its read-outs and captions.
    const int fx = static_cast<int>((mainwindow::BandFrame.left + 440) * scale);
    const int fy = static_cast<int>((mainwindow::BandFrame.top + 22) * scale);
    const auto face = [&]() {
        const PixelSurface shot = picture();
        const std::uint8_t* p = shot.pixelAt(fx, fy);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> grey = face();
    EXPECT_LE(std::abs(grey[0] - grey[2]), 8) << "the panel's grey before a band is selected";
    run({"move 132 111", "frames 1", "press L 132 111 2", "release L 132 111", "wait 300"});
    restAway();
    const std::vector<int> band = face();
    EXPECT_GT(band[0] - band[2], 60) << "the frame stays grey";
}

// The field marker's ring is drawn around the chosen colour's point: for the grey the editor
// opens on (no saturation) on the field's left edge, half of it inside; for a press in the
// field, around the pointer.
TEST_F(EditorDrawnFaults, TheColourPickersMarkerRingsTheChosenPoint)
{
    std::string editor;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button>c.color-scheme.edit", editor));
    const std::string field = editor + ".picker.grad-frame.grad", marker = field + ".selector";
    const PixelBox area = drawnBox(field);
    ASSERT_EQ(area.width(), static_cast<int>(256 * scale));

    std::string tone;
    ASSERT_TRUE(probeAttr(editor + ".picker.color-frame.editbox.readout", "title", tone));
    const long rgb = std::strtol(tone.c_str(), nullptr, 16);
    const double brightness = std::max({(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255}) / 255.0;
    PixelBox ring = drawnBox(marker);
    ASSERT_FALSE(ring.empty()) << "no marker for the grey " << tone;
    EXPECT_EQ(ring.left, area.left) << "the ring's left half lies outside the field";
    EXPECT_GE(ring.width(), 5 * scale);
    EXPECT_NEAR(ring.centreY(), area.top + 256 * (1 - brightness) * scale, 1.5 * scale);

    // Dark enough for the panels under the grey scheme's light text: a point the check takes.
    const double px = area.left + 100 * scale, py = area.top + 200 * scale;
    const std::string at = frontPoint(px, py);
    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
    restAway();
    ring = drawnBox(marker);
    ASSERT_FALSE(ring.empty());
    EXPECT_NEAR(ring.centreX(), px, 1.5 * scale);
    EXPECT_NEAR(ring.centreY(), py, 1.5 * scale);
}

// The version history overflows its box: its scroller is 22 units thick, its arrows drawn in the
// middle of it at its two ends; a press on the lower arrow scrolls a tenth of the window at once
// and, held, on to the end; the upper arrow scrolls back.
TEST_F(EditorDrawnFaults, AScrollersArrowsScrollWhileHeld)
{
    std::string window;
    ASSERT_NO_FATAL_FAILURE(openByChain("whats-new-button", window));
    const std::string history = window + ".content.history", scroller = history + ".scroller-v";
    const auto number = [&](const char* name) {
        std::string value;
        probeAttr(history, name, value);
        return std::atof(value.c_str());
    };
    const double ratio = number("ratio-y"), end = 1.0 - ratio;
    ASSERT_GT(ratio, 0.0);
    ASSERT_LT(ratio, 1.0);
    // The scroller stands at the history's right, as thick as the product data gives; its arrows
    // are the light marks at the top and the bottom of that strip, in its middle.
    std::string thickness;
    ASSERT_TRUE(probeAttr(scroller, "width", thickness));
    EXPECT_EQ(std::atof(thickness.c_str()), 22);
    const PixelBox text = drawnBox(history);
    ASSERT_FALSE(text.empty());
    const int end22 = static_cast<int>(22 * scale), strip = text.right - end22;
    const auto light = [](const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) >= 70; };
    const PixelSurface shot = frontPicture();
    const PixelBox prev = pixelsWhere(shot, PixelBox{strip, text.top, text.right, text.top + end22}, light);
    const PixelBox next = pixelsWhere(shot, PixelBox{strip, text.bottom - end22, text.right, text.bottom}, light);
    ASSERT_FALSE(next.empty()) << "no lower arrow";
    ASSERT_FALSE(prev.empty()) << "no upper arrow";
    EXPECT_NEAR(next.centreX(), prev.centreX(), 0.5) << "the arrows one above the other";
    EXPECT_GE(next.width(), 6 * scale);
    EXPECT_GE(prev.width(), 6 * scale);

    const std::string down = frontPoint(next.centreX(), next.centreY());
    run({"move " + down, "frames 1", "press L " + down, "frames 1"});
    EXPECT_NEAR(number("offset-y"), std::min(0.1 * ratio, end), 1e-4) << "a tenth of the window at once";
    run({"frames 40"});
    EXPECT_NEAR(number("offset-y"), end, 1e-4) << "held, it scrolls on to the end";
    run({"release L " + down, "frames 2"});
    const std::string up = frontPoint(prev.centreX(), prev.centreY());
    run({"move " + up, "frames 1", "press L " + up, "release L " + up, "frames 2"});
    EXPECT_NEAR(number("offset-y"), std::max(0.0, end - 0.1 * ratio), 1e-4);
}

// A drag that leaves the knob keeps its read-out shown until it ends; Ctrl, which turns the press
// into a right press, drags as finely as Shift.
TEST_F(EditorDrawnFaults, AKnobDraggedAwayKeepsShowingItsValueAndCtrlDragsFinely)
{
    const std::string labels = "ui.main-window.knob-panel.outgain.knob-base.knob-labels";
    const Box& knob = gainKnob();
    const double x = knob.centreX(), y = knob.top + knob.height * 0.45;
    const std::string at = std::to_string(x) + " " + std::to_string(y),
                      above = std::to_string(x) + " " + std::to_string(knob.top - 30);
    std::string opacity;
    run({"move " + at, "wait 500", "press L " + at, "move " + above, "wait 500"});
    ASSERT_TRUE(probeAttr(labels, "opacity", opacity));
    EXPECT_EQ(std::atof(opacity.c_str()), 1.0) << "the read-out went while the drag runs";
    run({"release L " + above, "move " + restPoint(), "wait 500"});
    ASSERT_TRUE(probeAttr(labels, "opacity", opacity));
    EXPECT_EQ(std::atof(opacity.c_str()), 0.0) << "the read-out stays after the drag";

    const double plain = gainDrag("");
    const double shift = gainDrag(" shift");
    const double ctrl = gainDrag(" ctrl");
    EXPECT_GT(plain, 0.0);
    EXPECT_GT(shift, 0.0);
    EXPECT_LT(shift, plain * 0.5) << "Shift drags finely";
    EXPECT_NEAR(ctrl, shift, 1e-9) << "Ctrl drags as finely as Shift";
}

// A band read-out clicked to type a number starts with its text selected: "6" and OK on its
// on-screen keys set the band's gain to 6 dB, not the old text with a 6 after it.
TEST_F(EditorDrawnFaults, TypingOnABandReadOutReplacesItsValue)
{
    // A double-click on band 2's marker switches the band on and selects it.
    run({"move 132 111", "frames 1", "press L 132 111 2", "release L 132 111", "wait 300"});
    restAway();
    const std::string gain = "ui.main-window.band-frame.gain";
    ASSERT_EQ(attr(gain, "element"), "1");
    ASSERT_EQ(attr(gain, "title"), "0.0");
    const size_t windows = windowCount();
    ASSERT_NO_FATAL_FAILURE(clickDrawn(gain));
    ASSERT_EQ(windowCount(), windows + 1) << "no keyboard";
    const std::string keyboard = lastWindow();
    // The keys' labels: the whole key's picture changes with more than the key (its row).
    ASSERT_NO_FATAL_FAILURE(clickDrawn(keyboard + ".keys-2.6.label"));
    ASSERT_NO_FATAL_FAILURE(clickDrawn(keyboard + ".keys-5.OK.label"));
    restAway();
    EXPECT_EQ(windowCount(), windows);
    EXPECT_EQ(attr(gain, "title"), "6.0");
}

// Files the colour scheme's Load refuses: the saved grey scheme with its halves made NaN or
// infinite, its first 500 bytes, a preset of another kind and a bank. Each is told with a
// message saying why, and the palette, the stored scheme and the picture stay as they were.
TEST_F(EditorDrawnFaults, TheColourSchemeLoadRefusesUnusableFilesAndSaysSo)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    FileChooser& chooser = EditorSession::windowSystem().fileChooser();
    const std::filesystem::path saved = prefs / "grey.ccf";
    chooser.queueChoice(saved.string());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
    session->advanceFrames(4);
    ASSERT_TRUE(std::filesystem::exists(saved));

    const std::filesystem::path nan = prefs / "nan.ccf", inf = prefs / "inf.ccf", cut = prefs / "cut.ccf";
    const std::filesystem::path other = prefs / "other.ccf";
    ASSERT_TRUE(writeSchemeVariant(saved, nan, std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(writeSchemeVariant(saved, inf, std::numeric_limits<double>::infinity()));
    std::ofstream(cut, std::ios::binary) << fileText(saved).substr(0, 500);
    // A preset of another kind: the scheme's form under the master registry's name.
    {
        CAudioPreset preset;
        ASSERT_EQ(preset.load(CString(saved.string().c_str())), 0);
        preset.name = CString("XXXX:Gray");
        const std::string file = presetFileBytes(preset);
        ASSERT_FALSE(file.empty());
        std::ofstream(other, std::ios::binary) << file;
    }

    // A bank holding the scheme: a file of the bank kind.
    const std::filesystem::path bankFile = prefs / "bank.ccf";
    {
        CAudioPresetBank bank;
        bank.name = CString("Schemes");
        ASSERT_EQ(bank.presets.insert(0).load(CString(saved.string().c_str())), 0);
        const std::string bytes = bankFileBytes(bank);
        ASSERT_FALSE(bytes.empty());
        apptest::writeFileBytes(bankFile, bytes);
    }

    restAway();
    const std::string contrast = attr("ui.palette.Panel", "contrast");
    CAppData::CByteBuffer storedBefore;
    AppDataLocal.getData(CString("uicolor-palette"), storedBefore, 0x74616461, true);
    const PixelSurface before = picture();
    const std::string nothing = " Nothing was loaded.";
    const std::string outOfRange = "This colour scheme cannot be used, and nothing was loaded.\nThe colour theme is refused: "
                                   "colour 'Action' holds a value that is not a number or lies outside its range.";
    const std::vector<std::pair<std::filesystem::path, std::string>> refused{
        {nan, outOfRange},
        {inf, outOfRange},
        {cut, "The file is damaged, or holds more than a colour scheme may (4096 stored settings)." + nothing},
        {other, "The presets in this file were stored by another plug-in, or are of another kind." + nothing},
        {bankFile, "This is a bank file, not a colour scheme file." + nothing},
    };
    for (const auto& [file, told] : refused) {
        SCOPED_TRACE(file.filename().string());
        const size_t windows = windowCount();
        chooser.queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.load"));
        session->advanceFrames(8);
        ASSERT_EQ(windowCount(), windows + 1) << "no message";
        const std::string message = lastWindow();
        EXPECT_EQ(attr(message, "title-message"), "File \"" + file.filename().string() + "\": " + told);
        ASSERT_NO_FATAL_FAILURE(clickDrawn(message + ".content.buttons.close"));
        session->advanceFrames(4);
        ASSERT_EQ(windowCount(), windows);
        restAway();
        EXPECT_EQ(attr("ui.palette.Panel", "contrast"), contrast);
        CAppData::CByteBuffer stored;
        AppDataLocal.getData(CString("uicolor-palette"), stored, 0x74616461, true);
        // Nothing stored gives empty buffers, whose pointers may be null.
        EXPECT_TRUE(stored.getCapacity() == storedBefore.getCapacity()
                    && (stored.getCapacity() == 0
                        || std::memcmp(stored.getPtr(), storedBefore.getPtr(), stored.getCapacity()) == 0));
        EXPECT_TRUE(changedBox(before, picture()).empty()) << "the picture changed";
    }
}

// A stored scheme whose values are NaN is refused when the editor opens: the colours keep their
// defaults.
class EditorStoredUnusablePalette : public EditorDrawnFaults {
protected:
    // The stores forget what earlier tests left in them: the editor opens on this test's theme.
    void SetUp() override
    {
        AppDataGlobal.reset();
        AppDataLocal.reset();
        EditorDrawnFaults::SetUp();
    }
    void beforeOpening() override
    {
        // The theme form: version 1, then name, brightness, contrast, opacity and three tones per
        // colour, and an empty name.
        CWriteSeqBuffer form(256);
        ASSERT_EQ(form.writeInt32(1), 0);
        for (const char* name : {"Panel", "Button"}) {
            ASSERT_EQ(form.writeString(CString(name)), 0);
            ASSERT_EQ(form.writeDouble(0.0), 0);
            ASSERT_EQ(form.writeDouble(std::numeric_limits<double>::quiet_NaN()), 0);
            ASSERT_EQ(form.writeDouble(1.0), 0);
            for (int tone : {0x102030, -1, -1})
                ASSERT_EQ(form.writeInt32(tone), 0);
        }
        ASSERT_EQ(form.writeString(CString()), 0);
        CAppData::CByteBuffer stored;
        form.moveToBuffer(stored);
        AppDataLocal.setData(CString("uicolor-palette"), stored, nullptr, 0x74616461);
    }
    void TearDown() override
    {
        EditorDrawnFaults::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }
};

TEST_F(EditorStoredUnusablePalette, IsRefusedAtOpening)
{
    for (const char* name : {"ui.palette.Panel", "ui.palette.Button"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::atof(attr(name, "contrast").c_str()), 0.5);
        EXPECT_NE(attr(name, "tone"), "102030");
    }
}

} // namespace
} // namespace dravelhost::test
