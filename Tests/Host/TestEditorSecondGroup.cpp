// The stereo instance with its channels in two groups, its state saved while the editor showed
// the second group and handed back to a new instance, as a host reopens a session: the editor
// opens on the second group, whose spectrum settings draw their four drop-downs although the
// engine never wrote that group, and "Spectrum Mode Presets" stores a mode from the group shown
// and brings it back into the group shown, each time leaving the other group alone.
//
// The product has no control of its own that splits the channels or picks the group shown (a
// routing page would): the test writes those two editor parameters as such a page would.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "bundle/GroupProbe.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

const char* const SecondGroupArrays[] = {"type-array", "sectype-array", "block-size-array", "smoothing-array"};

class EditorSecondGroup : public DrawnControlTest {
protected:
    EditorSecondGroup() : DrawnControlTest("dravel-second-group") { }

    // Writes an element of an editor parameter as a routing page would.
    void write(const char* param, int element, double value)
    {
        auto set = fixtureEntry<DravelGroupSetElementProc>(DRAVEL_GROUP_SET_ELEMENT);
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set(session->instance()->editor(), param, element, value)) << param;
        // The engine makes a new group's chain at a block boundary.
        std::vector<float> silence(512, 0.0f), left(512), right(512);
        float* inputs[] = {silence.data(), silence.data()};
        float* outputs[] = {left.data(), right.data()};
        for (int block = 0; block < 2; ++block) {
            session->advanceFrames(2);
            ASSERT_TRUE(session->instance()->process(inputs, outputs, 512)) << session->instance()->error();
        }
        session->advanceFrames(2);
    }
    void showGroup(int group) { write("ui.groupsel.ui-param-group", 0, group); }

    // The spectrum type a group holds (normalised: RT Avg 0, Max 0.25, Avg 0.5 ...).
    double spectrumType(int group)
    {
        auto value = fixtureEntry<DravelGroupValueProc>(DRAVEL_GROUP_VALUE);
        double held = -1.0;
        EXPECT_TRUE(value != nullptr && value(session->instance()->editor(), "ui.spectrum-type-bridge", group, 0, &held));
        return held;
    }

    // A click at the middle of what the view at the full path draws, found in place; the windows
    // the editor has then.
    size_t press(const std::string& path, size_t windows)
    {
        const PixelBox box = drawnBoxInPlace(path);
        EXPECT_FALSE(box.empty()) << path << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at});
        return framesUntilWindows(windows);
    }

    // Picks row k of the spectrum type's drop-down where the list draws it.
    void pickType(const std::string& settings, size_t k)
    {
        const std::string opener = settings + ".content.type-array.object0.button";
        ASSERT_EQ(press(opener, 3), 3u) << "the type's drop-down";
        const std::vector<DrawnRow> rows = popupRows(lastWindow());
        ASSERT_EQ(rows.size(), 5u);
        const std::string at = frontPoint(rows[k].box.centreX(), rows[k].box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at});
        ASSERT_EQ(framesUntilWindows(2), 2u);
        restAway();
    }

    // Opens "Spectrum Mode Presets", presses its button and closes it again by its title bar.
    void inModePresets(const std::string& settings, const char* button)
    {
        ASSERT_EQ(press(settings + ".content.presets", 3), 3u) << "the presets window";
        const std::string presets = lastWindow();
        restAway();
        press(presets + ".c.presets.buttons." + button, 3);
        // A new mode's name editor opens once the list has its row: Return keeps the name.
        restAway();
        run({"key return", "frames 4"});
        ASSERT_EQ(press(presets + ".title-frame.close-button", 2), 2u);
        restAway();
    }
};

TEST_F(EditorSecondGroup, SpectrumSettingsAndModePresetsServeTheGroupShown)
{
    // Left and right in groups of their own, the second one shown; the session saved and opened
    // again on a new instance.
    ASSERT_NO_FATAL_FAILURE(
        write("ui.main-window.knob-panel.drive.knob-base.active-audio-groups.ui-param-grouping", 1, 1.0));
    ASSERT_NO_FATAL_FAILURE(showGroup(1));
    std::vector<unsigned char> saved;
    ASSERT_TRUE(session->instance()->saveState(saved));
    session->close();
    ASSERT_TRUE(session->open(&saved)) << session->error();
    session->advanceFrames(4);

    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("eq-display.spectrum-settings-button", settings));
    for (const char* array : SecondGroupArrays)
        EXPECT_FALSE(drawnBoxInPlace(settings + ".content." + array + ".object0.button").empty())
            << array << " draws no element for the second group";

    // "Max" for the second group; the first keeps "RT Avg".
    ASSERT_NO_FATAL_FAILURE(pickType(settings, 1));
    EXPECT_EQ(spectrumType(1), 0.25);
    EXPECT_EQ(spectrumType(0), 0.0);

    // "+" stores the second group's mode in the global user list.
    ASSERT_NO_FATAL_FAILURE(inModePresets(settings, "add"));
    const std::filesystem::path stored = prefs / "user" / "Quenlor" / "spectrum-presets-user";
    ASSERT_TRUE(std::filesystem::exists(stored)) << stored;

    // The second group moves on to "Avg"; shown, the first group takes the stored mode through
    // Activate and the second keeps its own.
    ASSERT_NO_FATAL_FAILURE(pickType(settings, 2));
    ASSERT_EQ(spectrumType(1), 0.5);
    ASSERT_NO_FATAL_FAILURE(showGroup(0));
    ASSERT_NO_FATAL_FAILURE(inModePresets(settings, "activate"));
    EXPECT_EQ(spectrumType(0), 0.25);
    EXPECT_EQ(spectrumType(1), 0.5);

    // Shown again, the second group takes it back.
    ASSERT_NO_FATAL_FAILURE(showGroup(1));
    ASSERT_NO_FATAL_FAILURE(inModePresets(settings, "activate"));
    EXPECT_EQ(spectrumType(1), 0.25);
    EXPECT_EQ(spectrumType(0), 0.25);
}

} // namespace
} // namespace dravelhost::test
