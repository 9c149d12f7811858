// The settings window's look switches, pressed where they are drawn: each is stored for every
// editor, the main window's panels change where the switch acts on them (the shading of raised
// panels, the light, the grain), and a second press brings the picture back exactly. With every
// switch off, and on again, the style's outputs reach the panels and their overlays.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppDataGlobal.h"
#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;
using namespace mainwindow;

// The mean of the red, green and blue bytes of the pixels in the box.
double meanLevel(const PixelSurface& shot, const Box& box, double scale)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (box.holds(x, y, scale)) {
                const std::uint8_t* p = shot.pixelAt(x, y);
                sum += p[0] + p[1] + p[2];
                count += 3;
            }
    return count > 0 ? sum / count : 0.0;
}

// How grainy the box is: the mean step of the green byte between neighbours along a row. Light
// and shading move a tenth of a level from one pixel to the next on average; the faint grain
// about a level.
double grain(const PixelSurface& shot, const Box& box, double scale)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 1; x < shot.width(); ++x)
            if (box.holds(x, y, scale) && box.holds(x - 1, y, scale)) {
                sum += std::abs(shot.pixelAt(x, y)[1] - shot.pixelAt(x - 1, y)[1]);
                ++count;
            }
    return count > 0 ? sum / count : 0.0;
}

// Plain surface, clear of controls and text: the cabinet panel's row between its two buttons
// (the middle of the panel) and its top rows inside the border; near the light, the window's
// background left of the amplifier stage's name; between the knob panel's two right-hand knobs,
// far from it.
constexpr Box CabinetMiddle = inside(CabinetPanel, 4, 29, 80, 6);
constexpr Box CabinetTop = inside(CabinetPanel, 8, 2, 72, 2);
constexpr Box NearTheLight = inside(AmpStagePanel, 2, 4, 14, 20);
constexpr Box FarFromTheLight = inside(KnobPanel, 440, 93, 16, 4);

struct LookSwitch {
    const char* name; // the check box below the settings window's root, and the stored key
};

const LookSwitch LookSwitches[] = {{"ui-flat-panels"}, {"ui-spotlight"}, {"ui-textures"}};

void PrintTo(const LookSwitch& look, std::ostream* out)
{
    *out << look.name;
}

class EditorLookSwitches : public DrawnControlTest {
protected:
    EditorLookSwitches() : DrawnControlTest("dravel-look-switches") { }

    std::string stored(const char* key)
    {
        AppDataGlobal.reset();
        return AppDataGlobal.getString(CString(key), CString("<none>")).convertToASCII().getASCIIPtr();
    }
    // Presses the check box where the settings window draws it and lets the main window redraw.
    void press(const std::string& settings, const char* name)
    {
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c." + name));
        session->advanceFrames(2);
    }
};

class EditorLookSwitch : public EditorLookSwitches, public ::testing::WithParamInterface<LookSwitch> {};

// One press turns the switch off, stores that for every editor and changes the main window where
// the switch acts; the second press turns it on again and brings the same picture back.
TEST_P(EditorLookSwitch, APressChangesThePanelsWhereItActsAndASecondPressRestoresThem)
{
    const LookSwitch& look = GetParam();
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const PixelSurface on = picture();
    EXPECT_EQ(stored(look.name), "<none>") << "the product's default, on, is not written";

    ASSERT_NO_FATAL_FAILURE(press(settings, look.name));
    EXPECT_EQ(stored(look.name), "false");
    EXPECT_EQ(attr("ui.style", look.name), "false");
    const PixelSurface off = picture();
    ASSERT_TRUE(off.writePng(testsupport::snapshotPath("EditorLookSwitches", std::string(look.name) + "-off.png")));
    const std::string name = look.name;
    if (name == "ui-flat-panels") {
        // Raised panels are shaded lighter toward their middle row and not at their edges.
        EXPECT_GT(meanLevel(off, CabinetMiddle, scale), meanLevel(on, CabinetMiddle, scale) * 1.06);
        EXPECT_LT(meanLevel(off, CabinetTop, scale), meanLevel(on, CabinetTop, scale) * 1.02);
    } else if (name == "ui-spotlight") {
        // The light fades with the distance from its centre, up at the left.
        EXPECT_LT(meanLevel(off, NearTheLight, scale), meanLevel(on, NearTheLight, scale) - 6);
        EXPECT_NEAR(meanLevel(off, FarFromTheLight, scale), meanLevel(on, FarFromTheLight, scale), 1.0);
    } else {
        // The grain goes, and only it: what is left of the panel's surface is smooth, and as light
        // as it was on average.
        EXPECT_GT(grain(on, CabinetMiddle, scale), 0.5);
        EXPECT_LT(grain(off, CabinetMiddle, scale), 0.2);
        EXPECT_NEAR(meanLevel(off, CabinetMiddle, scale), meanLevel(on, CabinetMiddle, scale), 1.0);
    }

    ASSERT_NO_FATAL_FAILURE(press(settings, look.name));
    EXPECT_EQ(stored(look.name), "true");
    EXPECT_EQ(changedPixels(on, picture(), Window, scale), 0);
}

INSTANTIATE_TEST_SUITE_P(Product, EditorLookSwitch, ::testing::ValuesIn(LookSwitches),
                         [](const ::testing::TestParamInfo<LookSwitch>& info) {
                             std::string name = info.param.name + 3;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// What the style derives reaches every panel of the main window: its colour and its three
// overlays, with every switch on (the product's defaults) and with every switch off.
TEST_F(EditorLookSwitches, EveryPanelTakesTheStylesColourAndOverlaysWithTheSwitchesOffAndOn)
{
    struct Linked {
        const char* below; // below a panel
        const char* name;
        const char* on;
        const char* off;
        bool onBackground; // the window's background, around the panels, has it too
    };
    const Linked linked[] = {
        {"", "color", "Panel", "RealisticPanel", true},
        {".overlay-gradient", "draw-opacity", "0", "1", true},
        {".overlay-texture", "draw-opacity", "0.75", "0.33", false},
        {".overlay-global-light", "is-hidden", "0", "1", true},
    };
    const char* panels[] = {"background",   "amp-mode-panel", "switches-panel",   "gate-panel",
                            "cabinet-panel", "knob-panel",     "tube-knobs",       "saturation-knobs"};
    const char* switches[] = {"ui-flat-panels", "ui-shadows", "ui-spotlight", "ui-textures"};
    // Numbers are compared as numbers: the style writes doubles and integers.
    const auto same = [](const std::string& seen, const char* expected) {
        char* end = nullptr;
        const double value = std::strtod(seen.c_str(), &end);
        return seen == expected || (end != seen.c_str() && *end == '\0' && value == std::atof(expected));
    };
    const auto expectAll = [&](bool on) {
        for (const char* panel : panels)
            for (const Linked& l : linked) {
                if (!l.onBackground && std::string(panel) == "background") {
                    EXPECT_EQ(attr(std::string("ui.main-window.background") + l.below, l.name), "<missing>");
                    continue;
                }
                const std::string path = std::string("ui.main-window.") + panel + l.below;
                const std::string seen = attr(path, l.name);
                EXPECT_TRUE(same(seen, on ? l.on : l.off)) << path << " " << l.name << " is " << seen;
            }
    };

    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const PixelSurface allOn = picture();
    expectAll(true);
    for (const char* name : switches)
        ASSERT_NO_FATAL_FAILURE(press(settings, name));
    for (const char* name : switches)
        EXPECT_EQ(stored(name), "false") << name;
    expectAll(false);
    const PixelSurface allOff = picture();
    ASSERT_TRUE(allOff.writePng(testsupport::snapshotPath("EditorLookSwitches", "all-off.png")));
    EXPECT_GT(changedPixels(allOn, allOff, KnobPanel, scale), 0);

    for (const char* name : switches)
        ASSERT_NO_FATAL_FAILURE(press(settings, name));
    expectAll(true);
    EXPECT_EQ(changedPixels(allOn, picture(), Window, scale), 0);
}

} // namespace
} // namespace dravelhost::test
