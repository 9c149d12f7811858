// The tube stage's four knobs of the main window, each dragged where the window draws it from one
// end of its travel to the other in tenths, with a guitar phrase played through the instance at
// every step: each step moves the stored value a tenth of the way and shows it in the knob's
// read-out, each step is heard (as HeardStep.h judges a step, on the palm-muted riff; the ranges
// and tapers were chosen on the guitar DI), the gains play louder at every step, and each bias
// goes the way its caption says.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "HeardStep.h"
#include "MainWindowBoxes.h"
#include "WeightedLevel.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using mainwindow::AmpKnob;
using lumo::testsupport::weightedLevel;

constexpr double TravelRate = 48000.0;
constexpr int TravelBlock = 512;
// Blocks of silence before each phrase, so that the tails of the step before (the cabinet's
// impulse is under half a second) have played out and every step starts alike.
constexpr int SettleBlocks = 64;
constexpr double RiffSeconds = 1.5;

// Four notes of a low riff (E2, A2, D3, G3, 0.35 s each) from a Karplus-Strong string: a
// delay line of one period filled with noise, each pass averaging neighbours and losing a little.
std::vector<float> pluckedPhrase()
{
    const double notes[] = { 82.41, 110.0, 146.83, 196.0 };
    const size_t noteLength = static_cast<size_t>(0.35 * TravelRate);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> burst(-1.0, 1.0);
    std::vector<double> out(noteLength * 4, 0.0);
    for (size_t n = 0; n < 4; ++n) {
        std::vector<double> line(static_cast<size_t>(TravelRate / notes[n]));
        for (double& v : line)
            v = burst(rng);
        for (size_t i = 0, at = 0; i < noteLength; ++i, at = (at + 1) % line.size()) {
            const double next = line[(at + 1) % line.size()];
            out[n * noteLength + i] += line[at];
            line[at] = 0.996 * 0.5 * (line[at] + next);
        }
    }
    double peak = 0.0;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    std::vector<float> phrase(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        phrase[i] = static_cast<float>(0.5 * out[i] / peak); // -6 dBFS, as a guitar picked hard
    return phrase;
}

// Which way the render leans: its third moment over the cube of its RMS. A bias clips one half of
// the waveform first, so the render's larger swings lie on the other side.
double skew(const std::vector<float>& x)
{
    double m2 = 0.0, m3 = 0.0;
    for (float v : x) {
        m2 += static_cast<double>(v) * v;
        m3 += static_cast<double>(v) * v * v;
    }
    const double n = static_cast<double>(x.size());
    return (m3 / n) / std::pow(std::max(m2 / n, 1e-30), 1.5);
}

struct TubeKnob {
    const AmpKnob* knob;
    bool gain; // a gain: louder as it is turned up; otherwise a bias
};

class EditorTubeKnobTravel : public DrawnControlTest {
protected:
    EditorTubeKnobTravel() : DrawnControlTest("dravel-tube-travel") { }

    static std::string path(const AmpKnob& knob) { return std::string("ui.main-window.") + knob.panel + "." + knob.name; }

    // The knob's place from 0 (bottom of its travel) to 1 (top), as the engine holds it.
    double travelOf(const AmpKnob& knob) { return bridgedValue(path(knob) + ".knob-base.ui-param"); }

    double shown(const AmpKnob& knob)
    {
        const std::string text = attr(path(knob) + ".knob-base.knob-labels.readout", "title");
        return text.empty() || text == "<missing>" ? NAN : std::stod(text);
    }

    // A press at the middle of what the knob draws, a drag of dy units (down positive) in two
    // moves, the release there and the pointer away.
    void drag(const PixelBox& box, double dy)
    {
        const double x = box.centreX(), y = box.centreY();
        run({ "move " + frontPoint(x, y), "frames 1", "press L " + frontPoint(x, y),
            "move " + frontPoint(x, y + dy / 2 * scale), "move " + frontPoint(x, y + dy * scale), "frames 1",
            "release L " + frontPoint(x, y + dy * scale), "frames 2", "move " + restPoint(), "frames 2" });
    }

    // Silence until every tail has played out, then the phrase into both inputs; the left output
    // while the phrase plays.
    std::vector<float> play(const std::vector<float>& phrase)
    {
        std::vector<float> inLeft(TravelBlock), inRight(TravelBlock), outLeft(TravelBlock), outRight(TravelBlock), out;
        float* inputs[] = { inLeft.data(), inRight.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        for (int b = 0; b < SettleBlocks; ++b) {
            std::fill(inLeft.begin(), inLeft.end(), 0.0f);
            std::fill(inRight.begin(), inRight.end(), 0.0f);
            EXPECT_TRUE(session->instance()->process(inputs, outputs, TravelBlock)) << session->instance()->error();
        }
        for (size_t at = 0; at + TravelBlock <= phrase.size(); at += TravelBlock) {
            std::copy(phrase.begin() + at, phrase.begin() + at + TravelBlock, inLeft.begin());
            std::copy(phrase.begin() + at, phrase.begin() + at + TravelBlock, inRight.begin());
            EXPECT_TRUE(session->instance()->process(inputs, outputs, TravelBlock)) << session->instance()->error();
            out.insert(out.end(), outLeft.begin(), outLeft.end());
        }
        return out;
    }
};

// Each knob from the bottom of its travel to the top in ten drags: each moves the knob a tenth of
// the way (its read-out rising with it) and changes the riff audibly, and the gains make the
// stage louder at every step. The biases have no louder side: which way they go shows in which
// half of the waveform they clip first, heard without the cabinet, whose phase turns the
// waveform's shape about. With the cabinet switched off at its button, each bias at the bottom of
// its travel, at its middle and at its top: turned up, it clips the positive half-waves first and
// the render leans the other way, from up to down.
TEST_F(EditorTubeKnobTravel, EachKnobEndToEndInTenthsIsAudibleAndGoesAsCaptioned)
{
    const TubeKnob knobs[] = { { &mainwindow::AmpKnobs[0], true }, { &mainwindow::AmpKnobs[1], false },
        { &mainwindow::AmpKnobs[2], false }, { &mainwindow::AmpKnobs[3], true } };
    const std::vector<float> phrase = pluckedPhrase();
    const std::vector<float> riff = heard::palmMutedRiff(TravelRate, RiffSeconds);
    std::vector<PixelBox> boxes;
    std::vector<double> perUnit;
    for (const TubeKnob& t : knobs) {
        const AmpKnob& knob = *t.knob;
        SCOPED_TRACE(knob.name);
        boxes.push_back(drawnBoxInPlace(path(knob) + ".knob-base"));
        const PixelBox& box = boxes.back();
        ASSERT_FALSE(box.empty()) << "drawn";

        // Down past the bottom of the travel: the knob stops there. Then a trial drag up tells
        // how far a tenth of the travel is.
        drag(box, 1000);
        ASSERT_NEAR(travelOf(knob), 0.0, 1e-9) << "at the bottom";
        drag(box, -60);
        perUnit.push_back(travelOf(knob) / 60.0);
        ASSERT_GT(perUnit.back(), 0.0) << "a drag up turns the knob up";
        drag(box, 1000);
        ASSERT_NEAR(travelOf(knob), 0.0, 1e-9);

        std::vector<std::vector<float>> renders { play(riff) };
        std::vector<double> values { shown(knob) };
        for (int step = 1; step <= 10; ++step) {
            SCOPED_TRACE(step);
            drag(box, -(step / 10.0 - travelOf(knob)) / perUnit.back());
            EXPECT_NEAR(travelOf(knob), step / 10.0, 0.01) << "a tenth of the travel further";
            values.push_back(shown(knob));
            renders.push_back(play(riff));
            EXPECT_GT(values[step], values[step - 1]) << "the read-out rises";
            EXPECT_GE(heard::heardStep(heard::soundOf(renders[step - 1], TravelRate),
                          heard::soundOf(renders[step], TravelRate)),
                1.0)
                << "a heard step";
            if (t.gain) {
                EXPECT_GT(weightedLevel(renders[step]), weightedLevel(renders[step - 1]) + 0.1)
                    << "turned up, the stage plays louder";
            }
        }
        // Back to the default for the next knob: a double-click.
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({ "move " + at, "frames 1", "press L " + at + " 2", "release L " + at, "frames 2", "move " + restPoint(),
            "frames 2" });
    }

    click(mainwindow::CabinetSwitch);
    ASSERT_EQ(normalized("CabEnab"), 0.0) << "the cabinet off";
    for (size_t k = 0; k < std::size(knobs); ++k) {
        if (knobs[k].gain)
            continue;
        SCOPED_TRACE(knobs[k].knob->name);
        drag(boxes[k], 1000);
        const double bottom = skew(play(phrase));
        drag(boxes[k], -0.5 / perUnit[k]);
        ASSERT_NEAR(travelOf(*knobs[k].knob), 0.5, 0.01);
        const double middle = skew(play(phrase));
        drag(boxes[k], -1000);
        ASSERT_NEAR(travelOf(*knobs[k].knob), 1.0, 1e-9);
        const double top = skew(play(phrase));
        EXPECT_GT(bottom, middle);
        EXPECT_GT(middle, top);
        EXPECT_GT(bottom, 0.0);
        EXPECT_LT(top, 0.0);
        const std::string at = frontPoint(boxes[k].centreX(), boxes[k].centreY());
        run({ "move " + at, "frames 1", "press L " + at + " 2", "release L " + at, "frames 2", "move " + restPoint(),
            "frames 2" });
        ASSERT_NEAR(travelOf(*knobs[k].knob), 0.5, 1e-9) << "back to its default, the middle";
    }
}

// The shape knobs and Load 2 gain at their ends on the defaults and on two modes picked in the
// tube stage's drop-down where the window draws it ("Hard", and "Bright", whose crossover loop
// turned a bias into a volume knob): each knob dragged where it is drawn down past the bottom of its
// travel and up past the top, the mode picked again before each knob. The engine stores the ends,
// and the plucked phrase plays within 6 LU above the mode's own level at either end of In bias and
// Load 1 bias, and louder at Load 2 gain's top than at its bottom. Where a bias drives both lines
// towards their limits the stage plays quieter: by 5.1 LU at most here (the defaults with Load 1
// bias at its bottom: 8.7 LU when its rest was held shallower, where the loop amplified a quiet note
// by 9 dB and all of that was taken from every note, a hard one getting less of it; "Bright" with In
// bias at its top 5.0, 21 LU when In bias reached 180 %), never by more than 8.
TEST_F(EditorTubeKnobTravel, ShapeKnobsAndLoadTwoGainAtTheirEndsOnThreeModes)
{
    const std::vector<float> phrase = pluckedPhrase();
    const PixelBox modes = drawnBoxInPlace("ui.main-window.tube-panel.rezuze-mode");
    ASSERT_FALSE(modes.empty()) << "the drop-down drawn";
    // Rows of the list that opens below the drop-down, 17 units apart: "Hard" is the third, "Bright"
    // the sixth.
    const auto pick = [&](int row) {
        if (row == 0)
            return;
        const std::string at = frontPoint(modes.centreX(), modes.centreY());
        const double rowY = modes.top + (mainwindow::RezuzeMode.height + 7 + (row - 1) * 17.0) * scale;
        const std::string item = frontPoint(modes.centreX(), rowY);
        run({ "move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300", "move " + item, "frames 2",
            "press L " + item, "release L " + item, "frames 4", "move " + restPoint(), "frames 2" });
    };
    const AmpKnob& gain2 = mainwindow::AmpKnobs[3];
    const struct {
        const char* name;
        int row;
    } cases[] = { { "defaults", 0 }, { "Hard", 3 }, { "Bright", 6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pick(c.row);
        if (c.row != 0) {
            ASSERT_GT(std::fabs(travelOf(gain2) - 0.5), 0.01) << "the mode's own Load 2 gain";
        }
        const double own = weightedLevel(play(phrase));
        for (const AmpKnob* knob : { &mainwindow::AmpKnobs[1], &mainwindow::AmpKnobs[2], &gain2 }) {
            SCOPED_TRACE(knob->name);
            pick(c.row);
            const PixelBox box = drawnBoxInPlace(path(*knob) + ".knob-base");
            ASSERT_FALSE(box.empty()) << "drawn";
            drag(box, 1000);
            ASSERT_NEAR(travelOf(*knob), 0.0, 1e-9) << "at the bottom";
            const double bottom = weightedLevel(play(phrase));
            drag(box, -2000);
            ASSERT_NEAR(travelOf(*knob), 1.0, 1e-9) << "at the top";
            const double top = weightedLevel(play(phrase));
            // Back to its default for the next knob: a double-click.
            const std::string at = frontPoint(box.centreX(), box.centreY());
            run({ "move " + at, "frames 1", "press L " + at + " 2", "release L " + at, "frames 2",
                "move " + restPoint(), "frames 2" });
            if (knob == &gain2) {
                EXPECT_GT(top, bottom + 6.0) << "turned up, louder";
                continue;
            }
            for (double level : { bottom, top }) {
                EXPECT_LE(level, own + 6.0) << "a shape knob is no volume knob";
                EXPECT_GE(level, own - 8.0) << "a shape knob's end is no mute";
            }
        }
    }
}

} // namespace
} // namespace dravelhost::test
