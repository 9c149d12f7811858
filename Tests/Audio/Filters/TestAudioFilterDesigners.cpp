// The cookbook, peaking and first-order designers: the numeric cases of their formulas, their
// responses evaluated from the sections, the kernel sets they register, and the degenerate
// inputs whose non-finite sections are dropped.
#include "CDCDAWBiquadMagnus.h"
#include "DCDAWFilterKernels.h"
#include "FilterTestSupport.h"

#include <algorithm>
#include <complex>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace lumo::filtertest {
namespace {

// Runs the filter designers' generate() on named values and a sample rate, then examines what was
// appended to a CAudioFilterStack. Coefficients are compared with formulas written out again here,
// or with a CDCDAWBiquadMagnus record cooked directly, and other tests evaluate the frequency
// response of the section. A section stores its coefficients divided by a0, and the leading 1 of
// the denominator is left out. Passing a CDCDAWContext to generate() also attaches a kernel
// descriptor to the section, while nullptr yields coefficients alone. A rejected design shows as
// an empty stack, not as an error.
constexpr double Fs = 48000.0;

// w0 of 1 kHz at 48 kHz, as the designers compute it.
const double W0 = 6.283185307179586 * 1000.0 / Fs;

// Compares section i with the expected normalised coefficients. The ASSERT macros only return from
// this helper, so a test that indexes the stack afterwards has to assert the count itself. A
// tolerance of 0 demands exact equality.
void expectSection(const CAudioFilterStack& stack, int i, const std::vector<double>& num, const std::vector<double>& den,
                   double tol, const char* what)
{
    // Guards the index below; further sections after i are not an error here.
    ASSERT_GT(stack.getCount(), i) << what;
    const CAudioFilterStackItem& s = stack[i];
    // The lengths must agree before the loops, which run over the expected vectors and index the
    // section with the same k.
    ASSERT_EQ(s.numCoeffs.getCount(), static_cast<int>(num.size())) << what;
    ASSERT_EQ(s.denCoeffs.getCount(), static_cast<int>(den.size())) << what;
    for (size_t k = 0; k < num.size(); ++k)
        EXPECT_NEAR(s.numCoeffs[static_cast<int>(k)], num[k], tol) << what << " N" << k;
    for (size_t k = 0; k < den.size(); ++k)
        EXPECT_NEAR(s.denCoeffs[static_cast<int>(k)], den[k], tol) << what << " D" << k;
}

// The cookbook low-pass over a0 = 1 + alpha.
void expectLowPass(const CAudioFilterStack& stack, double alpha, double sign, const char* what)
{
    // With alpha = sin(w0) / sqrt(2), about 0.0923, a0 is 1.0923 and 1 - c is 0.008555, so the
    // outer numerator coefficients are about 0.003916 and the middle one is twice that.
    const double c = std::cos(W0), a0 = 1.0 + alpha;
    expectSection(stack, 0, {sign * (1 - c) / 2 / a0, sign * (1 - c) / a0, sign * (1 - c) / 2 / a0},
                  {-2 * c / a0, (1 - alpha) / a0}, 1e-15, what);
}

using RBJTest = FilterTreeTest;

// The same low-pass is designed in four modes that differ only in how alpha is derived, so a wrong
// alpha moves every coefficient that expectLowPass compares.
TEST_F(RBJTest, AlphaFollowsTheBandwidthMode)
{
    EXPECT_DOUBLE_EQ(W0, 0.1308996938995747);
    Values v{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 1.0}};
    const double s = std::sin(W0);

    CAudioFilterStack warped, type2, gainQ, q;
    make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}})->generate(warped, Fs, v.params, nullptr);
    // The factor w0 / sin(w0) stretches the bandwidth to make up for frequency warping; the
    // one-octave width enters as 0.5 * ln 2.
    expectLowPass(warped, std::sinh(0.5 * std::log(2.0) * W0 / s) * s, 1.0, "warped bandwidth");

    make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}, {"is-type2", "true"}})
        ->generate(type2, Fs, v.params, nullptr);
    // The constant is sinh(0.5 * ln 2) = (sqrt(2) - 1 / sqrt(2)) / 2, the warped formula for one
    // octave with the w0 / sin(w0) factor left out.
    expectLowPass(type2, 0.35355339059327373 * s, 1.0, "bandwidth without warping");

    // Here Q comes from the gain, alpha = s / (2 * 0.7071) = s / 1.4142. The bandwidth of 123
    // would change the result visibly if the designer still used it.
    Values butterworth{{"freq", 1000.0}, {"gain", 0.7071067811865476}, {"bw", 123.0}};
    make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}, {"is-gain-q", "true"}})
        ->generate(gainQ, Fs, butterworth.params, nullptr);
    expectLowPass(gainQ, s / 1.4142135623730951, 1.0, "gain as Q");

    // With Q taken from bw, alpha = s / (2 * 2) = s / 4.
    Values qValues{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 2.0}};
    make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}, {"is-q", "true"}})->generate(q, Fs, qValues.params, nullptr);
    expectLowPass(q, s / 4.0, 1.0, "bw as Q");
}

// Types 0 and 1 must flip the sign of their numerator when is-inverted is set, while type 7 must
// come out unchanged. The denominator has to stay the same in all three cases.
TEST_F(RBJTest, InversionNegatesOnlyLowAndHighPassNumerators)
{
    Values v{{"freq", 1000.0}, {"gain", 2.0}, {"bw", 1.0}};
    for (const char* type : {"0", "1", "7"}) {
        CAudioFilterStack plain, inverted;
        make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", type}})->generate(plain, Fs, v.params, nullptr);
        make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", type}, {"is-inverted", "true"}})
            ->generate(inverted, Fs, v.params, nullptr);
        // Needed before plain[0] is read below; the inverted stack is checked by expectSection.
        ASSERT_EQ(plain.getCount(), 1);
        // Comparing the first character is enough because each type in this list is a single
        // digit.
        const double sign = type[0] == '7' ? 1.0 : -1.0;
        std::vector<double> num, den;
        for (int k = 0; k < 3; ++k)
            num.push_back(sign * plain[0].numCoeffs[k]);
        for (int k = 0; k < 2; ++k)
            den.push_back(plain[0].denCoeffs[k]);
        // Changing a sign never rounds, so the comparison can be exact.
        expectSection(inverted, 0, num, den, 0.0, type);
    }
}

TEST_F(RBJTest, MissingValuesAndFrequenciesAboveHalfTheRateDesignNothing)
{
    // Q mode matters for the case at exactly half the rate: sin(w0) is practically 0 there, so
    // alpha vanishes and the denominator approaches (1 + z^-1)^2. The coefficients stay finite,
    // and only a check of the poles can reject them.
    auto* lp = make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}, {"is-q", "true"}});
    struct Case {
        const char* what;
        double freq;
        bool hasGain, hasBw;
        int sections;
    };
    const Case cases[] = {
        {"above half the rate", 30000.0, true, true, 0},
        {"exactly half the rate (a pole of radius 1)", 24000.0, true, true, 0},
        {"just below half the rate", 23000.0, true, true, 1},
        {"no gain", 1000.0, false, true, 0},
        {"no bw", 1000.0, true, false, 0},
    };
    for (const Case& c : cases) {
        Values all{{"freq", c.freq}, {"gain", 1.0}, {"bw", 0.7}};
        Values noGain{{"freq", c.freq}, {"bw", 0.7}};
        Values noBw{{"freq", c.freq}, {"gain", 1.0}};
        // Each row lacks at most one value, so testing gain before bw loses no case.
        const Values& v = !c.hasGain ? noGain : (!c.hasBw ? noBw : all);
        CAudioFilterStack stack;
        lp->generate(stack, Fs, v.params, nullptr);
        EXPECT_EQ(stack.getCount(), c.sections) << c.what;
    }
    // A position outside the values counts as missing.
    Values v{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 0.7}};
    // The order of the list gives the positions: freq 0, gain 1, bw 2. Cutting the copy to two
    // values puts bw just outside while gain is still readable.
    CAudioFilterGen::CParams shortParams = v.params;
    shortParams.valueCount = 2;
    // The sentinel shows that a failed getValue leaves its output argument untouched.
    double value = -1.0;
    EXPECT_FALSE(shortParams.getValue("bw", value));
    EXPECT_EQ(value, -1.0);
    EXPECT_TRUE(shortParams.getValue("gain", value));
    EXPECT_EQ(value, 1.0);
    CAudioFilterStack stack;
    // Q mode would take its Q from bw, so the missing value must stop the design even though freq
    // and gain are present.
    lp->generate(stack, Fs, shortParams, nullptr);
    EXPECT_EQ(stack.getCount(), 0);
}

TEST_F(RBJTest, InitialisationChecksTheType)
{
    // One value just above the last type and one below the first.
    for (const char* bad : {"11", "-1"}) {
        auto* gen = add<CAudioFilterRBJGen>(shared, "audio:fltgen-rbj", bad, {{"type", bad}, {"is-q", "true"}});
        // The message comes first and the source position second; positionless replaces the
        // varying line number by n, so the test survives edits of the source.
        const std::vector<std::string> lines = testsupport::positionless(errorLines(gen->init()));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("Invalid filter type '") + bad + "' specified.");
        EXPECT_EQ(lines[1].rfind("Sources/Audio/Filters/CAudioFilterRBJGen( n )", 0), 0u) << lines[1];
        EXPECT_FALSE(gen->isQ); // flags are not read after the failure
        Values v{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 1.0}};
        CAudioFilterStack stack;
        // A generator whose init failed can still be called; it has to append nothing.
        gen->generate(stack, Fs, v.params, nullptr);
        EXPECT_EQ(stack.getCount(), 0);
    }
    // Text that is no integer reads 0: a low-pass.
    CDCDAWContext context;
    auto* gen = make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "lowpass"}});
    EXPECT_EQ(gen->type, 0);
    Values v{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 1.0}};
    CAudioFilterStack stack;
    // The context is needed here because the chosen kernel, checked below, identifies the shape
    // independently of the type field.
    gen->generate(stack, Fs, v.params, &context);
    ASSERT_EQ(stack.getCount(), 1);
    EXPECT_EQ(stack[0].filterDescr->processFunction, &DCFunc_DCDAW_fltbiqlp);

    // The Magnus types used in these tests run from 0 to 5 and the first-order types from 0 to 2,
    // so each loop tries the neighbours on both sides of the range.
    for (const char* bad : {"6", "-1"}) {
        auto* m = add<CAudioFilterMagnusGen>(shared, "audio:fltgen-magnus", "m", {{"type", bad}});
        EXPECT_EQ(testsupport::messageOf(m->init()), std::string("Invalid filter type '") + bad + "' specified.");
    }
    for (const char* bad : {"3", "-1"}) {
        auto* f = add<CAudioFilterLPHP1Gen>(shared, "audio:fltgen-lphp1", "f", {{"type", bad}});
        EXPECT_EQ(testsupport::messageOf(f->init()), std::string("Invalid filter type '") + bad + "' specified.");
    }
}

// Each type is designed twice, with and without a context. The context may only add the
// descriptor; the coefficients must be identical either way.
TEST_F(RBJTest, ShapesRegisterTheirKernelsOnFirstNeed)
{
    struct Case {
        const char* type;
        int kind;
        const CDCDAWFunction& process;
    };
    // Several types share a kind: 2 and 3 use 14, and 5 to 10 use 11. The eleven rows therefore
    // lead to only five different kinds, 11 to 15.
    const Case cases[] = {
        {"0", 12, DCFunc_DCDAW_fltbiqlp},     {"1", 13, DCFunc_DCDAW_fltbiqhp},     {"2", 14, DCFunc_DCDAW_fltbiqbp},
        {"3", 14, DCFunc_DCDAW_fltbiqbp},     {"4", 15, DCFunc_DCDAW_fltbiqnotch},  {"5", 11, DCFunc_DCDAW_fltbiqcommon},
        {"6", 11, DCFunc_DCDAW_fltbiqcommon}, {"7", 11, DCFunc_DCDAW_fltbiqcommon}, {"8", 11, DCFunc_DCDAW_fltbiqcommon},
        {"9", 11, DCFunc_DCDAW_fltbiqcommon}, {"10", 11, DCFunc_DCDAW_fltbiqcommon},
    };
    Values v{{"freq", 1000.0}, {"gain", 2.0}, {"bw", 0.9}};
    CDCDAWContext context;
    cptr<CDCDAWFilterWorkspace*> workspace;
    context.getWorkspace(workspace);
    // A new context has no descriptors, so those found later were registered by the generate()
    // calls of this test.
    EXPECT_TRUE(workspace->descriptors.isEmpty());
    for (const Case& c : cases) {
        auto* gen = make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", c.type}});
        CAudioFilterStack with, without;
        gen->generate(with, Fs, v.params, &context);
        gen->generate(without, Fs, v.params, nullptr);
        ASSERT_EQ(with.getCount(), 1) << c.type;
        ASSERT_EQ(without.getCount(), 1) << c.type;
        EXPECT_EQ(without[0].filterDescr, nullptr);
        // Descriptors are looked up by kind, and the entry has to exist as soon as the first
        // design of that kind is done.
        const auto* node = workspace->descriptors.findNode(c.kind);
        ASSERT_NE(node, nullptr) << c.type;
        // The section points at the entry inside the workspace and holds no copy, so the
        // descriptor is usable only as long as the workspace keeps that entry.
        EXPECT_EQ(with[0].filterDescr, &node->value) << c.type;
        EXPECT_EQ(node->value.initFunction->function, &DCDAW_fltbiqi);
        EXPECT_EQ(node->value.updateFunction->function, &DCDAW_fltbiqu);
        EXPECT_EQ(node->value.processFunction->function, c.process.function) << c.type;
        EXPECT_EQ(node->value.stateBytes, 200);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(with[0].numCoeffs[k], without[0].numCoeffs[k]);
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(with[0].denCoeffs[k], without[0].denCoeffs[k]);
        // The designer fills only the coefficient lists and leaves the block empty, even when a
        // context is given.
        EXPECT_TRUE(with[0].coeffBlock.isNull());
        EXPECT_EQ(with[0].coeffBlockLength, 0);
    }
    // One entry for each kind and not one for each design: types that share a kernel reuse the
    // entry that is already there.
    EXPECT_EQ(workspace->descriptors.getCount(), 5);
}

// Gains are linear on input and compared in decibels. The peak is measured at its centre, the
// shelves at the two ends of the spectrum, where they should have settled at the full gain or at 0
// dB.
TEST_F(RBJTest, ResponsesReachTheirGains)
{
    const double g = 3.0; // about +9.54 dB
    Values v{{"freq", 1000.0}, {"gain", g}, {"bw", 1.0}};
    const double gainDB = 20.0 * std::log10(g);
    // The flag is always written out, as "true" or "false", so both variants go through the same
    // attribute.
    auto design = [&](CAudioFilterStack& stack, const char* type, bool type2) {
        make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", type}, {"is-type2", type2 ? "true" : "false"}})
            ->generate(stack, Fs, v.params, nullptr);
    };
    CAudioFilterStack peak;
    design(peak, "6", false);
    EXPECT_NEAR(responseDB(peak, 1000.0, Fs), gainDB, 1e-9);
    // The centre must also be the maximum, so no other frequency may exceed the gain by more than
    // rounding.
    for (double f : logFrequencies(Fs))
        EXPECT_LE(responseDB(peak, f, Fs), gainDB + 1e-9) << f;
    for (bool type2 : {false, true}) {
        CAudioFilterStack low, high;
        design(low, "7", type2);
        // Type 8 mirrors type 7: its gain is reached at half the rate, and 0 Hz stays at 0 dB.
        design(high, "8", type2);
        EXPECT_NEAR(responseDB(low, 0.0, Fs), gainDB, 0.01);
        EXPECT_NEAR(responseDB(low, Fs / 2, Fs), 0.0, 0.01);
        EXPECT_NEAR(responseDB(high, Fs / 2, Fs), gainDB, 0.01);
        EXPECT_NEAR(responseDB(high, 0.0, Fs), 0.0, 0.01);
    }
    // The all-pass forms: magnitude 1 everywhere; AP3 is sin w0 / alpha at w0.
    for (const char* type : {"5", "9"}) {
        Values radius{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 0.8}};
        CAudioFilterStack ap;
        make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", type}})->generate(ap, Fs, radius.params, nullptr);
        // An all-pass changes only the phase, so the magnitude of the complex response is tested
        // over the whole grid, not just near 1 kHz.
        for (double f : logFrequencies(Fs))
            EXPECT_NEAR(std::abs(response(ap, f, Fs)), 1.0, 1e-9) << type << " " << f;
    }
}

// ---- Degenerate inputs ----

TEST_F(RBJTest, NonFiniteDesignsAppendNothing)
{
    struct Case {
        const char* what;
        const char* tag;
        Attrs attrs;
        double freq, gain, bw;
    };
    const double nyquist = Fs / 2;
    // Each row drives a formula out of the finite range. A Q of 0 makes alpha infinite, so (1 -
    // alpha) / (1 + alpha) is not a number; a frequency of 0 makes w0 / sin(w0) equal to 0 / 0;
    // near half the rate that same ratio is so large that sinh overflows.
    const Case cases[] = {
        {"peaking with gain 0", "audio:fltgen-rbj", {{"type", "6"}}, 1000.0, 0.0, 1.0},
        {"Q of 0", "audio:fltgen-rbj", {{"type", "0"}, {"is-q", "true"}}, 1000.0, 1.0, 0.0},
        {"gain as Q of 0", "audio:fltgen-rbj", {{"type", "1"}, {"is-gain-q", "true"}}, 1000.0, 0.0, 1.0},
        {"frequency 0 in bandwidth mode", "audio:fltgen-rbj", {{"type", "0"}}, 0.0, 1.0, 1.0},
        {"half the rate, warped bandwidth", "audio:fltgen-rbj", {{"type", "7"}}, nyquist, 2.0, 1.0},
        {"negative gain", "audio:fltgen-rbj", {{"type", "7"}}, 1000.0, -1.0, 1.0},
        {"peaking, second variant, gain 0", "audio:fltgen-magnus", {{"type", "1"}}, 1000.0, 0.0, 1.0},
        {"peaking, Orfanidis, gain 0", "audio:fltgen-magnus", {{"type", "2"}}, 1000.0, 0.0, 1.0},
        {"peaking, first variant, at 0 Hz", "audio:fltgen-magnus", {{"type", "0"}}, 0.0, 2.0, 1.0},
        {"peaking, second variant, at 0 Hz", "audio:fltgen-magnus", {{"type", "1"}}, 0.0, 2.0, 1.0},
        {"first order at 0 Hz", "audio:fltgen-lphp1", {{"type", "2"}}, 0.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        CObject* gen = add(shared, c.tag, "degenerate", c.attrs);
        // The attributes themselves are valid, so init has to succeed and the rejection must come
        // from generate(), which sees the values.
        ASSERT_EQ(gen->init(), 0) << c.what;
        Values v{{"freq", c.freq}, {"gain", c.gain}, {"bw", c.bw}};
        CAudioFilterStack stack;
        CDCDAWContext context;
        // The rows mix three generator classes, so the object is created as a CObject and called
        // through the common base.
        dynamic_cast<CAudioFilterGen*>(gen)->generate(stack, Fs, v.params, &context);
        EXPECT_EQ(stack.getCount(), 0) << c.what;
        // Each generator is released before the next one is added under the same name.
        gen->release();
    }
    // A frequency of 0 in Q mode gives finite coefficients with a double pole at z = 1, whose
    // state would grow without bound: dropped as well.
    Values zero{{"freq", 0.0}, {"gain", 1.0}, {"bw", 0.7}};
    CAudioFilterStack stack;
    // With w0 = 0, alpha is 0 and the cosine is 1, so the numerator is 0 and the denominator
    // coefficients are -2 and 1, which is (1 - z^-1)^2.
    make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}, {"is-q", "true"}})->generate(stack, Fs, zero.params, nullptr);
    EXPECT_EQ(stack.getCount(), 0);
}

// The largest pole radius of 1 + a1 z^-1 + a2 z^-2, from the roots themselves.
double poleRadius(double a1, double a2)
{
    // The complex square root also covers a negative discriminant: a1 = 0 and a2 = 0.25 give d = i
    // and two poles of radius 0.5.
    const std::complex<double> d = std::sqrt(std::complex<double>(a1 * a1 - 4.0 * a2));
    // Real poles can differ in size, so the larger one decides; a conjugate pair has the same
    // radius twice.
    return std::max(std::abs((-a1 + d) / 2.0), std::abs((-a1 - d) / 2.0));
}

// Every row of both biquad designers, in every bandwidth mode, over a grid of frequencies (up to
// half the rate, and the warped case that reached radius 1), gains, bandwidths and rates: no
// section it keeps has a pole on or outside the unit circle, and designs well inside the band
// still give their section.
TEST_F(RBJTest, NoDesignKeepsASectionThatIsNotStrictlyStable)
{
    struct Row {
        const char* tag;
        std::string type;
        const char* flag; // nullptr: warped bandwidth in octaves
    };
    std::vector<Row> rows;
    // The cast gives the braced list a single element type; a bare nullptr next to string literals
    // would not compile here.
    for (int type = 0; type < CAudioFilterRBJGen::TypeCount; ++type)
        for (const char* flag : {static_cast<const char*>(nullptr), "is-type2", "is-q", "is-gain-q"})
            rows.push_back({"audio:fltgen-rbj", std::to_string(type), flag});
    // The Magnus designer gets one row per type, without any of the bandwidth flags.
    for (int type = 0; type < CAudioFilterMagnusGen::TypeCount; ++type)
        rows.push_back({"audio:fltgen-magnus", std::to_string(type), nullptr});
    const double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    // Fractions of the sample rate, crowded towards 0.5, where poles come closest to the unit
    // circle.
    const double fractions[] = {1e-4, 0.01, 0.1, 0.25, 0.4, 0.45, 0.475, 0.49, 0.499, 0.4999, 0.5};
    const double gains[] = {0.001, 0.25118864315095801, 0.9, 1.0, 4.0, 1000.0};
    const double bandwidths[] = {0.01, 0.3, 1.0, 2.0, 4.0, 7.0};
    // Counts the sections whose poles were checked, since the loops below would also pass if each
    // design were dropped.
    int kept = 0;
    for (const Row& row : rows) {
        Attrs attrs = {{"type", row.type.c_str()}};
        if (row.flag != nullptr)
            attrs.push_back({row.flag, "true"});
        auto* gen = dynamic_cast<CAudioFilterGen*>(make<CObject>(row.tag, attrs));
        ASSERT_NE(gen, nullptr);
        const std::string name = std::string(row.tag) + " type " + row.type + (row.flag ? " " : "") +
                                 (row.flag ? row.flag : "");
        for (double fs : rates) {
            std::vector<double> frequencies;
            for (double f : fractions)
                frequencies.push_back(f * fs);
            // This rate gets a twelfth frequency, about 0.475 of the rate. Each row thus runs 6 *
            // 11 + 1 = 67 frequencies with 36 pairs of gain and bandwidth, 2412 designs in all.
            if (fs == 22050.0)
                frequencies.push_back(10473.7);
            for (double f : frequencies)
                for (double gain : gains)
                    for (double bw : bandwidths) {
                        Values v{{"freq", f}, {"gain", gain}, {"bw", bw}};
                        CAudioFilterStack stack;
                        gen->generate(stack, fs, v.params, nullptr);
                        // An empty stack is accepted, because dropping a design is allowed; only
                        // what was kept has to be stable.
                        for (int i = 0; i < stack.getCount(); ++i) {
                            const CAudioFilterStackItem& s = stack[i];
                            ASSERT_EQ(s.denCoeffs.getCount(), 2);
                            const double radius = poleRadius(s.denCoeffs[0], s.denCoeffs[1]);
                            // Radius 1 itself fails, since such a pole never decays. The message
                            // prints a1 and a2 with 17 digits, enough to reproduce the exact
                            // doubles.
                            ASSERT_LT(radius, 1.0) << name << " at " << fs << ": " << f << " Hz, gain " << gain
                                                   << ", bw " << bw << std::setprecision(17) << ", a1 "
                                                   << s.denCoeffs[0] << ", a2 " << s.denCoeffs[1];
                            ++kept;
                        }
                    }
            // The counterpart to the stability check: at a tenth of the rate with moderate values,
            // a designer that rejects too much would fail here.
            Values inside{{"freq", 0.1 * fs}, {"gain", 0.5}, {"bw", 0.8}};
            CAudioFilterStack stack;
            gen->generate(stack, fs, inside.params, nullptr);
            EXPECT_EQ(stack.getCount(), 1) << name << " at " << fs;
        }
    }
    EXPECT_GT(kept, 0);
}

// ---- Magnus ----

using MagnusTest = FilterTreeTest;

// The design record as the generator would fill it for a peaking type-1 call.
CDCDAWBiquadMagnus magnusB(double fn, double bw, double G)
{
    CDCDAWBiquadMagnus r{};
    // The arguments are the reference gain 1, the lower band edge, the gain at that edge, the
    // centre and the centre gain. For fn = 0.041667 and one octave the edge is 0.7071 * fn =
    // 0.02946. sqrt(G) is half the gain in decibels, so G = 4 puts the edge at 2.
    r.cookPeakingMagnusB(1.0, std::pow(0.5, 0.5 * bw) * fn, std::sqrt(G), fn, G);
    return r;
}

// Normalises a record and compares without tolerance. Both sides have to go through the same
// operations, so even replacing the divisions by a multiplication with 1 / a0 could make it fail.
void expectRecord(const CAudioFilterStack& stack, const CDCDAWBiquadMagnus& r, const char* what)
{
    expectSection(stack, 0, {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0}, {r.a1 / r.a0, r.a2 / r.a0}, 0.0, what);
}

// At a gain of exactly 1 the reference, edge and centre gains passed to the cooker would all be
// equal, leaving no peak to define. The generator therefore designs with 0.999 in a small interval
// around 1.
TEST_F(MagnusTest, PeakingGainNearOneDesignsWith0999)
{
    auto* gen = make<CAudioFilterMagnusGen>("audio:fltgen-magnus", {{"type", "1"}});
    struct Case {
        double gain, designed;
    };
    // Both sides of 1 are covered: 0.9995 and 1.001 still fall in the interval, while 1.002 is
    // designed as given.
    for (const Case& c : {Case{1.0, 0.999}, Case{1.0005, 0.999}, Case{1.001, 0.999}, Case{0.9995, 0.999}, Case{1.002, 1.002}}) {
        Values v{{"freq", 2000.0}, {"gain", c.gain}, {"bw", 1.0}};
        CAudioFilterStack stack;
        gen->generate(stack, Fs, v.params, nullptr);
        expectRecord(stack, magnusB(2000.0 / Fs, 1.0, c.designed), std::to_string(c.gain).c_str());
    }
}

// Type 3 scales its numerator by the gain. Types 4 and 5 ignore the amount of gain, yet still
// design nothing when the value is missing.
TEST_F(MagnusTest, BandPassGains)
{
    Values unity{{"freq", 1500.0}, {"gain", 1.0}, {"bw", 1.5}};
    Values half{{"freq", 1500.0}, {"gain", 0.5}, {"bw", 1.5}};
    Values noGain{{"freq", 1500.0}, {"bw", 1.5}};
    CAudioFilterStack a, b;
    auto* type3 = make<CAudioFilterMagnusGen>("audio:fltgen-magnus", {{"type", "3"}});
    type3->generate(a, Fs, unity.params, nullptr);
    type3->generate(b, Fs, half.params, nullptr);
    ASSERT_EQ(a.getCount(), 1);
    ASSERT_EQ(b.getCount(), 1);
    // Multiplying by 0.5 is exact in binary floating point, so strict equality is justified.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(b[0].numCoeffs[k], 0.5 * a[0].numCoeffs[k]);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(b[0].denCoeffs[k], a[0].denCoeffs[k]);

    for (const char* type : {"4", "5"}) {
        auto* gen = make<CAudioFilterMagnusGen>("audio:fltgen-magnus", {{"type", type}});
        CAudioFilterStack u, h, none;
        gen->generate(u, Fs, unity.params, nullptr);
        gen->generate(h, Fs, half.params, nullptr);
        gen->generate(none, Fs, noGain.params, nullptr);
        ASSERT_EQ(u.getCount(), 1) << type;
        EXPECT_EQ(none.getCount(), 0) << type;
        std::vector<double> num, den;
        for (int k = 0; k < 3; ++k)
            num.push_back(u[0].numCoeffs[k]);
        for (int k = 0; k < 2; ++k)
            den.push_back(u[0].denCoeffs[k]);
        // Halving the gain must not change a single bit of the section.
        expectSection(h, 0, num, den, 0.0, type);
        // Unity gain at the centre, -3 dB near the band edges, nothing at 0 Hz.
        EXPECT_NEAR(responseDB(u, 1500.0, Fs), 0.0, 0.05) << type;
        // The magnitude is compared directly, because a gain of zero has no finite value in
        // decibels.
        EXPECT_LT(std::abs(response(u, 0.0, Fs)), 1e-9) << type;
    }
}

TEST_F(MagnusTest, OrfanidisBandPassClampsItsUpperEdge)
{
    // The centre is 20000 / 48000 = 0.41667 and the two octaves reach one octave to each side. The
    // upper edge would be 0.8333 and is cut to 0.5, the lower edge is 0.20833, which leaves a
    // width of 0.29167.
    const double F = std::min(0.5, 20000.0 / Fs);
    const double df = std::min(0.5, std::pow(2.0, 1.0) * F) - std::pow(0.5, 1.0) * F;
    EXPECT_DOUBLE_EQ(F, 0.4166666666666667);
    EXPECT_DOUBLE_EQ(df, 0.29166666666666663);
    CDCDAWBiquadMagnus r{};
    // A reference gain of 0 and a centre gain of 1 make this peaking design a band-pass, with
    // sqrt(0.5) at the edges. expectRecord allows no difference, so the literals must lead to the
    // very coefficients the generator gets.
    r.cookPeakingOrfanidis(0.0, 1.0, std::sqrt(0.5), 0.4166666666666667, 0.29166666666666663);
    Values v{{"freq", 20000.0}, {"gain", 1.0}, {"bw", 2.0}};
    CAudioFilterStack stack;
    make<CAudioFilterMagnusGen>("audio:fltgen-magnus", {{"type", "5"}})->generate(stack, Fs, v.params, nullptr);
    expectRecord(stack, r, "type 5 at 20 kHz");
}

TEST_F(MagnusTest, ClampsAndShifts)
{
    // A centre above the single-precision clamp designs as at the clamp.
    CDCDAWBiquadMagnus above{}, at{};
    // 0.495 lies above the clamp, and the second call passes the clamp value itself: 0.49 rounded
    // to single precision and widened again. Writing 0.49 would be a different double.
    above.cookPeakingMagnusA(1.0, 0.3, std::sqrt(2.0), 0.495, 2.0);
    at.cookPeakingMagnusA(1.0, 0.3, std::sqrt(2.0), 0.49000000953674316, 2.0);
    EXPECT_EQ(above.b0, at.b0);
    EXPECT_EQ(above.b1, at.b1);
    EXPECT_EQ(above.a2, at.a2);

    // At a quarter of the rate the second variant moves its centre: the peak lies below fc and
    // falls short of G.
    const double G = 4.0;
    CDCDAWBiquadMagnus r{};
    r.cookPeakingMagnusB(1.0, 0.25 * std::pow(0.5, 0.5), std::sqrt(G), 0.25, G);
    CAudioFilterStack stack;
    // The section is assembled by hand since the cooker only fills a record, while response()
    // reads normalised coefficients from a stack.
    CAudioFilterStackItem& s = stack.items.add();
    for (double c : {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0})
        s.numCoeffs.add(c);
    for (double c : {r.a1 / r.a0, r.a2 / r.a0})
        s.denCoeffs.add(c);
    double bestF = 0.0, best = 0.0;
    // The rate passed to response() is 1, so f is a fraction of the rate. The scan takes steps of
    // 0.0001, fine enough to place the peak between 0.24 and 0.25.
    for (double f = 0.2; f <= 0.3; f += 0.0001) {
        const double m = std::abs(response(stack, f, 1.0));
        if (m > best) {
            best = m;
            bestF = f;
        }
    }
    EXPECT_LT(bestF, 0.25);
    EXPECT_GT(bestF, 0.24);
    EXPECT_LT(std::abs(response(stack, 0.25, 1.0)), G);
    // At 0 Hz the response must return to the reference gain of 1, whatever happens to the centre.
    EXPECT_NEAR(std::abs(response(stack, 0.0, 1.0)), 1.0, 1e-9);
}

// Covers a cut and two boosts for each peaking type: 0.25 is about -12 dB and 8 about +18 dB.
TEST_F(MagnusTest, PeakingDesignsReachTheirGainAtTheCentre)
{
    for (const char* type : {"0", "1", "2"})
        for (double g : {0.25, 2.0, 8.0}) {
            Values v{{"freq", 1000.0}, {"gain", g}, {"bw", 1.0}};
            CAudioFilterStack stack;
            make<CAudioFilterMagnusGen>("audio:fltgen-magnus", {{"type", type}})->generate(stack, Fs, v.params, nullptr);
            ASSERT_EQ(stack.getCount(), 1);
            EXPECT_NEAR(responseDB(stack, 1000.0, Fs), 20.0 * std::log10(g), 1e-9) << type << " " << g;
            EXPECT_NEAR(responseDB(stack, 0.0, Fs), 0.0, 1e-9) << type << " " << g;
            // Absolute values let one condition serve both directions: a boost may not rise above
            // its centre, nor a cut fall below it.
            for (double f : logFrequencies(Fs)) // no overshoot beyond the centre gain
                EXPECT_LE(std::abs(responseDB(stack, f, Fs)), std::abs(20.0 * std::log10(g)) + 1e-9) << type << " " << f;
        }
}

// ---- First order ----

using FirstOrderTest = FilterTreeTest;

TEST_F(FirstOrderTest, LowPassIsMinus3dBAtItsFrequency)
{
    // Only the frequency is given, so the first-order design must not depend on gain or bw being
    // present.
    Values v{{"freq", 1000.0}};
    CAudioFilterStack stack;
    make<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", "0"}})->generate(stack, Fs, v.params, nullptr);
    // At 1 kHz d is 1.008555 and b about 0.1225, which puts the pole at 1 - b = 0.8775. The gain
    // at 0 Hz is b / (1 + a1) = b / b = 1.
    const double d = 2.0 - std::cos(W0);
    const double b = std::sqrt(d * d - 1.0) + 1.0 - d;
    // The second numerator coefficient is 0 but still stored, so the list has two entries.
    expectSection(stack, 0, {b, 0.0}, {b - 1.0}, 0.0, "lp1");
    EXPECT_NEAR(std::abs(response(stack, 1000.0, Fs)), 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(responseDB(stack, 1000.0, Fs), -3.0103, 1e-4);
    EXPECT_NEAR(std::abs(response(stack, 0.0, Fs)), 1.0, 1e-15);
}

TEST_F(FirstOrderTest, HighPassesAndTheirKernels)
{
    Values onlyFreq{{"freq", 1000.0}};
    CDCDAWContext context;
    CAudioFilterStack hp, hpg;
    make<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", "1"}})->generate(hp, Fs, onlyFreq.params, &context);
    make<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", "2"}})->generate(hpg, Fs, onlyFreq.params, &context);
    ASSERT_EQ(hp.getCount(), 1);
    ASSERT_EQ(hpg.getCount(), 1);
    // Type 2 hits 10^(-3/20), exactly -3 dB, and not 1 / sqrt(2), which is about 0.70711.
    EXPECT_NEAR(std::abs(response(hpg, 1000.0, Fs)), 0.7079457843841379, 1e-15);
    // Type 1 has to miss that value clearly; otherwise the two types could be the same design
    // without any test noticing.
    EXPECT_GT(std::abs(std::abs(response(hp, 1000.0, Fs)) - 0.7079457843841379), 1e-3);
    EXPECT_LT(std::abs(response(hp, 0.0, Fs)), 1e-15);
    // With b0 = p and b1 = -p for a pole p, the gain at half the rate is 2p / (1 + p), which stays
    // below 1 for any p between 0 and 1.
    EXPECT_LT(std::abs(response(hp, Fs / 2, Fs)), 1.0);
    // The coefficient sets the kernels assume: b0 = -a1 (hp1), b0 = -b1 (hp1g).
    EXPECT_DOUBLE_EQ(hp[0].numCoeffs[0], -hp[0].denCoeffs[0]);
    EXPECT_EQ(hp[0].numCoeffs[1], hp[0].denCoeffs[0]);
    EXPECT_DOUBLE_EQ(hpg[0].numCoeffs[0], -hpg[0].numCoeffs[1]);

    struct Case {
        const CAudioFilterStack& stack;
        int kind;
        const CDCDAWFunction& process;
    };
    CAudioFilterStack lp;
    make<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", "0"}})->generate(lp, Fs, onlyFreq.params, &context);
    // The three shapes share the init and update functions and differ in the process function and
    // the kind under which they are registered.
    for (const Case& c : {Case{lp, 9, DCFunc_DCDAW_fltlp1}, Case{hp, 10, DCFunc_DCDAW_flthp1}, Case{hpg, 16, DCFunc_DCDAW_flthp1g}}) {
        const auto* d = c.stack[0].filterDescr;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->initFunction, &DCFunc_DCDAW_fltlphp1i);
        EXPECT_EQ(d->updateFunction, &DCFunc_DCDAW_fltlphp1u);
        EXPECT_EQ(d->processFunction, &c.process);
        EXPECT_EQ(d->stateBytes, 104);
        cptr<CDCDAWFilterWorkspace*> ws;
        context.getWorkspace(ws);
        EXPECT_EQ(&ws->descriptors.findNode(c.kind)->value, d);
    }

    // Above half the rate: nothing.
    Values high{{"freq", 24001.0}};
    // 24001 Hz is just 1 Hz beyond half of 48 kHz.
    CAudioFilterStack none;
    make<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", "1"}})->generate(none, Fs, high.params, nullptr);
    EXPECT_EQ(none.getCount(), 0);
}

TEST_F(FirstOrderTest, KernelsRunTheDesignedSection)
{
    // The designed high-pass with gain, run by its kernel, equals the section's difference
    // equation.
    Values v{{"freq", 700.0}};
    CAudioFilterStack stack;
    make<CAudioFilterLPHP1Gen>("audio:fltgen-lphp1", {{"type", "2"}})->generate(stack, Fs, v.params, nullptr);
    ASSERT_EQ(stack.getCount(), 1);
    // The order is b0, b1, a1, the layout in which the coefficients are handed to the init
    // function.
    const double c[3] = {stack[0].numCoeffs[0], stack[0].numCoeffs[1], stack[0].denCoeffs[0]};
    CDCDAWFirstOrderState st{};
    CDCDAWSchedule s;
    s.value = Fs;
    // For the init call slot 0 is the state and slot 1 the coefficients. The process call below
    // uses the slots differently, so they are set again in between.
    s.data[0] = reinterpret_cast<double*>(&st);
    s.data[1] = const_cast<double*>(c);
    // Must run before the process function, which receives only the state and no coefficients.
    DCDAW_fltlphp1i(s);
    std::vector<double> in(100, 0.0), out(100);
    // A single impulse, so the output is the impulse response and shows the effect of each
    // coefficient.
    in[0] = 1.0;
    s.count = 100;
    // For processing the slots are the output, the state and the input, in that order.
    s.data[0] = out.data();
    s.data[1] = reinterpret_cast<double*>(&st);
    s.data[2] = in.data();
    DCDAW_flthp1g(s);
    double x1 = 0.0, y1 = 0.0;
    for (size_t n = 0; n < in.size(); ++n) {
        // The feedback term is subtracted because a1 is stored with its denominator sign. The
        // first two outputs are b0 and b1 - a1 * b0.
        const double y = c[0] * in[n] + c[1] * x1 - c[2] * y1;
        ASSERT_NEAR(out[n], y, 1e-15) << n;
        x1 = in[n];
        y1 = y;
    }
}

} // namespace
} // namespace lumo::filtertest
