// Every control of the product's windows, found where it is drawn and pressed there: a window is
// opened as a user opens it (by pressing, in turn, the drawn controls that lead to it), then each
// control of its row is found in the window's picture (the pixels that change when it is hidden),
// pressed at the centre of what is drawn (a knob dragged from there, a slider by the handle drawn
// inside it) and checked for what it moved: an engine parameter the host sees, the engine's value
// behind an editor parameter, a stored setting, a window opened, or a file chooser asked. A window
// is one row of the table at the end; its controls are named by path below the window's root.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "FileChooser.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

enum class Gesture {
    Click,     // a press and a release at the middle of what is drawn
    DragUp,    // a knob: pressed at its middle, dragged 24 units up
    DragSlider // a slider: its handle (the light pixels drawn inside it) dragged 30 units along
};

enum class Moves {
    HostParam, // the host's normalised value of that parameter changes, and no other's
    Engine,    // the engine's value of the editor parameter at that path (below the window) changes
    Stored,    // what the application data holds under that key changes (in any scope)
    Window,    // a window opens (it is closed again at once)
    Closes,    // the window closes (the last control of its row)
    Chooser,   // the file chooser is asked (and, with no answer queued, cancels)
    Attr,      // "path name": that attribute changes; a path that starts with "." is below the window
};

struct WalkControl {
    const char* path; // below the window's root view
    Gesture gesture;
    Moves moves;
    const char* what; // parameter, key, path or attribute the check reads
};

struct WalkWindow {
    const char* name;
    // The controls pressed, in turn, to open the window, each below the root of the window the
    // one before opened ('>' between them); empty for the main window.
    const char* opener;
    std::vector<WalkControl> controls;
};

constexpr const char* WalkHostIds[] = {"MasterBypassID", "PrEQLo",  "PrEQMid", "PrEQHi",  "Drive",
                                       "SDryMix",        "CabEnab", "CDryMix", "CabIndx", "RevEnab",
                                       "RevPreD",        "RevSpac", "RevTime", "RevWidt", "RevGain",
                                       "OGain",          "GatEnab", "GatThrs", "Mode"};

class EditorControlWalk : public DrawnControlTest, public ::testing::WithParamInterface<WalkWindow> {
protected:
    EditorControlWalk() : DrawnControlTest("dravel-control-walk") { }

    std::map<std::string, double> hostValues()
    {
        std::map<std::string, double> values;
        for (const char* id : WalkHostIds)
            values[id] = normalized(id);
        return values;
    }

    double engineValue(const std::string& path)
    {
        auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        DravelProductParamState state;
        if (param == nullptr || !param(session->instance()->editor(), path.c_str(), &state) || state.found == 0)
            return NAN;
        return state.bridge;
    }

    // The bytes of the application-data file of the key, from the test's preference folders.
    std::string stored(const char* key)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs, error))
            if (entry.is_regular_file() && entry.path().filename() == key) {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return "<none>";
    }

    void closeWindow(const std::string& root)
    {
        auto runEvent = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        ASSERT_NE(runEvent, nullptr);
        ASSERT_TRUE(runEvent(session->instance()->editor(), root.c_str(), "close-window", ""));
        session->advanceFrames(4);
    }

    // Presses the control where it is drawn in the window in front, as the gesture asks.
    void perform(const std::string& full, Gesture gesture)
    {
        const PixelBox box = drawnBox(full);
        ASSERT_FALSE(box.empty()) << full << " draws nothing";
        double x = box.centreX(), y = box.centreY();
        if (gesture == Gesture::DragSlider) {
            const PixelBox handle = handleIn(box);
            ASSERT_FALSE(handle.empty()) << full << " shows no handle";
            x = handle.centreX(), y = handle.centreY();
        }
        const std::string at = frontPoint(x, y);
        if (gesture == Gesture::Click) {
            run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
        } else if (gesture == Gesture::DragUp) {
            const std::string up = frontPoint(x, y - 12 * scale), further = frontPoint(x, y - 24 * scale);
            run({"move " + at, "frames 1", "press L " + at, "move " + up, "move " + further, "frames 1",
                 "release L " + further, "frames 2"});
        } else {
            // Towards the longer side of the bar, so the value cannot be at its end already.
            const double along = x - box.left < box.right - x ? 30 : -30;
            const std::string half = frontPoint(x + along / 2 * scale, y), end = frontPoint(x + along * scale, y);
            run({"move " + at, "frames 1", "press L " + at, "move " + half, "move " + end, "frames 1",
                 "release L " + end, "frames 2"});
        }
    }

    void walk(const std::string& root, const WalkControl& control)
    {
        SCOPED_TRACE(control.path);
        const std::string full = root + "." + control.path;
        FileChooser& chooser = EditorSession::windowSystem().fileChooser();
        const auto hostBefore = hostValues();
        const double engineBefore = control.moves == Moves::Engine ? engineValue(root + "." + control.what) : 0;
        const std::string storedBefore = control.moves == Moves::Stored ? stored(control.what) : "";
        // Nothing is queued for the chooser: asked, it answers cancel.
        const size_t windowsBefore = windowCount(), asked = chooser.requests().size();
        std::string attrPath, attrName, attrBefore;
        if (control.moves == Moves::Attr) {
            std::stringstream words(control.what);
            words >> attrPath >> attrName;
            if (attrPath.front() == '.')
                attrPath = root + attrPath;
            // An attribute a view writes only once it changes (a scroll offset, from 0) is missing
            // before.
            if (!probeAttr(attrPath, attrName.c_str(), attrBefore))
                attrBefore = "0";
        }

        ASSERT_NO_FATAL_FAILURE(perform(full, control.gesture));

        switch (control.moves) {
        case Moves::HostParam: {
            const auto hostAfter = hostValues();
            for (const char* id : WalkHostIds)
                if (id == std::string(control.what))
                    EXPECT_NE(hostAfter.at(id), hostBefore.at(id)) << id << " stays";
                else
                    EXPECT_EQ(hostAfter.at(id), hostBefore.at(id)) << id << " moves too";
            break;
        }
        case Moves::Engine: {
            const double after = engineValue(root + "." + control.what);
            ASSERT_FALSE(std::isnan(after)) << control.what << " is no editor parameter with a bridge";
            EXPECT_NE(after, engineBefore) << control.what << " stays";
            break;
        }
        case Moves::Stored:
            EXPECT_NE(stored(control.what), storedBefore) << control.what << " stays";
            break;
        case Moves::Window: {
            ASSERT_EQ(windowCount(), windowsBefore + 1) << "no window opened";
            const std::string opened = lastWindow();
            ASSERT_NE(opened, root);
            ASSERT_NO_FATAL_FAILURE(closeWindow(opened));
            EXPECT_EQ(windowCount(), windowsBefore);
            break;
        }
        case Moves::Closes:
            EXPECT_EQ(windowCount(), windowsBefore - 1) << "the window stays";
            break;
        case Moves::Attr: {
            std::string after;
            EXPECT_TRUE(probeAttr(attrPath, attrName.c_str(), after));
            EXPECT_NE(after, attrBefore) << control.what << " stays";
            break;
        }
        case Moves::Chooser:
            EXPECT_EQ(chooser.requests().size(), asked + 1) << "no file chooser";
            break;
        }
        restAway();
    }
};

TEST_P(EditorControlWalk, EachControlAnswersAPressWhereItIsDrawn)
{
    const WalkWindow& window = GetParam();
    std::string root;
    ASSERT_NO_FATAL_FAILURE(openByChain(window.opener, root));
    for (const WalkControl& control : window.controls)
        ASSERT_NO_FATAL_FAILURE(walk(root, control));
}

void PrintTo(const WalkWindow& window, std::ostream* out)
{
    *out << window.name;
}

const WalkWindow WalkWindows[] = {
    {"MainWindow",
     "",
     {
         {"knob-panel.pre-eq-low.knob-base", Gesture::DragUp, Moves::HostParam, "PrEQLo"},
         {"knob-panel.pre-eq-mid.knob-base", Gesture::DragUp, Moves::HostParam, "PrEQMid"},
         {"knob-panel.pre-eq-high.knob-base", Gesture::DragUp, Moves::HostParam, "PrEQHi"},
         // Drive feeds the saturation stage only, so it takes input in Type 2.
         {"amp-mode-panel.mode-array.object0.button", Gesture::Click, Moves::HostParam, "Mode"},
         {"knob-panel.drive.knob-base", Gesture::DragUp, Moves::HostParam, "Drive"},
         {"knob-panel.sat-drymix.knob-base", Gesture::DragUp, Moves::HostParam, "SDryMix"},
         {"knob-panel.cab-drymix.knob-base", Gesture::DragUp, Moves::HostParam, "CDryMix"},
         // The reverb's knobs take input while it is on.
         {"cabinet-panel.reverb-enable", Gesture::Click, Moves::HostParam, "RevEnab"},
         {"knob-panel.reverb-predelay.knob-base", Gesture::DragUp, Moves::HostParam, "RevPreD"},
         {"knob-panel.reverb-space.knob-base", Gesture::DragUp, Moves::HostParam, "RevSpac"},
         {"knob-panel.reverb-time.knob-base", Gesture::DragUp, Moves::HostParam, "RevTime"},
         {"knob-panel.reverb-width.knob-base", Gesture::DragUp, Moves::HostParam, "RevWidt"},
         {"knob-panel.reverb-gain.knob-base", Gesture::DragUp, Moves::HostParam, "RevGain"},
         {"knob-panel.outgain.knob-base", Gesture::DragUp, Moves::HostParam, "OGain"},
         {"gate-panel.gate-threshold", Gesture::DragSlider, Moves::HostParam, "GatThrs"},
         // The impulse selector before the cabinet's switch, which turns it off.
         {"cabinet-panel.cab-selector.next-button", Gesture::Click, Moves::HostParam, "CabIndx"},
         {"cabinet-panel.cab-selector.prev-button", Gesture::Click, Moves::HostParam, "CabIndx"},
         {"cabinet-panel.cab-selector.file-button", Gesture::Click, Moves::Chooser, ""},
         {"cabinet-panel.cab-selector.dropdown-button", Gesture::Click, Moves::Window, ""},
         {"switches-panel.gate-enable", Gesture::Click, Moves::HostParam, "GatEnab"},
         {"switches-panel.bypass-enable", Gesture::Click, Moves::HostParam, "MasterBypassID"},
         {"cabinet-panel.cab-enable", Gesture::Click, Moves::HostParam, "CabEnab"},
         {"title-frame.button-popup-presets-quick", Gesture::Click, Moves::Window, ""},
         {"title-frame.preset-manager-button", Gesture::Click, Moves::Window, ""},
         {"title-frame.settings-button", Gesture::Click, Moves::Window, ""},
         {"eq-display.spectrum-settings-button", Gesture::Click, Moves::Window, ""},
         {"whats-new-button", Gesture::Click, Moves::Window, ""},
     }},
    {"Settings",
     "title-frame.settings-button",
     {
         {"c.mouse-wheel-precision", Gesture::DragSlider, Moves::Stored, "mouse-wheel-precision"},
         {"c.shift-key-precision", Gesture::DragSlider, Moves::Stored, "shift-key-precision"},
         {"c.drag-precision", Gesture::DragSlider, Moves::Stored, "drag-precision"},
         {"c.is-mouse-wheel-on-lists", Gesture::Click, Moves::Stored, "is-mouse-wheel-on-lists"},
         {"c.radial-knob-mode", Gesture::Click, Moves::Stored, "radial-knob-mode"},
         {"c.show-knob-labels", Gesture::Click, Moves::Stored, "show-knob-labels"},
         {"c.show-virtual-keyboard", Gesture::Click, Moves::Stored, "show-virtual-keyboard"},
         {"c.tablet-mode", Gesture::Click, Moves::Stored, "tablet-mode"},
         {"c.ui-flat-panels", Gesture::Click, Moves::Stored, "ui-flat-panels"},
         {"c.ui-shadows", Gesture::Click, Moves::Stored, "ui-shadows"},
         {"c.ui-spotlight", Gesture::Click, Moves::Stored, "ui-spotlight"},
         {"c.ui-textures", Gesture::Click, Moves::Stored, "ui-textures"},
         {"c.ui-scale-selector2.button", Gesture::Click, Moves::Window, ""},
         {"c.color-scheme.selector", Gesture::Click, Moves::Window, ""},
         {"c.color-scheme.save", Gesture::Click, Moves::Chooser, ""},
         {"c.color-scheme.load", Gesture::Click, Moves::Chooser, ""},
         {"c.color-scheme.edit", Gesture::Click, Moves::Window, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"ColorEditor",
     "title-frame.settings-button>c.color-scheme.edit",
     {
         {"picker.color-selector.list", Gesture::Click, Moves::Attr, ".picker.color-frame.editbox.readout title"},
         {"picker.grad-frame.grad", Gesture::Click, Moves::Attr, ".picker.color-frame.editbox.readout title"},
         {"picker.spec-frame.spec", Gesture::Click, Moves::Attr, ".picker.color-frame.editbox.readout title"},
         {"picker.color-frame.contrast-slider", Gesture::DragSlider, Moves::Attr,
          ".picker.color-frame.contrast-slider.ui-param shared-attribute-value"},
         {"picker.color-frame.opacity-slider", Gesture::DragSlider, Moves::Attr,
          ".picker.color-frame.opacity-slider.ui-param shared-attribute-value"},
         {"schemes.selector", Gesture::Click, Moves::Window, ""},
         {"schemes.presets", Gesture::Click, Moves::Window, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"SpectrumSettings",
     "eq-display.spectrum-settings-button",
     {
         {"content.spectrum-mode.selector", Gesture::Click, Moves::Window, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"WhatsNew",
     "whats-new-button",
     {
         {"content.history.scroller-v.arrow-next", Gesture::Click, Moves::Attr, ".content.history offset-y"},
         {"content.history.scroller-v.arrow-prev", Gesture::Click, Moves::Attr, ".content.history offset-y"},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"PresetManager",
     "title-frame.preset-manager-button",
     {
         {"c.banks.buttons.load", Gesture::Click, Moves::Chooser, ""},
         {"c.banks.buttons.save", Gesture::Click, Moves::Chooser, ""},
         {"c.presets.buttons.load", Gesture::Click, Moves::Chooser, ""},
         {"c.presets.buttons.save", Gesture::Click, Moves::Chooser, ""},
         {"c.presets.buttons.set-default", Gesture::Click, Moves::Window, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"PresetManagerBanks",
     "title-frame.preset-manager-button",
     {
         {"c.banks.buttons.add", Gesture::Click, Moves::Stored, "shared-banks"},
     }},
};

INSTANTIATE_TEST_SUITE_P(Product, EditorControlWalk, ::testing::ValuesIn(WalkWindows),
                         [](const ::testing::TestParamInfo<WalkWindow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
