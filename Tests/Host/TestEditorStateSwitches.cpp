// The product editor's state switches, driven by injected pointer input on the product: the reverb's
// knobs take no input while the reverb is off; the amplifier mode shows its stage's panel (the
// other is neither drawn nor pressed) and Drive, which feeds the saturation stage, takes input in
// Type 2 only; the logo gives way to an offline notice while the host renders offline; a band of a
// pass type has no gain to edit; and in the spectrum settings the second curve's type follows its
// switch and the restart is offered while no real-time curve is shown.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr const char* SwitchesModeTitle = "ui.main-window.tube-panel.rezuze-mode.selector";
constexpr const char* SwitchesSaturationTitle = "ui.main-window.saturation-panel.satbeta-mode.selector";
// The drop-down lists' rows from the list window's top: 17 units apart, the first centred 8 down.
constexpr double SwitchesRowStep = 17, SwitchesFirstRow = 8;
// The spectrum settings' controls from the window's top-left: the arrays' column, the second
// curve's switch and the restart.
constexpr double SpectrumArrayX = 144 + 60, SpectrumTypeY = 64 + 11, SpectrumSecTypeY = 92 + 11;
constexpr double SpectrumSecondX = 8 + 66, SpectrumRestartY = 268 + 12;

class EditorStateSwitches : public ProbedPopupTest {
protected:
    EditorStateSwitches() : ProbedPopupTest("dravel-state-switches") { }


    static std::string point(double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        return text;
    }

    // A press at the knob's centre, a drag 30 units up and the release, then a wheel step up.
    void dragAndWheel(const Box& knob)
    {
        const double x = knob.left + knob.width * 0.5, y = knob.top + knob.height * 0.45;
        run({"move " + point(x, y), "frames 1", "press L " + point(x, y), "move " + point(x, y - 30),
             "release L " + point(x, y - 30), "frames 2", "move " + point(x, y), "frames 1",
             "wheel 1 " + point(x, y), "frames 2", "move " + restPoint(), "frames 2"});
    }

    void clickFront(double x, double y) { ProbedPopupTest::clickFront(x, y, "frames 6"); }

    // A click on row k of the drop-down list in front.
    void pickRow(int k) { clickFront(20, SwitchesFirstRow + SwitchesRowStep * k); }

    // The UI param's bridge value at that path, as the engine last sent it.
    double bridgeValue(const std::string& path)
    {
        auto probe = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        DravelProductParamState state;
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path.c_str(), &state)) << path;
        EXPECT_EQ(state.found, 1) << path;
        return state.bridge;
    }
};

struct ReverbKnobCase {
    const char* knob; // below "knob-panel."
    const char* hostId;
};

const ReverbKnobCase ReverbKnobs[] = {
    {"reverb-predelay", "RevPreD"}, {"reverb-space", "RevSpac"}, {"reverb-time", "RevTime"},
    {"reverb-width", "RevWidt"},    {"reverb-gain", "RevGain"},
};

Box reverbKnobBox(const char* name)
{
    for (const auto& knob : mainwindow::Knobs)
        if (std::string(knob.name) == name)
            return knob.box;
    return Box{0, 0, 0, 0};
}

// With the reverb off (its default) a drag and a wheel step on each of its five knobs change
// nothing the engine holds and touch no host parameter; the reverb switch, pressed, gives the
// knobs their look and their input back.
TEST_F(EditorStateSwitches, TheReverbKnobsTakeNoInputWhileTheReverbIsOff)
{
    ASSERT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface off = picture();
    for (const ReverbKnobCase& c : ReverbKnobs) {
        SCOPED_TRACE(c.knob);
        EXPECT_EQ(attr(std::string("ui.main-window.knob-panel.") + c.knob, "is-disabled"), "true");
        const double before = normalized(c.hostId);
        log.clear();
        dragAndWheel(reverbKnobBox(c.knob));
        EXPECT_EQ(normalized(c.hostId), before);
        EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines());
    }

    click(mainwindow::ReverbSwitch);
    ASSERT_EQ(normalized("RevEnab"), 1.0);
    const PixelSurface on = picture();
    ASSERT_TRUE(on.writePng(testsupport::snapshotPath("StateSwitches", "reverb-on.png")));
    for (const ReverbKnobCase& c : ReverbKnobs) {
        SCOPED_TRACE(c.knob);
        const Box box = reverbKnobBox(c.knob);
        EXPECT_GT(changedPixels(off, on, box, scale), 0) << "the knob draws enabled";
        const double before = normalized(c.hostId);
        log.clear();
        dragAndWheel(box);
        EXPECT_NE(normalized(c.hostId), before);
        EXPECT_EQ(log.linesStartingWith("Parameter.Touch").size(), 2u) << "the drag and the wheel step";
    }
    // Off again: the knobs stop answering and keep the values they have.
    click(mainwindow::ReverbSwitch);
    const double time = normalized("RevTime");
    dragAndWheel(reverbKnobBox("reverb-time"));
    EXPECT_EQ(normalized("RevTime"), time);
}

// Type 1 shows the tube stage's panel: a press where the panels lie opens the tube modes and a pick
// sets the tube stage's mode, the saturation stage's staying; Drive does not move. A press on the
// mode element switches to Type 2: the saturation panel is drawn in the same place, its drop-down
// answers there, and Drive moves.
TEST_F(EditorStateSwitches, TheAmplifierModeShowsItsStagesPanelAndDrive)
{
    const Box& panel = mainwindow::AmpStagePanel;
    const Box& selector = mainwindow::RezuzeMode;
    ASSERT_EQ(normalized("Mode"), 0.0);
    ASSERT_EQ(attr(SwitchesModeTitle, "title"), "Default");
    const std::string saturationBefore = attr(SwitchesSaturationTitle, "title");

    // The tube stage's drop-down: its third row is "Hard".
    click(selector);
    ASSERT_EQ(windowCount(), 2u) << "the drop-down opened";
    pickRow(2);
    EXPECT_EQ(windowCount(), 1u);
    EXPECT_EQ(attr(SwitchesModeTitle, "title"), "Hard");
    EXPECT_EQ(attr(SwitchesSaturationTitle, "title"), saturationBefore);
    const PixelSurface type1 = picture();
    const double drive = normalized("Drive");
    dragAndWheel(mainwindow::DriveKnob);
    EXPECT_EQ(normalized("Drive"), drive) << "Drive takes no input in Type 1";

    click(mainwindow::ModeItem);
    ASSERT_EQ(normalized("Mode"), 1.0);
    const PixelSurface type2 = picture();
    ASSERT_TRUE(type2.writePng(testsupport::snapshotPath("StateSwitches", "type-2.png")));
    EXPECT_GT(changedPixels(type1, type2, mainwindow::AmpStageName, scale), 0) << "the stage's name";
    EXPECT_GT(changedPixels(type1, type2, selector, scale), 0) << "the saturation stage's mode";
    EXPECT_GT(changedPixels(type1, type2, mainwindow::DriveKnob, scale), 0) << "Drive enabled";
    // The saturation stage's drop-down in the same place: its third row is "Harder".
    click(selector);
    ASSERT_EQ(windowCount(), 2u);
    pickRow(2);
    EXPECT_EQ(attr(SwitchesSaturationTitle, "title"), "Harder");
    EXPECT_EQ(attr(SwitchesModeTitle, "title"), "Hard");
    dragAndWheel(mainwindow::DriveKnob);
    EXPECT_NE(normalized("Drive"), drive);

    // Back to Type 1: the tube panel again, nothing of the saturation panel left in the row.
    click(mainwindow::ModeItem);
    ASSERT_EQ(normalized("Mode"), 0.0);
    EXPECT_EQ(changedPixels(type1, picture(), panel, scale), 0);
}

// The instance sets "host-offline" while the host renders offline: the logo then gives way to the
// offline notice, and comes back when it is over. (No host control sets it; the test writes the
// parameter through the switch's own watcher, as the instance's change would reach it.)
TEST_F(EditorStateSwitches, TheOfflineNoticeShowsWhileTheHostRendersOffline)
{
    const std::string notice = "ui.main-window.logo.offline";
    EXPECT_EQ(attr(notice, "is-hidden"), "true");
    const PixelSurface online = picture();
    auto set = fixtureEntry<DravelProductSetParamRealProc>(DRAVEL_PRODUCT_SET_PARAM_REAL);
    ASSERT_NE(set, nullptr);
    const std::string watcher = "ui.main-window.logo.offline-switch.ui-param-dynamic";
    ASSERT_TRUE(set(session->instance()->editor(), watcher.c_str(), 1.0));
    session->advanceFrames(4);
    EXPECT_NE(attr(notice, "is-hidden"), "true");
    const PixelSurface offline = picture();
    ASSERT_TRUE(offline.writePng(testsupport::snapshotPath("StateSwitches", "offline.png")));
    EXPECT_GT(changedPixels(online, offline, mainwindow::Logo, scale),
              static_cast<int>(mainwindow::Logo.width * mainwindow::Logo.height / 2));
    ASSERT_TRUE(set(session->instance()->editor(), watcher.c_str(), 0.0));
    session->advanceFrames(4);
    EXPECT_EQ(attr(notice, "is-hidden"), "true");
    EXPECT_EQ(changedPixels(online, picture(), mainwindow::Logo, scale), 0);
}

// A band made a low pass through its marker's list has no gain: the frame band's gain read-out
// then takes no input; made a peaking band it edits the gain again.
TEST_F(EditorStateSwitches, ThePassTypesLeaveTheSelectedBandsGainDisabled)
{
    const std::string gain = "ui.main-window.band-frame.gain";
    // A right-click on band 2's marker lists the filter types, "Off" first, 17 units apart.
    const auto setType = [&](int row) {
        run({"move 132 111", "press R 132 111", "release R 132 111", "wait 300"});
        ASSERT_EQ(windowCount(), 2u);
        pickRow(row);
        run({"move " + restPoint(), "frames 4"});
    };
    ASSERT_NO_FATAL_FAILURE(setType(6)); // "Lo-pass 12"
    EXPECT_EQ(attr(gain, "is-disabled"), "true");
    // A press on the gain read-out opens no keyboard and no edit.
    const std::string at = point(mainwindow::BandGain.centreX(), mainwindow::BandGain.centreY());
    run({"move " + at, "press L " + at, "release L " + at, "frames 4", "move " + restPoint(), "frames 2"});
    EXPECT_EQ(windowCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(setType(1)); // "Peaking"
    EXPECT_NE(attr(gain, "is-disabled"), "true");
}

// In the spectrum settings the second curve's type takes input only while its switch is on, and
// the restart is offered while no shown curve is "RT Avg" or "RT Max" (which renew themselves);
// its press changes the engine's restart value.
TEST_F(EditorStateSwitches, TheSpectrumSettingsFollowTheCurvesShown)
{
    click(mainwindow::SpectrumSettingsButton);
    ASSERT_EQ(windowCount(), 2u);
    std::string window;
    for (int serial = 1; serial < 20 && window.empty(); ++serial) {
        const std::string path = "ui.main-window.popup-" + std::to_string(serial);
        if (attr(path + ".content.reset", "title") != "<missing>")
            window = path;
    }
    ASSERT_FALSE(window.empty());
    const std::string content = window + ".content";
    const std::string secondSwitch = content + ".second-spectrum.ui-param-activity";
    const std::string restart = content + ".reset.ui-param-activity";
    const std::string type = content + ".type-array.ui-param-values";
    const std::string secType = content + ".sectype-array.ui-param-values";

    // Second curve off: its type array is disabled and a press on it opens nothing.
    EXPECT_EQ(bridgeValue(secondSwitch), 0.0);
    EXPECT_EQ(attr(content + ".sectype-array", "is-disabled"), "true");
    clickFront(SpectrumArrayX, SpectrumSecTypeY);
    EXPECT_EQ(windowCount(), 2u);
    // "RT Avg": no restart.
    EXPECT_EQ(attr(content + ".reset", "is-disabled"), "true");
    const double restartValue = bridgeValue(restart);
    clickFront(SpectrumArrayX, SpectrumRestartY);
    EXPECT_EQ(bridgeValue(restart), restartValue);

    // "Max" (row 1) as the first curve: the restart is offered and its press reaches the engine.
    clickFront(SpectrumArrayX, SpectrumTypeY);
    ASSERT_EQ(windowCount(), 3u);
    pickRow(1);
    ASSERT_EQ(bridgeValue(type), 1.0 / 4.0);
    EXPECT_NE(attr(content + ".reset", "is-disabled"), "true");
    clickFront(SpectrumArrayX, SpectrumRestartY);
    EXPECT_NE(bridgeValue(restart), restartValue);

    // The second curve on, of its default "RT Max": its type takes input, and the restart goes.
    clickFront(SpectrumSecondX, SpectrumSecTypeY);
    ASSERT_EQ(bridgeValue(secondSwitch), 1.0);
    EXPECT_NE(attr(content + ".sectype-array", "is-disabled"), "true");
    EXPECT_EQ(attr(content + ".reset", "is-disabled"), "true");
    // Its type "Avg" (row 2): the restart is back.
    clickFront(SpectrumArrayX, SpectrumSecTypeY);
    ASSERT_EQ(windowCount(), 3u);
    pickRow(2);
    EXPECT_EQ(bridgeValue(secType), 2.0 / 4.0);
    EXPECT_NE(attr(content + ".reset", "is-disabled"), "true");
    ASSERT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                  testsupport::snapshotPath("StateSwitches", "spectrum-settings.png")));
}

} // namespace
} // namespace dravelhost::test
