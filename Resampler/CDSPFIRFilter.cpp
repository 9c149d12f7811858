/*
 * Turns a low-pass request into the spectrum of a normalised, symmetric kernel. calcLPDesign
 * adjusts the requested attenuation with a table correction and derives a window exponent, a
 * length and a cutoff from it by fitted formulas. generateLPTaps hands these to the sinc generator
 * for one half of the kernel, and buildLPFilter runs both, then scales, mirrors and transforms the
 * taps in place. The correction tables are expanded at compile time and are only read afterwards.
 */
#include "CDSPFIRFilter.h"

#include "BitOccupancy.h"
#include "CDSPRealFFTKeeper.h"
#include "CDSPSincFilterGen.h"

#include <array>
#include <cmath>

namespace q4s {

namespace {

constexpr int CorrTableLen = CDSPFIRFilter::AttenCorrCount + 1;

struct CAnchor {
    int index;
    int value;
};

// The correction tables are smooth in the attenuation. They are held as straight
// segments through a few anchor points (the end points and the entries the product's own
// requests use) and expanded to one signed byte per index. Designs across 50 ... 220 dB
// and 2 ... 45 % bands then meet their request to within 0.2 dB below and 2 dB above.
template<std::size_t N>
constexpr std::array<signed char, CorrTableLen> expandCorrections(const CAnchor (&anchors)[N])
{
    std::array<signed char, CorrTableLen> t{};
    for (std::size_t s = 0; s + 1 < N; s++) {
        const CAnchor a = anchors[s];
        const CAnchor b = anchors[s + 1];
        // Both ends are included, so an inner anchor is written by two segments with the same
        // value. For WideAnchors at i = 1, num = -127 * 132 + 35 = -16729 and den = 133, which
        // rounds to -126.
        for (int i = a.index; i <= b.index; i++) {
            const int num = a.value * (b.index - i) + b.value * (i - a.index);
            const int den = b.index - a.index;
            // rounded to the nearest integer, halves away from zero
            const int q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
            t[i] = static_cast<signed char>(q);
        }
    }
    return t;
}

constexpr CAnchor WideAnchors[] = {{0, -127}, {133, 35}, {264, 40}};
constexpr CAnchor MediumAnchors[] = {{0, -113}, {264, 72}};
constexpr CAnchor NarrowAnchors[] = {{0, -15}, {131, 60}, {264, -98}};

// Transition bands of 25 % and more, 10 % up to 25 %, below 10 %.
constexpr std::array<signed char, CorrTableLen> AttenCorrs[3] = {
    expandCorrections(WideAnchors),
    expandCorrections(MediumAnchors),
    expandCorrections(NarrowAnchors),
};
// Table units per dB for each band: the last wide entry, 40, means 40 / 101, about 0.4 dB.
constexpr double AttenCorrDivs[3] = {101.0, 210.0, 196.0};

static_assert(AttenCorrs[0][133] == 35 && AttenCorrs[2][131] == 60);
static_assert(AttenCorrs[0][264] == 40 && AttenCorrs[1][0] == -113 && AttenCorrs[2][264] == -98);

int bandOf(double tb)
{
    return tb >= 0.25 ? 0 : (tb >= 0.1 ? 1 : 2);
}

double asinhOf(double z)
{
    return std::log(z + std::sqrt(z * z + 1.0));
}

constexpr double PowerThreshold = 0.067665322581;
// Exclusive limit on the half length: it keeps the later cast to int in range and the kernel
// shorter than 2^21 taps.
constexpr int MaxHalfLenInt = 1 << 20;

} // namespace

// Walks the chain in a loop and unlinks each filter before deleting it, so the nested destructor
// finds no successor and the recursion stays one level deep however long the chain is.
CDSPFIRFilter::~CDSPFIRFilter()
{
    CDSPFIRFilter* p = next;
    next = nullptr;
    while (p != nullptr) {
        CDSPFIRFilter* n = p->next;
        p->next = nullptr;
        delete p;
        p = n;
    }
}

// The index is not checked here and must lie in 0 ... AttenCorrCount; calcLPDesign clamps it
// before calling.
double CDSPFIRFilter::getAttenCorrection(double tb, int index)
{
    const int band = bandOf(tb);
    return AttenCorrs[band][index] / AttenCorrDivs[band];
}

// Fills d step by step, so a false return can leave the early fields set and the later ones
// untouched.
bool CDSPFIRFilter::calcLPDesign(double normFreq, double transBand, double stopAtten,
    const double* attCorrs, CLPDesign& d)
{
    if (!std::isfinite(normFreq) || !std::isfinite(transBand) || !std::isfinite(stopAtten)
        || normFreq <= 0.0 || transBand <= 0.0) {
        return false;
    }
    const double tb = 0.01 * transBand;
    // A is the attenuation as a negative level, so subtracting from it below asks for a deeper
    // stopband.
    double A = -stopAtten;

    const int attBand = stopAtten >= 117.0 ? 0 : (stopAtten >= 60.0 ? 1 : 2);
    static constexpr double Lowering[3][3] = {
        {1.6, 1.91, 2.25},
        {0.69, 0.73, 1.13},
        {0.21, 0.25, 0.36},
    };
    A -= Lowering[bandOf(tb)][attBand];

    // Maps 49 ... 225.25 dB onto the table, rounding to the nearest index. A request for 180 dB
    // with a 2 % band is lowered by 0.21, and 131.21 * 264 / 176.25 + 0.5 = 197.04 gives index
    // 197.
    int i = static_cast<int>(std::floor((-A - 49.0) * AttenCorrCount / 176.25 + 0.5));
    if (i < 0) {
        i = 0;
    } else if (i > AttenCorrCount) {
        i = AttenCorrCount;
    }
    d.corrIndex = i;
    // Caller corrections are taken as dB directly, without the table divisors. In the example
    // above the built-in entry is -18, so the correction is -18 / 196 = -0.09 dB and lowered
    // becomes about 180.12.
    A -= attCorrs != nullptr ? attCorrs[i] : getAttenCorrection(tb, i);
    d.lowered = -A;

    const double c1 = std::cos(0.00785021930010397 * A);
    const double c2 = std::cos(0.103208573657699 * A + 0.633854318781239);
    const double e = std::exp(0.0779275237937911 * A);
    const double X = (7.43932822146293e-08 * A - 0.000903555213543865 - 1.37304948662012e-05 * c1) * A
        + (0.000102747434588003 * c1 * c2 - 0.00798132247867036 - 0.0969365532127236 * e);
    d.power = X;
    // Written as a negation so that NaN is rejected too; the formulas below take the root,
    // logarithm or power of X.
    if (!(X > 0.0)) {
        return false;
    }

    double L;
    double f;
    // Each side of the threshold has its own fit per transition band, with the same band limits as
    // bandOf. Every L is divided by tb, so narrower bands give longer filters.
    if (X <= PowerThreshold) {
        if (tb >= 0.25) {
            const double a = std::atan(std::atan(2.68959772209918 * X));
            const double g = std::tanh(std::cos(asinhOf(A)));
            L = 2.6778150875894 / tb + 300.547590563091 * a / ((5.5099277187035 - g) * tb);
            const double p = std::pow(0.9521145021664,
                std::pow(std::atan2(1.12018764830637, tb), 2.10988901686912 * L - 20.9691278378345));
            f = 0.987205355829873 * tb + 1.00011788929851
                * std::atan2(-0.321432067051302 - 6.19131357321578 * std::sqrt(X),
                    p + L - 1.14861472207245 / (L - 14.1821147585957));
        } else if (tb >= 0.1) {
            L = (1.56688617018066 - 0.022953443903576 * A + 142.064321294568 * X
                + 0.00419441117131136 * std::cos(243.633511747297 * X)
                - 0.026629568860284 * std::cos(127.715550622571 * X)) / tb;
            const double Y = (-0.361783054039583 - 5.80540593623676 * std::sqrt(X)) / L;
            f = 0.982299356642411 * tb + 0.999441744774215 * asinhOf(Y);
        } else {
            L = (269.183679500541 * X
                * std::cos(std::atan2(std::cosh(0.988861169868941 - 17.2201556280744 * X),
                    1.08340138240431 * X) + 5.73225668178813)
                + 2.45739657014937) / tb;
            // tb * L cancels the division by tb in L, leaving the bare length term.
            f = (2.291956939 - 4.67538973161837 * X - 1.668433124 * std::pow(X, X)
                + 0.01942450693 * tb * L) * tb;
        }
    } else {
        if (tb >= 0.25) {
            L = (1.50258368698213 - 0.0105440479814834 * A
                + 158.556968859477 * std::tanh(57.9466246871383 * std::tanh(X)) * asinhOf(X)) / tb;
            f = 0.994024401639321 * tb
                + (-0.236282717577215 - 6.8724924545387 * std::sqrt(std::sin(X))) / L;
        } else if (tb >= 0.1) {
            L = (1.50277377248945 - 0.0108380943845632 * A
                + 158.222625721046 * std::tanh(42.072277322604 * X + 1.02875299001715) * asinhOf(X)) / tb;
            f = 0.992539376734551 * tb
                + (-0.251747813037178 - 6.74159892452584 * std::sqrt(std::tanh(std::tanh(std::tan(X))))) / L;
        } else {
            L = ((1.15990238966306 - 5.02124037125213 * X) * X
                - 0.158676856669827 * A * std::cos((1.1609073390614 - 6.33932586197475 * X * X) * X)) / tb;
            f = (0.867344453126885 - 0.0745653568081453 * X + 0.052693817907757 * std::log(X)
                + 0.0895511178735932 * std::atan(59.7538527741309 * X)) * tb;
        }
    }
    d.lengthFactor = L;
    d.cutoffShift = f;

    // Length grows as the frequency falls: halving normFreq doubles halfLen for the same L. The
    // cutoff is the band edge pi * normFreq moved down by the fraction f.
    d.halfLen = 0.25 * L / normFreq;
    d.cutoff = (1.0 - f) * M_PI * normFreq;
    // The bounds are tested before the cast below, since converting an out-of-range double to int
    // is undefined.
    if (!std::isfinite(d.halfLen) || !(d.halfLen >= 0.0) || d.halfLen >= MaxHalfLenInt
        || !(d.cutoff > 0.0) || !(d.cutoff < M_PI)) {
        return false;
    }
    d.halfLenInt = static_cast<int>(std::floor(d.halfLen));
    return true;
}

// op needs room for halfLenInt + 1 values. halfLen keeps its fraction while the tap count uses its
// floor: a halfLen of 10.7 gives halfLenInt 10 and 21 taps.
void CDSPFIRFilter::generateLPTaps(const CLPDesign& d, double* op)
{
    CDSPSincFilterGen gen;
    gen.halfLen = d.halfLen;
    gen.halfLenInt = d.halfLenInt;
    gen.tapCount = 2 * d.halfLenInt + 1;
    gen.fracDelay = 0.0;
    gen.cutoff = d.cutoff;
    gen.setKaiserHalfWindow(125.0, std::fabs(d.power));
    gen.generateLowPassHalf(op);
}

bool CDSPFIRFilter::buildLPFilter(const double* attCorrs)
{
    // Dropping an earlier spectrum first means a rejected request leaves no stale kernel behind.
    kernelSpectrum.free();
    CLPDesign d;
    if (!calcLPDesign(normFreq, transBand, stopAtten, attCorrs, d)) {
        return false;
    }
    const int h = d.halfLenInt;
    latency = h;
    latencyFrac = 0.0;
    kernelLen = 2 * h + 1;
    kernelBits = getBitOccupancy(kernelLen - 1);
    const int n = 1 << (kernelBits + 1);
    if (!kernelSpectrum.alloc(n)) {
        return false;
    }
    double* k = kernelSpectrum;
    generateLPTaps(d, k);

    // k holds the centre tap and one side, so every other tap counts twice. The sum is the gain at
    // zero frequency; dividing by it makes the full kernel sum to gain * 2 / n, or 0.125 for gain
    // 1 and n = 16.
    double s = k[0];
    for (int i = 1; i <= h; i++) {
        s += 2.0 * k[i];
    }
    // 2/n is the inverse transform's scale: the convolver then needs none of its own.
    const double scale = gain * (2.0 / n) / s;
    for (int i = 0; i <= h; i++) {
        k[i] *= scale;
    }
    for (int i = h + 1; i < n - h; i++) {
        k[i] = 0.0;
    }
    // Negative-time taps wrap to the end of the block, which keeps the kernel centred on index 0.
    // This needs n > 2 * h, or the two sides would overlap.
    for (int i = 1; i <= h; i++) {
        k[n - i] = k[i];
    }

    CDSPRealFFTKeeper fft(kernelBits + 1);
    if (fft.get() == nullptr) {
        kernelSpectrum.free();
        return false;
    }
    // Overwrites the taps with their spectrum, so scaling and mirroring must be finished by now.
    fft->forward(k);
    return true;
}

} // namespace q4s
