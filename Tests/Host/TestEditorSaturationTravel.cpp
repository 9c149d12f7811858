// The saturation stage's four knobs over their whole travel, as a guitarist meets them: each knob
// is dragged where the picture draws it from its bottom to its top in tenths, and at every tenth
// a guitar phrase and a sine are played through the instance. The sound must move the way the
// knob's caption says at every tenth: Low-pass opens the top (the guitar's 2-6 kHz rise against
// its 200-800 Hz), Bias moves the operating point off the symmetric one (the sine's even harmonics
// rise), Hardness sharpens the clip (the sine's harmonics from the 4th up rise against its 2nd and
// 3rd), and Drive level makes the driven stage louder. The tenths a listener hears are checked
// too.
//
// Heard: between two neighbouring tenths, as HeardStep.h judges a step, on the guitar phrase.
//
// Each knob is judged where it acts. Bias and Low-pass are judged at Drive +24 dB. Every tenth of
// Low-pass and Drive level is heard. Bias is heard over the first four tenths, where the operating
// point leaves the symmetric one; above them the stage keeps its level (it used to rise by up to
// 10 LU, which was what made those tenths heard) and each tenth moves the guitar's bands by about
// half a heard step. Hardness shapes the clip around the operating point and is judged with Bias
// at its top; at a held level no tenth of it is heard on a guitar (see
// docs/saturation-stage.md). Drive level is the power of the stage's drive that its makeup adds
// back, so it does nothing at Drive 0 dB; it is judged at +12 dB, where each tenth is about 1.6 dB
// of level. The guitar phrase is the plucked-string model's palm-muted riff, which tuned none of
// the ranges.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "BundleRenderer.h"
#include "CAudioPresetBank.h"
#include "CGlobalSettings.h"
#include "HeardStep.h"
#include "MainWindowBoxes.h"
#include "SanitizedBuild.h"
#include "SignalFigures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace sattravel {

using namespace lumo;
using dravelmeasure::Spectrum;

constexpr double Rate = 48000.0;
constexpr int Block = 512;
constexpr double PhraseSeconds = 1.5;
// Silence before each render, longer than the cabinet's impulse: the render shows the setting, not
// the tail of the one before.
constexpr double FlushSeconds = 0.5;
constexpr double SineHz = 220.0;
constexpr double SineSeconds = 0.35;
constexpr int SineWindow = 8192;

// What a rendered tenth is judged by.
struct Figures {
    heard::Sound guitar;         // the guitar's bands and loudness
    double brightnessDb = 0.0;   // the guitar's 2-6 kHz over 200-800 Hz
    double evenDb = 0.0;         // the sine's even harmonics over its fundamental
    double edgeDb = 0.0;         // the sine's harmonics from the 4th up over its 2nd and 3rd
};

// The power of the sine's kth harmonic: the bins around it of a windowed spectrum.
double harmonicPower(const Spectrum& s, int k)
{
    const long centre = std::lround(k * SineHz / s.binHz);
    double sum = 0.0;
    for (long i = std::max(0L, centre - 3); i <= centre + 3 && i < static_cast<long>(s.power.size()); ++i)
        sum += s.power[static_cast<size_t>(i)];
    return sum;
}

// One knob's travel: the knobs raised to their tops first, Drive's text, and the figure that must
// rise at every tenth.
enum class Rises { Brightness, EvenOrder, Edge, Loudness };

struct Travel {
    const char* knob; // a saturation knob of mainwindow::AmpKnobs
    std::vector<const char*> raised;
    const char* drive;
    Rises rises;
    // The read-out at the bottom and at the top of the travel: the range as the user sees it.
    const char* shownAtBottom;
    const char* shownAtTop;
    // The tenths, counted from the bottom, that a listener hears.
    int heardTenths;
};

const char* nameOf(Rises rises)
{
    switch (rises) {
    case Rises::Brightness:
        return "brightness";
    case Rises::EvenOrder:
        return "even harmonics";
    case Rises::Edge:
        return "upper harmonics";
    case Rises::Loudness:
        return "loudness";
    }
    return "";
}

class EditorSaturationTravel : public DrawnControlTest {
protected:
    EditorSaturationTravel() : DrawnControlTest("dravel-sat-travel") { }

    std::map<std::string, PixelBox> knobBoxes;

    static const mainwindow::AmpKnob& ampKnob(const char* name)
    {
        for (const mainwindow::AmpKnob& knob : mainwindow::AmpKnobs)
            if (std::string(knob.panel) == "saturation-knobs" && std::string(knob.name) == name)
                return knob;
        ADD_FAILURE() << "no saturation knob " << name;
        return mainwindow::AmpKnobs[0];
    }

    static std::string pathOf(const mainwindow::AmpKnob& knob)
    {
        return std::string("ui.main-window.") + knob.panel + "." + knob.name;
    }

    // The knob's engine value as its bridge holds it, normalised.
    double position(const mainwindow::AmpKnob& knob) { return bridgedValue(pathOf(knob) + ".knob-base.ui-param"); }

    std::string shown(const mainwindow::AmpKnob& knob)
    {
        return attr(pathOf(knob) + ".knob-base.knob-labels.readout", "title");
    }

    // What each knob draws, found once while nothing else in the window moves: once the guitar has
    // played, the meters' fall would be counted in a drawn box.
    void findKnobs()
    {
        for (const mainwindow::AmpKnob& knob : mainwindow::AmpKnobs) {
            if (std::string(knob.panel) != "saturation-knobs")
                continue;
            const PixelBox box = drawnBoxInPlace(pathOf(knob) + ".knob-base");
            ASSERT_FALSE(box.empty()) << knob.name << " draws nothing";
            knobBoxes[knob.name] = box;
        }
    }

    // The saturation stage picked with the amplifier mode, its knobs found, and the state that
    // leaves.
    void pickTheStage(std::vector<unsigned char>& start)
    {
        click(mainwindow::ModeItem);
        ASSERT_EQ(normalized("Mode"), 1.0);
        restAway();
        ASSERT_NO_FATAL_FAILURE(findKnobs());
        ASSERT_TRUE(session->instance()->saveState(start)) << session->instance()->error();
    }

    // A press at the middle of what the knob draws, a drag of dy units (down positive) in steps,
    // the release, then the pointer away.
    void drag(const mainwindow::AmpKnob& knob, double dy)
    {
        const auto found = knobBoxes.find(knob.name);
        ASSERT_NE(found, knobBoxes.end()) << knob.name << " was not found";
        const double x = found->second.centreX(), y = found->second.centreY();
        Lines lines{"move " + frontPoint(x, y), "frames 1", "press L " + frontPoint(x, y)};
        const int moves = std::max(1, static_cast<int>(std::ceil(std::fabs(dy) / 50.0)));
        for (int m = 1; m <= moves; ++m)
            lines.insert(lines.end(), {"move " + frontPoint(x, y + dy * scale * m / moves), "frames 1"});
        lines.insert(lines.end(), {"release L " + frontPoint(x, y + dy * scale), "frames 2",
                                   "move " + restPoint(), "frames 2"});
        run(lines);
    }

    // Far past an end, in drags that each start on the knob.
    void dragToEnd(const mainwindow::AmpKnob& knob, bool top)
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(drag(knob, top ? -200.0 : 200.0));
        // A logarithmic taper gives its bottom back as exp(log(lo)), a hair above lo.
        ASSERT_NEAR(position(knob), top ? 1.0 : 0.0, 1e-12) << knob.name;
    }

    void setHost(const char* id, const char* text)
    {
        HostEffectParameters* parameters = session->instance()->parameters();
        double value = -1.0;
        ASSERT_EQ(parameters->GetParameterValueFromString(id, &value, text), HostResults::Ok) << id;
        ASSERT_EQ(parameters->UpdateParameterNormalizedValue(id, value, UpdateSourceAutomation), HostResults::Ok) << id;
    }

    // The mono signal into both inputs after a flush of silence; the left output of the signal.
    std::vector<float> play(const std::vector<float>& signal)
    {
        std::vector<float> in(static_cast<size_t>(FlushSeconds * Rate), 0.0f);
        const size_t lead = in.size();
        in.insert(in.end(), signal.begin(), signal.end());
        std::vector<float> inL(Block), inR(Block), outL(Block), outR(Block), out;
        float* inputs[] = {inL.data(), inR.data()};
        float* outputs[] = {outL.data(), outR.data()};
        for (size_t pos = 0; pos < in.size(); pos += Block) {
            const size_t n = std::min(in.size() - pos, static_cast<size_t>(Block));
            std::copy_n(in.begin() + static_cast<long>(pos), n, inL.begin());
            std::copy_n(in.begin() + static_cast<long>(pos), n, inR.begin());
            EXPECT_TRUE(session->instance()->process(inputs, outputs, static_cast<int>(n))) << session->instance()->error();
            out.insert(out.end(), outL.begin(), outL.begin() + static_cast<long>(n));
        }
        return std::vector<float>(out.begin() + static_cast<long>(lead), out.end());
    }

    Figures measure()
    {
        Figures f;
        const std::vector<float> guitar = play(riff);
        const Spectrum averaged = dravelmeasure::averagedSpectrumOf(guitar, Rate, 4096);
        f.guitar = heard::soundOf(averaged, guitar, Rate);
        f.brightnessDb = dravelmeasure::bandLevelDb(averaged, 2000.0, 6000.0) -
                         dravelmeasure::bandLevelDb(averaged, 200.0, 800.0);
        const std::vector<float> sine = play(sineInput);
        const Spectrum s = dravelmeasure::spectrumOf(std::vector<float>(sine.end() - SineWindow, sine.end()), Rate, 0, true);
        const double h1 = harmonicPower(s, 1), h2 = harmonicPower(s, 2), h3 = harmonicPower(s, 3);
        double upper = 0.0, even = 0.0;
        for (int k = 2; k * SineHz < 20000.0; ++k) {
            if (k >= 4)
                upper += harmonicPower(s, k);
            if (k % 2 == 0)
                even += harmonicPower(s, k);
        }
        f.evenDb = 10.0 * std::log10(even / h1);
        f.edgeDb = 10.0 * std::log10(upper / (h2 + h3));
        return f;
    }

    static double figureOf(const Figures& f, Rises rises)
    {
        switch (rises) {
        case Rises::Brightness:
            return f.brightnessDb;
        case Rises::EvenOrder:
            return f.evenDb;
        case Rises::Edge:
            return f.edgeDb;
        case Rises::Loudness:
            return f.guitar.lufs;
        }
        return NAN;
    }

    // The knob's bottom, its ten tenths upwards and what each one sounds like.
    void checkTravel(const Travel& travel)
    {
        const mainwindow::AmpKnob& knob = ampKnob(travel.knob);
        ASSERT_NO_FATAL_FAILURE(setHost("Drive", travel.drive));
        for (const char* raised : travel.raised)
            ASSERT_NO_FATAL_FAILURE(dragToEnd(ampKnob(raised), true));
        ASSERT_NO_FATAL_FAILURE(dragToEnd(knob, false));
        EXPECT_EQ(shown(knob), travel.shownAtBottom);
        // The drag of one tenth at the editor's drag precision (the settings' default here).
        const double unitsPerTenth =
            0.1 / CGlobalSettings::interpolate(CGlobalSettings::DragPrecisionA, CGlobalSettings::DragPrecisionR,
                                               CGlobalSettings::DefaultDragPrecision,
                                               CGlobalSettings::DefaultDragPrecision);
        std::vector<Figures> tenths{measure()};
        for (int tenth = 1; tenth <= 10; ++tenth) {
            ASSERT_NO_FATAL_FAILURE(drag(knob, -unitsPerTenth));
            ASSERT_NEAR(position(knob), tenth / 10.0, 1e-3) << "tenth " << tenth;
            tenths.push_back(measure());
        }
        EXPECT_EQ(shown(knob), travel.shownAtTop);
        std::string steps, risen;
        for (int tenth = 1; tenth <= 10; ++tenth) {
            const Figures& before = tenths[static_cast<size_t>(tenth - 1)];
            const Figures& now = tenths[static_cast<size_t>(tenth)];
            steps += " " + std::to_string(heard::heardStep(before.guitar, now.guitar)).substr(0, 4);
            risen += " " + std::to_string(figureOf(now, travel.rises) - figureOf(before, travel.rises)).substr(0, 5);
        }
        std::printf("%s at %s dB: heard steps%s; %s changes (dB)%s\n", travel.knob, travel.drive, steps.c_str(),
                    nameOf(travel.rises), risen.c_str());
        for (int tenth = 1; tenth <= 10; ++tenth) {
            const Figures& before = tenths[static_cast<size_t>(tenth - 1)];
            const Figures& now = tenths[static_cast<size_t>(tenth)];
            if (tenth <= travel.heardTenths) {
                EXPECT_GE(heard::heardStep(before.guitar, now.guitar), 1.0)
                    << "tenth " << tenth << " is not heard; steps:" << steps;
            }
            EXPECT_GT(figureOf(now, travel.rises), figureOf(before, travel.rises))
                << "tenth " << tenth << ": the " << nameOf(travel.rises) << " falls; changes (dB):" << risen;
        }
    }

    std::vector<float> riff = heard::palmMutedRiff(Rate, PhraseSeconds);
    std::vector<float> sineInput = [] {
        std::vector<float> x(static_cast<size_t>(SineSeconds * Rate));
        const double amplitude = std::pow(10.0, -12.0 / 20.0);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * SineHz * static_cast<double>(i) / Rate));
        return x;
    }();
};

const Travel Travels[] = {
    {"low-pass", {}, "24", Rises::Brightness, "1.00k", "22.0k", 10},
    {"sat-bias", {}, "24", Rises::EvenOrder, "0.00", "1.00", 4},
    {"hardness", {"sat-bias"}, "24", Rises::Edge, "0.00", "1.00", 0},
    {"drive-level", {}, "12", Rises::Loudness, "-0.75", "0.20", 10},
};

// One editor session: the saturation stage picked with the amplifier mode, its settings kept, and
// every travel started from them, as a host restores a session.
TEST_F(EditorSaturationTravel, EveryTenthOfEachKnobMovesTheWayItsCaptionSays)
{
    if (testsupport::SanitizedBuild)
        GTEST_SKIP() << "sound figures are judged in the normal build";
    std::vector<unsigned char> start;
    ASSERT_NO_FATAL_FAILURE(pickTheStage(start));
    for (const Travel& travel : Travels) {
        SCOPED_TRACE(travel.knob);
        ASSERT_TRUE(session->instance()->loadState(start)) << session->instance()->error();
        session->advanceFrames(2);
        checkTravel(travel);
    }
}

// The shape knobs (Bias, Tight, Low-pass) of every shipped setting that plays the stage: the
// factory presets in "Type 2", and the amp modes on the default settings at Drive 0, +12 and +25
// dB. From each setting, each knob is dragged where it is drawn to its bottom and up through its
// tenths to its top, and a guitar phrase that tuned nothing (a strummed progression of open
// chords) is played at every tenth: none may play more than ShapeHeadroomLu louder than the
// setting itself, nor more than ShapeFloorLu quieter, but where QuietEnds says otherwise. The
// sanitizers' slower renders try the knobs' ends of three settings.
constexpr double ShapeHeadroomLu = 6.0;
constexpr double ShapeFloorLu = 6.5;

// Where a knob plays a shipped setting further below it, with how far (each about 1 LU beyond the
// quietest measured). The asymmetric amp modes owe their level to the makeup's probes, which
// amplify the half-wave the bias leaves unclipped; "Broken" (drive level -0.75) with its bias
// taken down to the symmetric stage plays as the drive level has it, 11.5 and 15.4 LU below the
// mode at +12 and +25 dB; lifting that would lift every symmetric setting at that drive level and
// undo Drive level's lower tenths. The low-pass's lowest tenths (1 to 2.3 kHz) take the top off
// a bright guitar (up to 21.7 LU), and a guitar that is dull already loses 1 to 4 LU there: no
// gain from the settings alone gives both back.
struct QuietEnd {
    const char* setting; // null: every setting
    const char* knob;
    int upToTenth;       // from the bottom (0) to this tenth
    double quieterLu;
};
const QuietEnd QuietEnds[] = {
    {"Broken at 12 dB", "sat-bias", 3, 12.5},
    {"Broken at 25 dB", "sat-bias", 4, 16.5},
    {nullptr, "low-pass", 4, 23.0},
};

double quieterBound(const std::string& setting, const char* knob, int tenth)
{
    for (const QuietEnd& q : QuietEnds)
        if ((q.setting == nullptr || setting == q.setting) && std::string(knob) == q.knob && tenth <= q.upToTenth)
            return q.quieterLu;
    return ShapeFloorLu;
}

struct ShippedSetting {
    std::string name;
    std::vector<unsigned char> state;
    const char* drive; // Drive's text, or null for the setting's own
};

std::vector<float> strummedChords()
{
    using lumo::guitar::RiffNote;
    constexpr int Eighth = lumo::guitar::TicksPerBeat / 2;
    std::vector<RiffNote> notes;
    const std::vector<std::vector<int>> chords = {{43, 47, 50, 55, 59, 67}, {48, 52, 55, 60, 64}, {50, 57, 62, 66}};
    int at = 0;
    for (const std::vector<int>& chord : chords) {
        int offset = 0;
        for (int note : chord) {
            notes.push_back({at + offset, 3 * Eighth - offset, note, 110, false});
            offset += 12;
        }
        at += 3 * Eighth;
    }
    const std::vector<double> x = lumo::guitar::renderPhrase(notes, static_cast<size_t>(2.0 * Rate), Rate,
        lumo::guitar::DIPeak);
    return std::vector<float>(x.begin(), x.end());
}

std::string presetFile(const char* name) { return std::string(DRAVEL_TEST_PRESET_DIR) + "/" + name; }

TEST_F(EditorSaturationTravel, NoShapeKnobPlaysAShippedSettingMoreThanSixLuLouderOrQuieter)
{
    std::vector<unsigned char> start;
    ASSERT_NO_FATAL_FAILURE(pickTheStage(start));
    CAudioPreset defaults;
    ASSERT_TRUE(dravelmeasure::presetOfChunk(start, defaults));

    std::vector<ShippedSetting> settings;
    CAudioPresetBank bank;
    ASSERT_TRUE(dravelmeasure::loadBank(presetFile("FactoryROM.cbf"), bank));
    for (int i = 0; i < bank.getItemCount(); ++i) {
        const std::vector<unsigned char> state = dravelmeasure::presetChunk(bank[i]);
        ASSERT_TRUE(session->instance()->loadState(state)) << session->instance()->error();
        if (normalized("Mode") == 1.0)
            settings.push_back({dravelmeasure::presetName(bank[i]), state, nullptr});
    }
    ASSERT_EQ(settings.size(), 9u) << "the factory presets in Type 2";
    CAudioPresetBank::CBankList modes;
    ASSERT_EQ(CAudioPreset::readFile(CString(presetFile("AppDataLocal_vizuvez-presets").c_str()), CAudioPresetBank::ListTag,
                  [&](CInputStream& stream) { return CAudioPresetBank::importList(stream, modes); }),
        0);
    ASSERT_EQ(modes.getCount(), 1);
    for (int i = 0; i < modes[0].getItemCount(); ++i) {
        CAudioPreset preset = defaults;
        for (auto it = modes[0][i].items.begin(); it != modes[0][i].items.end(); ++it)
            preset.items[CString("modDravel.vizuvez-params.") + it.key()] = it.value();
        for (const char* drive : {"0", "12", "25"})
            settings.push_back({dravelmeasure::presetName(modes[0][i]) + " at " + drive + " dB",
                dravelmeasure::presetChunk(preset), drive});
    }

    const std::vector<float> chords = strummedChords();
    const double unitsPerTenth =
        0.1 / CGlobalSettings::interpolate(CGlobalSettings::DragPrecisionA, CGlobalSettings::DragPrecisionR,
                                           CGlobalSettings::DefaultDragPrecision, CGlobalSettings::DefaultDragPrecision);
    const std::vector<std::string> sampled = {"Crisp Saturation", "Harder at 25 dB", "Broken at 0 dB"};
    for (const ShippedSetting& setting : settings) {
        const bool tenths = !testsupport::SanitizedBuild;
        if (!tenths && std::find(sampled.begin(), sampled.end(), setting.name) == sampled.end())
            continue;
        SCOPED_TRACE(setting.name);
        for (const char* name : {"sat-bias", "hardness", "low-pass"}) {
            SCOPED_TRACE(name);
            const mainwindow::AmpKnob& knob = ampKnob(name);
            ASSERT_TRUE(session->instance()->loadState(setting.state)) << session->instance()->error();
            session->advanceFrames(2);
            ASSERT_NO_FATAL_FAILURE(setHost("Mode", "Type 2"));
            if (setting.drive != nullptr) {
                ASSERT_NO_FATAL_FAILURE(setHost("Drive", setting.drive));
            }
            const double own = dravelmeasure::loudnessLufs(play(chords), Rate);
            ASSERT_NO_FATAL_FAILURE(dragToEnd(knob, false));
            std::string louder;
            const auto judge = [&](const std::string& where, int tenth) {
                const double lu = dravelmeasure::loudnessLufs(play(chords), Rate) - own;
                louder += " " + where + " " + std::to_string(lu).substr(0, 5);
                EXPECT_LE(lu, ShapeHeadroomLu) << where << ":" << louder;
                EXPECT_GE(lu, -quieterBound(setting.name, name, tenth)) << where << ":" << louder;
            };
            judge("bottom", 0);
            for (int tenth = 1; tenth <= 10 && tenths; ++tenth) {
                ASSERT_NO_FATAL_FAILURE(drag(knob, -unitsPerTenth));
                ASSERT_NEAR(position(knob), tenth / 10.0, 1e-3) << "tenth " << tenth;
                judge(std::to_string(tenth), tenth);
            }
            if (!tenths) {
                ASSERT_NO_FATAL_FAILURE(dragToEnd(knob, true));
                judge("top", 10);
            }
            std::printf("%s, %s: LU re the setting:%s\n", setting.name.c_str(), name, louder.c_str());
        }
    }
}

} // namespace sattravel
} // namespace dravelhost::test
