// The tube stage's tails over the whole space a preset file, a host's chunk or a knob can store in
// it, through the product: a seeded sample of states weighted to the corners of every range (each
// value at one end or the other one time in three, otherwise anywhere on its travel as the
// product's converter lays it out), each heard playing a guitar phrase and then three seconds of
// nothing. The last of those seconds is silent, and so is a state from silence. The phrases were
// never used to tune the stage: a plucked string model's and a sound font's sampled guitars, and
// the guitar DI's start. The corner where a tone once stayed for twenty seconds after the DI is
// heard first.
#include "TubeStageFixture.h"

#include "CAudioParamConverter.h"
#include "GuitarInputs.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace lumo::producttest {
namespace {

const char* const CabinetEnable = "plugin.modMain.modDravel.cab-enable";

// The sanitizers' renders are 5 to 10 times slower: they hear a smaller sample of the same draw.
constexpr int SampledStates = testsupport::SanitizedBuild ? 60 : 400;

// The hard-picked phrases, each cut to two seconds, then the DI's first two: what the states play
// in turn.
const std::vector<std::pair<std::string, std::vector<float>>>& phrases()
{
    static const std::vector<std::pair<std::string, std::vector<float>>> made = [] {
        std::vector<std::pair<std::string, std::vector<float>>> out;
        std::vector<dravelmeasure::GuitarInput> inputs;
        std::string error;
        if (!dravelmeasure::makeGuitarInputs(
                dravelmeasure::SampledSource { DRAVEL_TEST_GM_SOUND_FONT }, guitarDI(), inputs, error))
            return out;
        for (const dravelmeasure::GuitarInput& input : inputs)
            if (input.peakDbfs == dravelmeasure::HardPeakDbfs) {
                std::vector<float> x = input.samples;
                x.resize(2 * static_cast<size_t>(Rate), 0.0f);
                out.emplace_back(input.name, std::move(x));
            }
        return out;
    }();
    return made;
}

class TubeTails : public TubeStage {
protected:
    // Each stored value at its lowest one time in six, at its highest one time in six, otherwise
    // uniformly over its travel; set through the product, which keeps it to its range. Returns the
    // values as stored, for the message.
    std::string drawState(std::mt19937_64& rng)
    {
        std::uniform_int_distribution<int> sixth(0, 5);
        std::uniform_real_distribution<double> travel(0.0, 1.0);
        std::string shown;
        for (int slot = 0; slot < CDSPModREZuze::SlotCount; ++slot) {
            if (slot == MonitorSlot)
                continue;
            const std::string name = TubeParams[slot];
            const CAudioParamInfo& i = info(name);
            const int end = sixth(rng);
            const double along = travel(rng);
            set(name, end == 0 ? lowest(name) : end == 1 ? highest(name)
                                                         : i.getConverter(0)->convertAutomationToReal(i, 0, along));
            char value[64];
            std::snprintf(value, sizeof value, " %s=%.17g", name.c_str(), core->value((TubePath + name).c_str()));
            shown += value;
        }
        return shown;
    }
};

// The corner where a tone once stayed for twenty seconds and more after the DI comes first, then
// the sample.
TEST_F(TubeTails, ACornerWeightedSampleFallsSilentAfterAPhraseAndFromSilence)
{
    ASSERT_GE(phrases().size(), 7u);
    const size_t second = static_cast<size_t>(Rate);
    std::mt19937_64 rng(0x5eed7a11);
    // The cabinet off, as a player with a cabinet of his own plays: nothing after the stage then
    // takes away what it holds (its impulse would take a DC shift away).
    core->setValues(CabinetEnable, { 0.0 });
    int loud = 0;
    for (int state = -1; state < SampledStates; ++state) {
        std::string shown = " the corner that held a tone";
        if (state < 0) {
            setDefaults();
            for (const auto& [name, value] : cornerThatHeldATone())
                set(name, value);
        } else {
            shown = drawState(rng);
        }
        const auto& [name, phrase] = phrases()[static_cast<size_t>(state + 1) % phrases().size()];
        std::vector<float> input = phrase;
        input.resize(5 * second, 0.0f);
        double playing = 0.0, tail = 0.0;
        for (const std::vector<float>& channel : play(input)) {
            playing = std::max(playing, peakBetween(channel, 0, 2 * second));
            tail = std::max(tail, peakBetween(channel, 4 * second, channel.size()));
        }
        EXPECT_LE(dbfs(tail), SilentDbfs) << "state " << state << " after the " << name << ":" << shown;
        EXPECT_EQ(silenceFault(), "") << "state " << state << ":" << shown;
        loud += dbfs(playing) > 0.0 ? 1 : 0;
    }
    // The corners are reached: many states play louder than full scale, where a tail has the most
    // to lose.
    EXPECT_GE(loud, SampledStates / 10);
}

// States the sample, drawn with other seeds, once found still sounding 2 s after a phrase (up to
// -66 dBFS), each by a way of its own, on the stage's kernel after each phrase.
TEST(TubeTailCorners, EachPlaysOutOnTheKernelAfterEveryPhrase)
{
    ASSERT_GE(phrases().size(), 7u);
    const struct {
        const char* name;
        std::vector<double> slots;
    } cases[] = {
        { "a narrow crossover at 690 Hz ringing with the loop, at +38 dBFS",
            { 2.5690347343351894, 0.27753860967715216, 22.69910204754034, 5.2522921366242121, -0.48902006243594398,
              1, 15.848931924611136, 51.608368060162348, 1, 0, 16.78173945567757, 4.3045274446313178,
              -0.59633217184118414, 689.56112596959463, 0.01, 9.8990482878278474, -1.5903868869464639, 0,
              4.4668359215096309, 1, 0.75, 0.75, -0.71538302564522882, 6.2902610908028933 } },
        { "a 7-octave crossover at 22 Hz beside the DC removal at 1 Hz",
            { 0.52719371560698403, 2, 751.4520181868146, 0.10000000000000002, 0.39615000886511309, 1,
              0.063095734448019317, 1, 0, 0, 867.01473349507421, 55.444836820060821, 0.26668184730140276,
              21.815930184677448, 7, 8.5163970839849839, -1.7857728316427379, 0, 0.80308506014065839, 0, 0.75,
              -0.75, 0.59768041889803403, 15.848931924611136 } },
        { "the feedback mode, a crossover so wide at 21 kHz that its design degenerates",
            { 2.0641068205395925, -0.32824162134211221, 19.031220135525636, 0.35305424433304439, -2,
              105.75630214811581, 3.5204399624945997, 22000, 1, 0, 7.7596851815228245, 134.00516908604743,
              -0.0022595292980365222, 21000, 4.7074783600878307, 26.002733211895571, 1.2325315997567683, 0,
              0.2025729252754466, 0, -0.75, 0.75, 0.72866488057253909, 15.848931924611136 } },
        { "the loop's negative gain below a 20 Hz crossover's band, slowing the DC removal",
            { 0.8481863401901657, -0.26830003046609185, 999.99999999999977, 1.1724684961468856, -1.8192501517488542,
              1, 15.848931924611136, 1.4606442701303661, 0, 1, 11438.651464601198, 999.99999999999977, 1, 20,
              1.1669310826983088, 2.5987773567436392, 1.593251082910353, 0, 0.060447719945487706, 0, -0.75,
              0.64687327358961366, -0.58285423167082895, 0.14214648293991888 } },
        { "the DC removal at 1 Hz, a degenerate crossover at 21 kHz",
            { 0.42415297569013038, 1.3794739667258984, 7.8038777640923396, 0.47693293741745624, 0.44886851927143168,
              999.99999999999977, 15.848931924611136, 1, 0, 0, 22000, 999.99999999999977, 0.89151277052625377,
              21000, 4.586634740210366, 11.737948461647097, -1.0863307984197841, 0, 1.2868346279307603, 0, 0.75,
              0.15425331531769926, 0.67774867559492624, 0.32707883377445451 } },
        { "the DC removal at 1 Hz, a 7-octave crossover at 3 kHz",
            { 0.27723163888528041, 0.68052548627478249, 3.3644166542893834, 0.56783405540391152,
              -1.2679441340855777, 67.713204426323642, 0.34720606256535413, 1.0651061718322055, 0, 0, 22000,
              999.99999999999977, -0.38013548006901521, 3067.3613241919047, 7, 1, -0.70774392940982656, 0,
              0.050140991454588058, 0, 0.15813216120002904, -0.29343520007880741, 0.75, 15.848931924611136 } },
        { "the high-pass path at +40 dBFS",
            { 0.12977719349653577, -0.23535383819174216, 1.503737908842069, 0.10000000000000002, 2,
              116.45798134101298, 1.9811521551166626, 3.4820307871507032, 0, 1, 5220.2339763230002,
              71.611481087106256, 0.10020181092828384, 130.95496162922885, 5.8938555782312267, 31.622776601683789,
              1.8, 0, 0.55113916752874093, 0, -0.66984233156507023, 0.69969358849444396, 0.75,
              15.848931924611136 } },
        { "the feedback mode at 21 Hz, a degenerate crossover at 21 kHz",
            { 0.14071555028993829, 1.4443816792419866, 1.2024766500301081, 0.10000000000000002, 0.3988727061903905,
              999.99999999999977, 1.8264192179521284, 20.635134546088146, 1, 0, 22000, 999.99999999999977,
              0.63279073466581748, 21000, 4.7788074977879855, 1.8981550092910702, 0.31635890001305988, 0,
              1.5465617025450582, 0, 0.63845889816100221, -0.75, 0.56978061233210098, 0.77874602998896969 } },
        { "the feedback mode, In bias at its top, a degenerate crossover at 21 kHz",
            { 3.5960445488375936, -0.16599938696707106, 1, 9.9999999999999982, 2, 79.126900488359965,
              7.322582818591072, 4.6461778319207845, 1, 1, 9000.4147824330139, 163.71777572860347,
              -0.25975713067413242, 21000, 5.9916330250852941, 1.2021836491652387, 1.8, 0, 4.4668359215096309, 1,
              -0.35380254047035786, 0.65647019420928698, 0.19640366437681467, 12.653761351562281 } },
        { "+38 dBFS, a 7-octave crossover at 20 Hz beside the DC removal",
            { 1.2880528509732134, 2, 2.1454553415822639, 0.10000000000000002, 1.1982992119963138,
              17.974843785176727, 5.6072240784155953, 1, 0, 0, 18922.27710198718, 76.131457834279317,
              -0.064634301904231473, 20, 7, 5.2266746539960076, -0.87449927429106433, 0, 4.4668359215096309, 1,
              -0.75, -0.39180864572347118, 0.092170086663722284, 12.399710264609926 } },
        { "loudest in the middle of the blend, at +41 dBFS",
            { 1.8862472085500199, 0.94771152269057968, 999.99999999999977, 0.11806248526006802, 2, 1,
              8.5185833514881129, 1.7072903018352374, 0, 0, 22000, 999.99999999999977, 0.56088879654898105,
              37.697267332834606, 7, 11.176228796923255, 0.38198945112387439, 0, 0.031622776601683798, 1,
              -0.19308668019754105, 0.10645625384691426, 0.29880624177874493, 15.848931924611136 } },
        { "the feedback mode with a blended gain below 1 at rest",
            { 0.10438099090813743, -1.5776077226958023, 999.99999999999977, 0.10000000000000002,
              -0.59846779192307165, 1, 0.063095734448019317, 2.1624959831550963, 1, 0, 1825.2053065419602,
              4.7582408282975797, 1, 20, 7, 1, 1.8, 0, 0.099032265466738614, 0, 0.75, -0.75, -0.42572567598668609,
              15.848931924611136 } },
        // Loud high-pass states whose crossover band, 0.01 octave near 200 Hz, put the loop within
        // a seventh of the critical point off the real axis: still sounding 3 s after a phrase.
        { "+47 dBFS, a narrow crossover at 220 Hz closing on the critical point off the real axis",
            { 1.24157, 0.848116, 1.77325, 5.8082, 0.524794, 5.51892, 15.8489, 1, 0, 0, 36.3798, 1000, -0.542784,
              219.668, 0.01, 31.6228, -1.11557, 0, 4.46684, 0, 0.0778349, 0.684888, 0.75, 7.84286 } },
        { "+35 dBFS, a narrow crossover at 190 Hz closing on the critical point off the real axis",
            { 0.797525, 1.52403, 1000, 0.1, -1.01526, 11.1769, 0.394776, 1, 0, 0, 1, 0.473765, 0.336119, 191.375,
              0.01, 31.6228, 0.0737601, 0, 0.481044, 1, 0.57238, 0.75, 0.637194, 15.8489 } },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.slots.size(), static_cast<size_t>(CDSPModREZuze::SlotCount)) << c.name;
        for (const auto& [name, phrase] : phrases()) {
            std::vector<double> input(phrase.begin(), phrase.end());
            input.resize(5 * static_cast<size_t>(Rate), 0.0);
            EXPECT_LE(kernelLastSecondDbfs(c.slots, input), SilentDbfs) << c.name << ", after the " << name;
        }
    }
}

} // namespace
} // namespace lumo::producttest
