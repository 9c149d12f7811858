// Where the product's panels and the controls that tests press lie in the main window, in units
// from its top-left corner. Host tests reach the editor only through input and pixels, so they
// take the places from here; the product's layout test checks every entry of `Placed` against the
// view the description lays out, so a panel that moves fails there first.
#pragma once

#include "EditorPictureBox.h"

namespace dravelhost::test::mainwindow {

// A box at (left, top) inside another.
constexpr Box inside(const Box& outer, double left, double top, double width, double height)
{
    return Box{outer.left + left, outer.top + top, width, height};
}

constexpr Box Window{0, 0, 480, 646};
constexpr Box TitleFrame{0, 0, 480, 32};
constexpr Box EqDisplay{8, 36, 400, 170};
constexpr Box AmpModePanel{8, 242, 120, 28};
// Right of the amplifier knobs: the switches above the gate.
constexpr Box SwitchesPanel{328, 274, 144, 32};
constexpr Box GatePanel{328, 310, 144, 60};
constexpr Box CabinetPanel{8, 374, 464, 64};
constexpr Box KnobPanel{8, 442, 464, 180};
constexpr Box StatusLine{0, 626, 380, 20};

constexpr Box QuickPresets = inside(TitleFrame, 8, 4, 132, 24);
constexpr Box ABButton = inside(TitleFrame, 144, 4, 40, 24);
constexpr Box ABCopy = inside(TitleFrame, 188, 4, 56, 24);
// Hints on or off.
constexpr Box HintsSwitch = inside(TitleFrame, 248, 4, 24, 24);
constexpr Box ManagerButton = inside(TitleFrame, 276, 4, 76, 24);
constexpr Box HistoryButtons = inside(TitleFrame, 356, 4, 52, 24);
constexpr Box SettingsButton = inside(TitleFrame, 412, 4, 64, 24);
// Beside the status line: opens the version history.
constexpr Box WhatsNewButton{382, 626, 96, 20};
// The equalizer's curves: the area its rulers measure.
constexpr Box EqCurves = inside(EqDisplay, 36, 4, 324, 142);
// The button opening the spectrum settings, in the curves' top-right corner.
constexpr Box SpectrumSettingsButton = inside(EqDisplay, 276, 4, 80, 16);
constexpr Box ModeItem = inside(AmpModePanel, 4, 4, 112, 20);
constexpr Box GateSwitch = inside(SwitchesPanel, 4, 4, 66, 24);
constexpr Box BypassSwitch = inside(SwitchesPanel, 74, 4, 66, 24);
constexpr Box GateSlider = inside(GatePanel, 0, 4, 144, 24);
// The threshold's value, under the slider.
constexpr Box GateValue = inside(GatePanel, 74, 34, 46, 20);
constexpr Box CabinetSwitch = inside(CabinetPanel, 4, 4, 80, 24);
constexpr Box ReverbSwitch = inside(CabinetPanel, 4, 36, 80, 24);
constexpr Box CabSelector = inside(CabinetPanel, 92, 4, 368, 56);
constexpr Box CabFileButton = inside(CabSelector, 0, 0, 40, 24);
constexpr Box CabPrevButton = inside(CabSelector, 238, 0, 24, 24);
constexpr Box CabNextButton = inside(CabSelector, 266, 0, 24, 24);
constexpr Box CabStatus = inside(CabSelector, 0, 32, 368, 24);
// The drive knob's group; the knob's centre lies at half its width and 0.45 of its height.
constexpr Box DriveKnob = inside(KnobPanel, 233, 4, 74, 74);
// The meters: gate input and output.
constexpr Box MeterColumn{412, 32, 60, 174};
constexpr Box GateMeter = inside(MeterColumn, 0, 6, 8, 154);
constexpr Box OutputMeter = inside(MeterColumn, 36, 6, 22, 154);
// The selected band's read-outs in the frame band; a right-click on one opens the copy window.
constexpr Box BandFrame{8, 210, 460, 28};
constexpr Box BandFreq = inside(BandFrame, 0, 0, 56, 20);
constexpr Box BandGain = inside(BandFrame, 96, 0, 48, 20);
constexpr Box BandWidth = inside(BandFrame, 184, 0, 48, 20);
// The two amplifier panels, one in the place of the other (the tube stage's in Type 1, the
// saturation stage's in Type 2): the stage's name, then its mode drop-down.
constexpr Box AmpStagePanel{132, 242, 224, 28};
constexpr Box AmpStageName = inside(AmpStagePanel, 0, 0, 106, 28);
constexpr Box RezuzeMode = inside(AmpStagePanel, 114, 0, 110, 28);
constexpr Box SatbetaMode = inside(AmpStagePanel, 114, 0, 110, 28);
// The maker's logo, at its image's size, right of the amplifier row.
constexpr Box Logo{376, 240, 96, 32};

// Each amplifier panel's knobs, one panel in the place of the other as the two stages' panels are:
// four knob groups in a row, each with its name 14 high under its knob (KnobNameTop).
constexpr Box TubeKnobPanel{8, 274, 316, 96};
constexpr Box SaturationKnobPanel = TubeKnobPanel;

// Every knob group of the knob panel, two rows of six; each has its name in a caption 14 high
// under its knob, KnobNameTop from the group's top (over the group's lower edge, which the knob
// leaves empty, so that the second row's top scale labels clear the first row's names).
struct NamedBox {
    const char* name; // below "knob-panel."
    Box box;
};
constexpr NamedBox Knobs[] = {
    {"pre-eq-low", inside(KnobPanel, 5, 4, 74, 74)},       {"pre-eq-mid", inside(KnobPanel, 81, 4, 74, 74)},
    {"pre-eq-high", inside(KnobPanel, 157, 4, 74, 74)},    {"drive", inside(KnobPanel, 233, 4, 74, 74)},
    {"sat-drymix", inside(KnobPanel, 309, 4, 74, 74)},     {"cab-drymix", inside(KnobPanel, 385, 4, 74, 74)},
    {"reverb-predelay", inside(KnobPanel, 5, 96, 74, 74)}, {"reverb-space", inside(KnobPanel, 81, 96, 74, 74)},
    {"reverb-time", inside(KnobPanel, 157, 96, 74, 74)},   {"reverb-width", inside(KnobPanel, 233, 96, 74, 74)},
    {"reverb-gain", inside(KnobPanel, 309, 96, 74, 74)},   {"outgain", inside(KnobPanel, 385, 96, 74, 74)},
};

// Where a knob group's name caption stands below the group's top, in units.
constexpr double KnobNameTop = 67;

// The amplifier panels' knobs: the panel, the group's name and the engine parameter it edits (below
// "plugin.modMain.modDravel.").
struct AmpKnob {
    const char* panel;
    const char* name;
    const char* param;
    Box box;
};
constexpr AmpKnob AmpKnobs[] = {
    {"tube-knobs", "in-gain", "rezuze-params.ingain", inside(TubeKnobPanel, 6, 4, 74, 74)},
    {"tube-knobs", "in-bias", "rezuze-params.inbias", inside(TubeKnobPanel, 80, 4, 74, 74)},
    {"tube-knobs", "loadline1-bias", "rezuze-params.bias1", inside(TubeKnobPanel, 154, 4, 74, 74)},
    {"tube-knobs", "loadline2-gain", "rezuze-params.gain2", inside(TubeKnobPanel, 228, 4, 74, 74)},
    {"saturation-knobs", "sat-bias", "vizuvez-params.bias1", inside(SaturationKnobPanel, 6, 4, 74, 74)},
    {"saturation-knobs", "hardness", "vizuvez-params.hardness2", inside(SaturationKnobPanel, 80, 4, 74, 74)},
    {"saturation-knobs", "drive-level", "vizuvez-params.out-gain-corr", inside(SaturationKnobPanel, 154, 4, 74, 74)},
    {"saturation-knobs", "low-pass", "vizuvez-params.lp-freq", inside(SaturationKnobPanel, 228, 4, 74, 74)},
};

// Where the pointer rests between steps: inside the knob panel, below its knobs, over no control.
constexpr double RestX = 240, RestY = 604;

struct PlacedView {
    const char* path; // below "ui.main-window."
    Box box;
};

constexpr PlacedView Placed[] = {
    {"title-frame", TitleFrame},
    {"eq-display", EqDisplay},
    {"eq-display.main-container", EqCurves},
    {"eq-display.spectrum-settings-button", SpectrumSettingsButton},
    {"amp-mode-panel", AmpModePanel},
    {"switches-panel", SwitchesPanel},
    {"gate-panel", GatePanel},
    {"cabinet-panel", CabinetPanel},
    {"knob-panel", KnobPanel},
    {"window-status", StatusLine},
    {"title-frame.button-popup-presets-quick", QuickPresets},
    {"title-frame.button-ab", ABButton},
    {"title-frame.ab-copy", ABCopy},
    {"title-frame.show-hints", HintsSwitch},
    {"title-frame.preset-manager-button", ManagerButton},
    {"title-frame.history", HistoryButtons},
    {"title-frame.settings-button", SettingsButton},
    {"whats-new-button", WhatsNewButton},
    {"meter-column", MeterColumn},
    {"band-frame", BandFrame},
    {"band-frame.freq", BandFreq},
    {"band-frame.gain", BandGain},
    {"band-frame.bw", BandWidth},
    // Type 1, the default: the tube stage's panel (a hidden panel is not laid out).
    {"tube-panel", AmpStagePanel},
    {"tube-panel.rezuze-mode", RezuzeMode},
    {"tube-knobs", TubeKnobPanel},
    {"tube-knobs.in-gain", AmpKnobs[0].box},
    {"tube-knobs.loadline2-gain", AmpKnobs[3].box},
    {"logo", Logo},
    {"amp-mode-panel.mode-array", ModeItem},
    {"switches-panel.gate-enable", GateSwitch},
    {"switches-panel.bypass-enable", BypassSwitch},
    {"gate-panel.gate-threshold", GateSlider},
    {"gate-panel.gate-threshold-value", GateValue},
    {"cabinet-panel.cab-enable", CabinetSwitch},
    {"cabinet-panel.reverb-enable", ReverbSwitch},
    {"cabinet-panel.cab-selector", CabSelector},
    {"cabinet-panel.cab-selector.file-button", CabFileButton},
    {"cabinet-panel.cab-selector.prev-button", CabPrevButton},
    {"cabinet-panel.cab-selector.next-button", CabNextButton},
    {"cabinet-panel.cab-selector.status", CabStatus},
    {"knob-panel.drive", DriveKnob},
};

} // namespace dravelhost::test::mainwindow
