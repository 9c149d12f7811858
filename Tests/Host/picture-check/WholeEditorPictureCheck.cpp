// Checks dravel-host's picture of the whole main window: the window at its size, every control
// drawn (its box differs from the bare panel), and the meters and the spectrum moved by the audio
// between a picture taken before the audio and one taken while it runs.
// Usage: dravel-whole-editor-picture-check BEFORE.png LIVE.png
#include "../MainWindowBoxes.h"
#include "PictureCheck.h"

#include <cmath>
#include <string>

namespace {

using dravelhost::test::Box;
namespace mw = dravelhost::test::mainwindow;

// A pixel this far from the bare panel's colour (summed over the channels) is part of a control.
constexpr int WholeEditorInkDistance = 48;
// A drawn control inks at least this share of its box.
constexpr double WholeEditorInkShare = 0.03;
// The maker's logo's ring and dot, and how many of their pixels show that colour: the ring of
// radius 13, 3 wide, and the dot of radius 5 cover about 300 of the 32 x 32 square.
constexpr unsigned WholeEditorLogoColour = 0xE08030;
constexpr int WholeEditorLogoPixels = 150;

int wholeEditorCount(const picturecheck::Picture& picture, const Box& box, unsigned bare)
{
    int inked = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.top + box.height); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.left + box.width); ++x)
            if (picturecheck::channelDistance(picture.pixel(x, y), bare) > WholeEditorInkDistance)
                ++inked;
    return inked;
}

int wholeEditorChanged(const picturecheck::Picture& a, const picturecheck::Picture& b, const Box& box)
{
    int changed = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.top + box.height); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.left + box.width); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++changed;
    return changed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BEFORE.png LIVE.png\n", argv[0]);
        return 2;
    }
    picturecheck::Picture before, live;
    if (!before.read(argv[1]) || !live.read(argv[2]))
        return 2;
    picturecheck::Checks check;
    check(live.image.width == 480 && live.image.height == 646,
          "the window is 480 x 646 (" + std::to_string(live.image.width) + " x " + std::to_string(live.image.height) + ")");
    check(before.image.width == live.image.width && before.image.height == live.image.height, "both pictures one size");

    // The knob panel's colour where the description puts nothing.
    const unsigned bare = live.pixel(static_cast<int>(mw::RestX), static_cast<int>(mw::RestY));
    struct Control {
        std::string name;
        Box box;
    };
    std::vector<Control> controls = {
        {"quick presets", mw::QuickPresets},
        {"A/B", mw::ABButton},
        {"A/B copy", mw::ABCopy},
        {"hints switch", mw::HintsSwitch},
        {"preset manager button", mw::ManagerButton},
        {"undo and redo", mw::HistoryButtons},
        {"settings button", mw::SettingsButton},
        {"equalizer surface", mw::EqCurves},
        {"spectrum settings button", mw::SpectrumSettingsButton},
        {"gate meter", mw::GateMeter},
        {"output meter", mw::OutputMeter},
        {"amplifier mode", mw::ModeItem},
        {"amplifier stage name", mw::AmpStageName},
        {"amplifier stage mode", mw::RezuzeMode},
        {"gate switch", mw::GateSwitch},
        {"bypass switch", mw::BypassSwitch},
        {"gate threshold", mw::GateSlider},
        {"gate threshold's value", mw::GateValue},
        {"cabinet switch", mw::CabinetSwitch},
        {"reverb switch", mw::ReverbSwitch},
        {"impulse selector", mw::CabSelector},
        {"what's new button", mw::WhatsNewButton},
        {"maker's logo", mw::Logo},
    };
    for (const auto& knob : mw::Knobs)
        controls.push_back({std::string("knob ") + knob.name, knob.box});
    // The default amplifier mode, Type 1, shows the tube stage's knobs.
    for (const auto& knob : mw::AmpKnobs)
        if (std::string(knob.panel) == "tube-knobs")
            controls.push_back({std::string("knob ") + knob.name, knob.box});
    for (const Control& control : controls) {
        const int inked = wholeEditorCount(live, control.box, bare);
        const int needed = static_cast<int>(std::ceil(control.box.width * control.box.height * WholeEditorInkShare));
        check(inked >= needed, control.name + " drawn: " + std::to_string(inked) + " pixels off the bare panel, " +
                                   std::to_string(needed) + " needed");
    }
    // The logo draws in its own colour, whatever the palette: its ring and dot fill a good part of
    // the image's left third.
    {
        const Box ring{mw::Logo.left, mw::Logo.top, 32, 32};
        int orange = 0;
        for (int y = static_cast<int>(ring.top); y < static_cast<int>(ring.top + ring.height); ++y)
            for (int x = static_cast<int>(ring.left); x < static_cast<int>(ring.left + ring.width); ++x)
                if (picturecheck::channelDistance(live.pixel(x, y), WholeEditorLogoColour) <= WholeEditorInkDistance)
                    ++orange;
        check(orange >= WholeEditorLogoPixels, "the logo in its colour: " + std::to_string(orange) + " pixels, " +
                                                   std::to_string(WholeEditorLogoPixels) + " needed");
    }
    // The audio moves the output meter and draws the spectrum behind the curves.
    for (const Control& moved : {Control{"output meter", mw::OutputMeter}, Control{"spectrum", mw::EqCurves}}) {
        const int changed = wholeEditorChanged(before, live, moved.box);
        check(changed > 0, moved.name + " moved by the audio: " + std::to_string(changed) + " pixels");
    }
    return check.exitStatus();
}
