// The product editor's stage switches, its settings and look, and the amplifier-mode array's wheel
// and right-click, driven by injected pointer input only. Each step is checked through the
// editor-side parameter and its bridge (read inside a bundle that is the product plus read-only
// entry points), the engine's value as the host reads it, the engine's undo history as the
// editor's client hears it and the host's recorded gesture calls.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"
#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/ProductProbe.h"

#include "EditorSession.h"
#include "WindowSystem.h"

#include <cmath>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Where the controls lie in the main window, in units from its top-left corner.
constexpr Box SwitchesCabinet = mainwindow::CabinetSwitch;
constexpr Box SwitchesReverb = mainwindow::ReverbSwitch;
constexpr Box SwitchesGate = mainwindow::GateSwitch;
constexpr Box SwitchesBypass = mainwindow::BypassSwitch;
constexpr Box SwitchesModeItem = mainwindow::ModeItem;

constexpr const char* SwitchesModeParam = "ui.main-window.amp-mode-panel.mode-array.ui-param-values";

class EditorSwitches : public ProductControlsTest {
protected:
    EditorSwitches() : ProductControlsTest("dravel-switches", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    DravelProductParamState param(const std::string& path)
    {
        DravelProductParamState state;
        if (auto probe = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM)) {
            EXPECT_TRUE(probe(session->instance()->editor(), path.c_str(), &state));
        }
        EXPECT_EQ(state.found, 1) << path;
        return state;
    }
    std::string attr(const char* path, const char* name)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path, name, text, sizeof text))
            << path << " " << name;
        return text;
    }
    // A stored global preference changed, as another editor of the process or the settings
    // page would change it: the shared attribute of that name under "ui.global-data".
    void setPreference(const std::string& name, const char* value)
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_TRUE(set != nullptr &&
                    set(session->instance()->editor(), ("ui.global-data." + name).c_str(), name.c_str(), value))
            << name;
        session->advanceFrames(2);
    }
    DravelProductSettingsState settings()
    {
        DravelProductSettingsState state;
        if (auto probe = fixtureEntry<DravelProductSettingsProc>(DRAVEL_PRODUCT_SETTINGS)) {
            EXPECT_TRUE(probe(session->instance()->editor(), &state));
        }
        EXPECT_EQ(state.found, 1);
        return state;
    }
    // After one step on a control: the UI param, its bridge and the engine agree on `value`, the
    // host saw one gesture writing it, and the undo history holds `undoEntries` steps, the last
    // one current.
    void expectStep(const char* id, const std::string& paramPath, double value, int undoEntries)
    {
        const DravelProductParamState after = param(paramPath);
        EXPECT_EQ(after.active, 1);
        EXPECT_EQ(after.uiParam, value) << id;
        EXPECT_EQ(after.bridge, value) << id;
        EXPECT_EQ(normalized(id), value) << id;
        expectOneGesture(id, value == 1.0 ? "1" : "0");
        EXPECT_EQ(after.undoEntries, undoEntries) << id << ", last step: " << after.lastUndo;
        EXPECT_EQ(after.undoPosition, after.undoEntries - 1) << id;
    }
};

struct SwitchCase {
    const char* name;
    Box box;
    const char* hostId;
    const char* paramPath;
    double initial; // the engine's default, normalised
    int undoSteps;  // per click
};

const SwitchCase SwitchCases[] = {
    {"cabinet", SwitchesCabinet, "CabEnab", "ui.main-window.cabinet-panel.cab-enable.ui-param-activity", 1.0, 1},
    {"reverb", SwitchesReverb, "RevEnab", "ui.main-window.cabinet-panel.reverb-enable.ui-param-activity", 0.0, 1},
    {"gate", SwitchesGate, "GatEnab", "ui.main-window.switches-panel.gate-enable.ui-param-activity", 0.0, 1},
    // The master bypass is kept in the host's state, so it is an undo step like the others.
    {"bypass", SwitchesBypass, "MasterBypassID", "ui.main-window.switches-panel.bypass-enable.ui-param-activity", 0.0, 1},
};

// Each stage switch shows the engine's value and flips it in one gesture and one undo step per
// click; the second click comes back. No other switch's parameter moves, and the button's look
// follows its value.
TEST_F(EditorSwitches, EachSwitchFlipsItsParameterInOneGestureAndOneUndoStep)
{
    for (const SwitchCase& c : SwitchCases) {
        SCOPED_TRACE(c.name);
        const DravelProductParamState start = param(c.paramPath);
        ASSERT_EQ(start.active, 1);
        ASSERT_EQ(start.uiParam, c.initial);
        ASSERT_EQ(start.bridge, c.initial);
        ASSERT_EQ(normalized(c.hostId), c.initial);
        std::vector<double> others;
        for (const SwitchCase& o : SwitchCases)
            others.push_back(normalized(o.hostId));
        const PixelSurface before = picture();

        log.clear();
        click(c.box);
        expectStep(c.hostId, c.paramPath, 1.0 - c.initial, start.undoEntries + c.undoSteps);
        const PixelSurface flipped = picture();
        ASSERT_TRUE(flipped.writePng(testsupport::snapshotPath("EditorSwitches", std::string(c.name) + "-flipped.png")));
        EXPECT_GT(changedPixels(before, flipped, c.box, scale), 0);
        for (size_t k = 0; k < std::size(SwitchCases); ++k) {
            if (SwitchCases[k].hostId != c.hostId) {
                EXPECT_EQ(normalized(SwitchCases[k].hostId), others[k]) << SwitchCases[k].name;
            }
        }

        log.clear();
        click(c.box);
        expectStep(c.hostId, c.paramPath, c.initial, start.undoEntries + 2 * c.undoSteps);
        EXPECT_EQ(changedPixels(before, picture(), c.box, scale), 0);
    }
}

// The state switch on the cabinet's bridge writes the selector's "is-disabled" from the engine's
// value each time it changes: off disables it, on enables it again. (A description's "false" is
// kept only over an existing value, so the enabled state reads as unset, not as "false".)
TEST_F(EditorSwitches, TheCabinetSwitchDisablesTheSelectorThroughItsStateSwitch)
{
    const char* selector = "ui.main-window.cabinet-panel.cab-selector";
    EXPECT_NE(attr(selector, "is-disabled"), "true");
    click(SwitchesCabinet);
    ASSERT_EQ(param(SwitchCases[0].paramPath).bridge, 0.0);
    EXPECT_EQ(attr(selector, "is-disabled"), "true");
    click(SwitchesCabinet);
    ASSERT_EQ(param(SwitchCases[0].paramPath).bridge, 1.0);
    EXPECT_NE(attr(selector, "is-disabled"), "true");
}

// The three precisions: stored x, its factor a·r^x (the shift key's 1 / (a·r^x)), the value the
// described default gives, and a second x to store.
struct SettingsPrecisionCase {
    const char* name;
    double DravelProductSettingsState::*field;
    double a, r, storedByDefault;
    bool inverted;
    double factorByDefault;
    const char* changedTo;
};

const SettingsPrecisionCase SettingsPrecisions[] = {
    {"drag-precision", &DravelProductSettingsState::dragPrecision, 0.05, 0.02, 0.8, false, 0.0021867, "0"},
    {"mouse-wheel-precision", &DravelProductSettingsState::mouseWheelPrecision, 0.2, 0.025, 0.5, false, 0.0316228, "1"},
    {"shift-key-precision", &DravelProductSettingsState::shiftKeyPrecision, 1.5, 20.0 / 3.0, 0.5, true, 0.2581989, "0"},
};

// The five switches and the state each has by default.
struct SettingsSwitchCase {
    const char* name;
    int DravelProductSettingsState::*field;
    int byDefault;
};

const SettingsSwitchCase SettingsSwitches[] = {
    {"is-mouse-wheel-on-lists", &DravelProductSettingsState::isMouseWheelOnLists, 0},
    {"radial-knob-mode", &DravelProductSettingsState::isRadialKnobMode, 0},
    {"show-knob-labels", &DravelProductSettingsState::isShowKnobLabels, 1},
    {"show-virtual-keyboard", &DravelProductSettingsState::isShowVirtualKeyboard, 1},
    {"tablet-mode", &DravelProductSettingsState::isTabletMode, 0},
};

double settingsFactor(const SettingsPrecisionCase& c, double x)
{
    const double factor = std::exp(std::log(c.a) + x * std::log(c.r));
    return c.inverted ? 1.0 / factor : factor;
}

// The settings object follows the nine stored preferences: the defaults give the precisions'
// factors at the stored x and the described switches and frame rate, and a change of a stored
// value reaches it at once.
TEST_F(EditorSwitches, TheGlobalSettingsFollowTheNineStoredPreferences)
{
    const DravelProductSettingsState defaults = settings();
    for (const SettingsPrecisionCase& c : SettingsPrecisions) {
        EXPECT_NEAR(defaults.*c.field, settingsFactor(c, c.storedByDefault), 1e-12) << c.name;
        EXPECT_NEAR(defaults.*c.field, c.factorByDefault, 1e-7) << c.name;
    }
    for (const SettingsSwitchCase& c : SettingsSwitches)
        EXPECT_EQ(defaults.*c.field, c.byDefault) << c.name;
    EXPECT_EQ(defaults.framesPerSecond, 40);

    for (const SettingsPrecisionCase& c : SettingsPrecisions)
        setPreference(c.name, c.changedTo);
    for (const SettingsSwitchCase& c : SettingsSwitches)
        setPreference(c.name, c.byDefault != 0 ? "false" : "true");
    setPreference("frames-per-second", "25");
    const DravelProductSettingsState changed = settings();
    for (const SettingsPrecisionCase& c : SettingsPrecisions)
        EXPECT_NEAR(changed.*c.field, settingsFactor(c, std::stod(c.changedTo)), 1e-15) << c.name;
    for (const SettingsSwitchCase& c : SettingsSwitches)
        EXPECT_EQ(changed.*c.field, 1 - c.byDefault) << c.name;
    EXPECT_EQ(changed.framesPerSecond, 25);
}

// With every switch of the look on, the style derives the described outputs; turning the shadows
// off hides the buttons' shadows, which the pixels of a switch show, and turning them on again
// restores them exactly.
TEST_F(EditorSwitches, TheStyleDerivesTheLookAndHidesTheShadowsWhenAsked)
{
    const char* style = "ui.style";
    for (const char* name : {"ui-flat-panels", "ui-shadows", "ui-spotlight", "ui-textures"}) {
        EXPECT_EQ(attr(style, name), "true") << name;
    }
    EXPECT_EQ(attr(style, "is-global-light-hidden"), "0");
    EXPECT_EQ(attr(style, "is-shadow-hidden"), "0");
    EXPECT_EQ(attr(style, "title-frame-spread"), "1");
    EXPECT_EQ(std::stod(attr(style, "overlay-gradient-opacity")), 0.0);
    EXPECT_EQ(std::stod(attr(style, "scroller-shadow-opacity")), 0.33);
    EXPECT_EQ(std::stod(attr(style, "overlay-texture-opacity")), 0.75);
    EXPECT_EQ(attr(style, "panel-color"), "Panel");
    EXPECT_EQ(attr(style, "panel-gradient-color"), "PanelGradient");
    EXPECT_EQ(attr(style, "button-image-set"), "shared::is.button");
    // The meters' flat look passes through unchanged, in both directions.
    setPreference("ui-flat-meters", "true");
    EXPECT_EQ(attr(style, "ui-flat-meters"), "true");
    setPreference("ui-flat-meters", "false");
    EXPECT_EQ(attr(style, "ui-flat-meters"), "false");

    const char* button = "ui.main-window.cabinet-panel.reverb-enable";
    EXPECT_EQ(attr(button, "ui-style-shadow-hidden"), "0");
    const PixelSurface shadows = picture();
    setPreference("ui-shadows", "false");
    EXPECT_EQ(attr(style, "is-shadow-hidden"), "1");
    EXPECT_EQ(attr(button, "ui-style-shadow-hidden"), "1");
    EXPECT_EQ(std::stod(attr(style, "scroller-shadow-opacity")), 0.0);
    const PixelSurface flat = picture();
    ASSERT_TRUE(flat.writePng(testsupport::snapshotPath("EditorSwitches", "no-shadows.png")));
    // The light shadow reaches past the button's frame: look around it.
    const Box around{SwitchesReverb.left - 4, SwitchesReverb.top - 4, SwitchesReverb.width + 8, SwitchesReverb.height + 8};
    EXPECT_GT(changedPixels(shadows, flat, around, scale), 0);

    setPreference("ui-shadows", "true");
    EXPECT_EQ(attr(style, "is-shadow-hidden"), "0");
    EXPECT_EQ(changedPixels(shadows, picture(), Box{0, 0, 480, 646}, scale), 0);
}

// A wheel step on the mode element does nothing while the wheel is off on lists; with the
// preference on, a step up picks the next mode and a step down the one before, each as one
// gesture; the steps of one wheel turn combine into one undo step.
TEST_F(EditorSwitches, AWheelStepOnTheModeArrayStepsTheModeWhenTheWheelIsOnLists)
{
    const std::string at = std::to_string(SwitchesModeItem.centreX()) + " " + std::to_string(SwitchesModeItem.centreY());
    const DravelProductParamState start = param(SwitchesModeParam);
    ASSERT_EQ(start.uiParam, 0.0);
    log.clear();
    run({"wheel 1 " + at, "frames 4"});
    EXPECT_EQ(normalized("Mode"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter."), Lines());
    EXPECT_EQ(param(SwitchesModeParam).undoEntries, start.undoEntries);

    setPreference("is-mouse-wheel-on-lists", "true");
    log.clear();
    run({"wheel 1 " + at, "frames 4"});
    expectStep("Mode", SwitchesModeParam, 1.0, start.undoEntries + 1);
    log.clear();
    run({"wheel -1 " + at, "frames 4"});
    expectStep("Mode", SwitchesModeParam, 0.0, start.undoEntries + 1);
}

// A right click on the mode element toggles it between its default and the value it left: from
// Type 2 it goes to the default Type 1, and the next right click brings Type 2 back. A Ctrl-click
// is a right click too.
TEST_F(EditorSwitches, ARightClickOnTheModeElementTogglesItsDefault)
{
    const std::string at = std::to_string(SwitchesModeItem.centreX()) + " " + std::to_string(SwitchesModeItem.centreY());
    click(SwitchesModeItem);
    ASSERT_EQ(normalized("Mode"), 1.0);
    const PixelSurface type2 = picture();

    log.clear();
    run({"press R " + at, "release R " + at, "move " + restPoint(), "frames 4"});
    EXPECT_EQ(normalized("Mode"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue"), Lines{"Parameter.SetNormalizedValue(Mode, 0)"});
    DravelProductParamState state = param(SwitchesModeParam);
    EXPECT_EQ(state.uiParam, 0.0);
    EXPECT_EQ(state.bridge, 0.0);
    EXPECT_GT(changedPixels(type2, picture(), SwitchesModeItem, scale), 0);

    run({"press L " + at + " 1 ctrl", "release L " + at + " ctrl", "move " + restPoint(), "frames 4"});
    EXPECT_EQ(normalized("Mode"), 1.0);
    state = param(SwitchesModeParam);
    EXPECT_EQ(state.uiParam, 1.0);
    EXPECT_EQ(state.bridge, 1.0);
    EXPECT_EQ(changedPixels(type2, picture(), SwitchesModeItem, scale), 0);
}

// The mode list has two items, so the element is a click-through toggle and a press opens no
// pop-up. A pop-up's answer still picks: "popup-result" on the element, as the list window sends
// it, reaches the array through the element's "popup-result-target" and writes the mode as one
// gesture and one undo step; picking the mode already set writes nothing to the host.
TEST_F(EditorSwitches, TheModeElementOpensNoPopupAndAPopupAnswerPicksTheMode)
{
    const lumo::WindowSystem& system = EditorSession::windowSystem();
    const size_t windows = system.orderedWindows().size();
    const std::string at = std::to_string(SwitchesModeItem.centreX()) + " " + std::to_string(SwitchesModeItem.centreY());
    run({"press L " + at, "frames 4"});
    EXPECT_EQ(system.orderedWindows().size(), windows);
    run({"release L " + at, "move " + restPoint(), "frames 4"});
    EXPECT_EQ(system.orderedWindows().size(), windows);
    ASSERT_EQ(normalized("Mode"), 1.0);
    const DravelProductParamState start = param(SwitchesModeParam);

    auto answer = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
    ASSERT_NE(answer, nullptr);
    const char* element = "ui.main-window.amp-mode-panel.mode-array.object0.button";
    log.clear();
    ASSERT_TRUE(answer(session->instance()->editor(), element, "popup-result", "index=0"));
    session->advanceFrames(4);
    expectStep("Mode", SwitchesModeParam, 0.0, start.undoEntries + 1);

    log.clear();
    ASSERT_TRUE(answer(session->instance()->editor(), element, "popup-result", "index=0"));
    session->advanceFrames(4);
    EXPECT_EQ(normalized("Mode"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue"), Lines());
}

} // namespace
} // namespace dravelhost::test
