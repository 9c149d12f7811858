// The amplifier panels' own knobs, the gate threshold's value and the hints switch of the main
// window, each pressed where the picture draws it: a knob dragged moves its stage parameter in the
// engine and in the state the host saves, and the sound of a plucked string through the
// instance; a stage preset picked in the panel's drop-down moves the knobs; the threshold's value
// is drawn beside the slider and follows it while it is dragged; the hints switch empties the
// status line and is stored for the next editor.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppDataGlobal.h"
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "MainWindowBoxes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using mainwindow::AmpKnob;

constexpr int AmpBlock = 512;
// Blocks enough for every tail of the chain (the cabinet's impulse is under half a second) to
// have played out, so that a block shows the settings alone, not the history before them.
constexpr int AmpSettleBlocks = 64;

// The knob's path below the main window.
std::string knobPath(const AmpKnob& knob)
{
    return std::string("ui.main-window.") + knob.panel + "." + knob.name;
}

class EditorAmpKnobs : public DrawnControlTest {
protected:
    EditorAmpKnobs() : DrawnControlTest("dravel-amp-knobs") { }

    // The saturation stage's panel shows in Type 2: a click on the amplifier-mode element. Drive
    // is then turned up a little, as a guitarist plays that stage: Drive level acts only on a
    // driven stage.
    void showStageOf(const AmpKnob& knob)
    {
        if (std::string(knob.panel) != "saturation-knobs")
            return;
        click(mainwindow::ModeItem);
        ASSERT_EQ(normalized("Mode"), 1.0);
        const double drive = normalized("Drive");
        ASSERT_NO_FATAL_FAILURE(dragAt("ui.main-window.knob-panel.drive.knob-base", -40));
        ASSERT_GT(normalized("Drive"), drive + 0.05) << "Drive turned up";
    }

    // The engine's value behind the knob, as its bridge holds it (element 0, group 0).
    double engineValue(const AmpKnob& knob) { return bridgedValue(knobPath(knob) + ".knob-base.ui-param"); }

    // The bytes the saved state holds for the parameter path ending so.
    std::string stateItem(const std::string& pathEnd)
    {
        std::vector<unsigned char> chunk;
        if (!session->instance()->saveState(chunk))
            return "<no state>";
        CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
        CBuffer<unsigned char, 48> plain;
        if (reader.readCompressedData(plain, CAudioPreset::FileTag) != 0)
            return "<no preset>";
        CMemoryReader items(plain);
        CAudioPreset preset;
        if (preset.importData(items) != 0)
            return "<damaged preset>";
        for (auto it = preset.items.begin(); it != preset.items.end(); ++it) {
            const std::string key(it.key().convertToASCII().getASCIIPtr());
            if (key.size() >= pathEnd.size() && key.compare(key.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0) {
                const CBuffer<unsigned char, 48>& data = it.value().data;
                return std::string(reinterpret_cast<const char*>(data.getPtr()), static_cast<size_t>(data.getCapacity()));
            }
        }
        return "<no item>";
    }

    // A plucked A string (110 Hz, its harmonics falling off and decaying) played into both
    // inputs, block after block; the left output of the last block.
    std::vector<float> pluckedOutput(int blocks)
    {
        std::vector<float> in(AmpBlock), outLeft(AmpBlock), outRight(AmpBlock);
        for (int i = 0; i < AmpBlock; ++i) {
            const double t = i / 48000.0;
            double s = 0;
            for (int h = 1; h <= 8; ++h)
                s += std::exp(-t * 6.0 * h) * std::sin(2.0 * std::numbers::pi * 110.0 * h * t) / h;
            in[static_cast<size_t>(i)] = static_cast<float>(0.5 * s);
        }
        std::vector<float> inRight = in;
        float* inputs[] = {in.data(), inRight.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int b = 0; b < blocks; ++b)
            EXPECT_TRUE(session->instance()->process(inputs, outputs, AmpBlock)) << session->instance()->error();
        return outLeft;
    }

    static double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        double largest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            largest = std::max(largest, std::fabs(static_cast<double>(a[i]) - b[i]));
        return largest;
    }

    // A click at a pixel of the window in front.
    void clickAt(double x, double y)
    {
        const std::string at = frontPoint(x, y);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 2"});
    }

    // A press at the middle of what the knob draws, a drag of dy units (down positive) and the
    // release; the pointer then leaves.
    void dragKnob(const AmpKnob& knob, double dy) { dragAt(knobPath(knob) + ".knob-base", dy); }

    // The same for any knob, by its path.
    void dragAt(const std::string& knobBase, double dy)
    {
        const PixelBox box = drawnBoxInPlace(knobBase);
        ASSERT_FALSE(box.empty()) << knobBase << " draws nothing";
        const double x = box.centreX(), y = box.centreY();
        run({"move " + frontPoint(x, y), "frames 1", "press L " + frontPoint(x, y),
             "move " + frontPoint(x, y + dy / 2 * scale), "move " + frontPoint(x, y + dy * scale), "frames 1",
             "release L " + frontPoint(x, y + dy * scale), "frames 2", "move " + restPoint(), "frames 2"});
    }
};

class EditorAmpKnob : public EditorAmpKnobs, public ::testing::WithParamInterface<AmpKnob> {};

// Dragged down from where it is drawn (up, for a knob that rests at the bottom of its travel, as
// the tube's input gain does), the knob moves its
// parameter that way in the engine and in the saved state, tells the host of no automatable
// parameter, shows its new value in its read-out and changes what a plucked string sounds like
// once every tail has played out (the same notes before the drag sound the same twice, so the
// difference is the knob's).
TEST_P(EditorAmpKnob, ADragMovesItsStageParameterAndTheSound)
{
    const AmpKnob& knob = GetParam();
    ASSERT_NO_FATAL_FAILURE(showStageOf(knob));
    const std::vector<float> first = pluckedOutput(AmpSettleBlocks);
    const std::vector<float> before = pluckedOutput(AmpSettleBlocks);
    ASSERT_LT(largestDifference(first, before), 1e-6) << "the same notes sound the same";
    const double valueBefore = engineValue(knob);
    ASSERT_FALSE(std::isnan(valueBefore)) << knobPath(knob) << " has no bridged parameter";
    const std::string storedBefore = stateItem(knob.param);
    ASSERT_NE(storedBefore.rfind("<", 0), 0u) << knob.param << ": " << storedBefore;
    const std::string readOut = knobPath(knob) + ".knob-base.knob-labels.readout";
    const std::string shownBefore = attr(readOut, "title");
    log.clear();

    // A knob at the bottom of its travel is dragged up instead.
    const bool atBottom = valueBefore < 0.05;
    ASSERT_NO_FATAL_FAILURE(dragKnob(knob, atBottom ? -40 : 40));
    const double valueAfter = engineValue(knob);
    if (atBottom)
        EXPECT_GT(valueAfter, valueBefore + 0.05) << "40 units up";
    else
        EXPECT_LT(valueAfter, valueBefore - 0.05) << "40 units down";
    EXPECT_NE(stateItem(knob.param), storedBefore) << "the saved state";
    EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue"), Lines()) << "no host parameter";
    EXPECT_NE(attr(readOut, "title"), shownBefore) << "the read-out";
    EXPECT_GT(largestDifference(pluckedOutput(AmpSettleBlocks), before), 1e-3) << "the sound";
}

INSTANTIATE_TEST_SUITE_P(Product, EditorAmpKnob, ::testing::ValuesIn(mainwindow::AmpKnobs),
                         [](const ::testing::TestParamInfo<AmpKnob>& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Only the panel of the amplifier mode shows its knobs: in Type 1 the tube stage's, in Type 2
// the saturation stage's, each in the same place.
TEST_F(EditorAmpKnobs, EachModeShowsItsStagesKnobs)
{
    const AmpKnob& tube = mainwindow::AmpKnobs[0];
    const AmpKnob& saturation = mainwindow::AmpKnobs[4];
    EXPECT_FALSE(drawnBoxInPlace(knobPath(tube) + ".knob-base").empty());
    EXPECT_TRUE(drawnBoxInPlace(knobPath(saturation) + ".knob-base").empty());
    ASSERT_NO_FATAL_FAILURE(showStageOf(saturation));
    EXPECT_TRUE(drawnBoxInPlace(knobPath(tube) + ".knob-base").empty());
    EXPECT_FALSE(drawnBoxInPlace(knobPath(saturation) + ".knob-base").empty());
}

// A stage preset picked in the panel's drop-down sets every value of the stage: the knobs whose
// values the preset holds otherwise move in the engine and on screen.
struct StagePick {
    const char* name;
    const char* selector; // below the main window
    int row;              // of the drop-down
    const char* mode;     // the preset's name, as the state's mode-name item holds it
    std::vector<int> moved; // indexes into the amplifier knobs
};

void PrintTo(const StagePick& pick, std::ostream* out)
{
    *out << pick.name;
}

class EditorStagePick : public EditorAmpKnobs, public ::testing::WithParamInterface<StagePick> {};

TEST_P(EditorStagePick, APickedPresetMovesTheStagesKnobs)
{
    const StagePick& pick = GetParam();
    const AmpKnob& first = mainwindow::AmpKnobs[pick.moved.front()];
    ASSERT_NO_FATAL_FAILURE(showStageOf(first));
    std::vector<double> before;
    for (int index : pick.moved)
        before.push_back(engineValue(mainwindow::AmpKnobs[index]));
    restAway();
    const PixelSurface shown = picture();

    ASSERT_NO_FATAL_FAILURE(clickDrawn(std::string("ui.main-window.") + pick.selector));
    ASSERT_EQ(framesUntilWindows(2), 2u) << "the drop-down";
    const std::vector<DrawnRow> rows = popupRows(lastWindow());
    ASSERT_GT(rows.size(), static_cast<size_t>(pick.row));
    clickAt(rows[static_cast<size_t>(pick.row)].box.centreX(), rows[static_cast<size_t>(pick.row)].box.centreY());
    ASSERT_EQ(framesUntilWindows(1), 1u) << "the pick closes the drop-down";
    restAway();

    EXPECT_NE(stateItem(std::string(first.param).substr(0, std::string(first.param).find('.')) + ".mode-name")
                  .find(pick.mode),
              std::string::npos);
    for (size_t i = 0; i < pick.moved.size(); ++i) {
        const AmpKnob& knob = mainwindow::AmpKnobs[pick.moved[i]];
        SCOPED_TRACE(knob.name);
        EXPECT_NE(engineValue(knob), before[i]);
        EXPECT_GT(changedPixels(shown, picture(), knob.box, scale), 0) << "drawn where it moved";
    }
}

// The tube stage's "Hard" (third row) and the saturation stage's "Harder" (third row) hold other
// loadline values and another bias, hardness and low-pass than the stages' defaults.
const StagePick StagePicks[] = {
    {"TubeHard", "tube-panel.rezuze-mode.selector", 2, "Hard", {2, 3}},
    {"SaturationHarder", "saturation-panel.satbeta-mode.selector", 2, "Harder", {4, 5, 7}},
};

INSTANTIATE_TEST_SUITE_P(Product, EditorStagePick, ::testing::ValuesIn(StagePicks),
                         [](const ::testing::TestParamInfo<StagePick>& info) { return std::string(info.param.name); });

// The gate threshold's value stands under its slider in dB, as the host shows it; while the
// handle is dragged it follows before the release, and it stays with the value let go.
TEST_F(EditorAmpKnobs, TheGateThresholdsValueIsDrawnAndFollowsTheDrag)
{
    const std::string value = "ui.main-window.gate-panel.gate-threshold-value";
    const std::string host = EditorSessionTest::shown(session->instance()->parameters(), "GatThrs");
    EXPECT_EQ(host, "-30.00");
    EXPECT_EQ(attr(value, "title"), host);
    const PixelBox drawn = drawnBoxInPlace(value);
    ASSERT_FALSE(drawn.empty()) << "the value is drawn";
    EXPECT_TRUE(mainwindow::GateValue.holds(static_cast<int>(drawn.centreX()), static_cast<int>(drawn.centreY()), scale));
    restAway();
    const PixelSurface resting = picture();

    const PixelBox handle = handleIn(drawnBoxInPlace("ui.main-window.gate-panel.gate-threshold"));
    ASSERT_FALSE(handle.empty());
    const double x = handle.centreX(), y = handle.centreY();
    run({"move " + frontPoint(x, y), "frames 1", "press L " + frontPoint(x, y),
         "move " + frontPoint(x - 20 * scale, y), "frames 2"});
    const std::string during = attr(value, "title");
    EXPECT_NE(during, "-30.00") << "before the release";
    EXPECT_LT(std::stod(during), -30.0) << "the handle went left";
    EXPECT_GT(changedPixels(resting, picture(), mainwindow::GateValue, scale), 0) << "drawn while dragged";

    run({"move " + frontPoint(x - 30 * scale, y), "frames 1", "release L " + frontPoint(x - 30 * scale, y), "frames 2"});
    restAway();
    EXPECT_EQ(attr(value, "title"), EditorSessionTest::shown(session->instance()->parameters(), "GatThrs"));
    EXPECT_LT(std::stod(attr(value, "title")), std::stod(during));
}

// Hovering two controls writes each one's hint into the status line while hints are on; the
// switch in the title bar turns them off, for every editor: the status line then stays as it was
// whatever the pointer is over, in this editor and in the next one opened, until it is pressed
// again.
TEST_F(EditorAmpKnobs, TheHintsSwitchEmptiesTheStatusLineAndIsStored)
{
    const std::string cabinet = std::string("move ") + std::to_string(mainwindow::CabinetSwitch.centreX()) + " " +
                                std::to_string(mainwindow::CabinetSwitch.centreY());
    const std::string reverb = std::string("move ") + std::to_string(mainwindow::ReverbSwitch.centreX()) + " " +
                               std::to_string(mainwindow::ReverbSwitch.centreY());
    const auto statusChanges = [&] {
        run({cabinet, "frames 2"});
        const PixelSurface one = picture();
        run({reverb, "frames 2"});
        return changedPixels(one, picture(), mainwindow::StatusLine, scale);
    };
    const auto stored = [] {
        AppDataGlobal.reset();
        return std::string(AppDataGlobal.getString(CString("show-hints"), CString("<none>")).convertToASCII().getASCIIPtr());
    };
    EXPECT_EQ(attr("ui.main-window", "is-show-hints"), "true");
    EXPECT_GT(statusChanges(), 0) << "each hint drawn";
    EXPECT_EQ(attr("ui.main-window.window-status", "title"), "Reverb on or off.");

    ASSERT_NO_FATAL_FAILURE(clickDrawn("ui.main-window.title-frame.show-hints"));
    EXPECT_EQ(stored(), "false");
    EXPECT_EQ(attr("ui.main-window", "is-show-hints"), "false");
    EXPECT_EQ(statusChanges(), 0) << "hints off";

    // The next editor opens with hints off.
    session->close();
    session.reset();
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    EXPECT_EQ(attr("ui.main-window", "is-show-hints"), "false");
    EXPECT_EQ(statusChanges(), 0) << "still off in the next editor";

    ASSERT_NO_FATAL_FAILURE(clickDrawn("ui.main-window.title-frame.show-hints"));
    EXPECT_EQ(stored(), "true");
    EXPECT_GT(statusChanges(), 0) << "on again";
}

// The spectrum settings' slope and range, each dragged by its handle where the window draws it:
// the engine's value moves and the main window's spectrum display is drawn anew (the range moves
// the level ruler, the slope tilts the curve of a steady note). A spectrum mode stored in
// "Spectrum Mode Presets" keeps all three: activated after they moved on, it brings them back.
TEST_F(EditorAmpKnobs, TheSpectrumsSlopeAndRangeChangeItsPictureAndAreKeptByAMode)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("eq-display.spectrum-settings-button", settings));
    const auto engine = [&](const char* control) {
        auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        DravelProductParamState state;
        const std::string path = settings + ".content." + control + ".ui-param";
        return param != nullptr && param(session->instance()->editor(), path.c_str(), &state) && state.found != 0
                   ? state.bridge
                   : NAN;
    };
    // A steady note for a while, each frame's audio before the frame.
    const auto play = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            pluckedOutput(3);
            session->advanceFrames(1);
        }
    };
    const auto drag = [&](const char* control) {
        const PixelBox box = drawnBoxInPlace(settings + ".content." + control);
        ASSERT_FALSE(box.empty()) << control << " draws nothing";
        const PixelBox handle = handleIn(box);
        ASSERT_FALSE(handle.empty()) << control << " shows no handle";
        const double x = handle.centreX(), y = handle.centreY();
        const double along = x - box.left < box.right - x ? 30 * scale : -30 * scale;
        run({"move " + frontPoint(x, y), "frames 1", "press L " + frontPoint(x, y),
             "move " + frontPoint(x + along, y), "frames 1", "release L " + frontPoint(x + along, y), "frames 2",
             "move " + frontPoint(-40, -40), "frames 1"});
    };
    const char* controls[] = {"slope", "range-min", "range-max"};
    std::vector<double> stored;
    for (const char* control : controls)
        stored.push_back(engine(control));

    for (const char* control : controls) {
        SCOPED_TRACE(control);
        play(12);
        const PixelSurface before = picture();
        play(2);
        const int steady = changedPixels(before, picture(), mainwindow::EqDisplay, scale);
        const double value = engine(control);
        ASSERT_NO_FATAL_FAILURE(drag(control));
        EXPECT_NE(engine(control), value);
        play(2);
        // Far more than a steady note's own frame-to-frame change.
        EXPECT_GT(changedPixels(before, picture(), mainwindow::EqDisplay, scale), 2 * steady + 50) << "the display";
    }

    // Stored as a mode with the values the drags left: "+" in the presets window, the name kept
    // with Return, the window closed; after they moved on, "Activate" on the stored mode brings
    // them back.
    std::vector<double> moved;
    for (const char* control : controls)
        moved.push_back(engine(control));
    for (size_t i = 0; i < moved.size(); ++i)
        ASSERT_NE(moved[i], stored[i]);
    const std::string presetsButton = settings + ".content.presets";
    ASSERT_NO_FATAL_FAILURE(clickDrawn(presetsButton));
    ASSERT_EQ(framesUntilWindows(3), 3u) << "the presets window";
    const std::string presets = lastWindow();
    ASSERT_NO_FATAL_FAILURE(clickDrawn(presets + ".c.presets.buttons.add"));
    run({"key return", "frames 4"});
    ASSERT_EQ(framesUntilWindows(3), 3u);
    ASSERT_NO_FATAL_FAILURE(clickDrawn(presets + ".title-frame.close-button"));
    ASSERT_EQ(framesUntilWindows(2), 2u);
    for (const char* control : controls)
        ASSERT_NO_FATAL_FAILURE(drag(control));
    for (size_t i = 0; i < moved.size(); ++i)
        ASSERT_NE(engine(controls[i]), moved[i]);

    ASSERT_NO_FATAL_FAILURE(clickDrawn(presetsButton));
    ASSERT_EQ(framesUntilWindows(3), 3u);
    const std::string again = lastWindow();
    // A click on the row only when it is not selected yet: a click on the selected row would
    // start renaming it.
    const std::vector<DrawnRow> rows = drawnRows(again + ".c.presets.frame.list");
    ASSERT_EQ(rows.size(), 1u) << "the stored mode";
    if (!rows[0].highlighted)
        clickAt(rows[0].box.centreX(), rows[0].box.centreY());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(again + ".c.presets.buttons.activate"));
    session->advanceFrames(4);
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_DOUBLE_EQ(engine(controls[i]), moved[i]) << controls[i];
}

} // namespace
} // namespace dravelhost::test
