#include "CAudioFilterRBJGen.h"

#include "BandRingBound.h"
#include "ChainLiftBound.h"
#include "DCDAWFilterKernels.h"
#include "ErrorCodes.h"
#include "MathConstants.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Filters/CAudioFilterRBJGen")

namespace lumo {

namespace {

constexpr int BiquadStateBytes = static_cast<int>(sizeof(CDCDAWBiquadState));

// Filter kind and processing kernel by shape.
const CAudioFilterGen::CKernelSet* biquadKernelsOf(int shape)
{
    static const int FltIds[5] = {11, 12, 13, 14, 15};
    static const CAudioFilterGen::CKernelSet Sets[5] = {
        {FltIds[0], &DCFunc_DCDAW_fltbiqi, &DCFunc_DCDAW_fltbiqu, &DCFunc_DCDAW_fltbiqcommon, BiquadStateBytes},
        {FltIds[1], &DCFunc_DCDAW_fltbiqi, &DCFunc_DCDAW_fltbiqu, &DCFunc_DCDAW_fltbiqlp, BiquadStateBytes},
        {FltIds[2], &DCFunc_DCDAW_fltbiqi, &DCFunc_DCDAW_fltbiqu, &DCFunc_DCDAW_fltbiqhp, BiquadStateBytes},
        {FltIds[3], &DCFunc_DCDAW_fltbiqi, &DCFunc_DCDAW_fltbiqu, &DCFunc_DCDAW_fltbiqbp, BiquadStateBytes},
        {FltIds[4], &DCFunc_DCDAW_fltbiqi, &DCFunc_DCDAW_fltbiqu, &DCFunc_DCDAW_fltbiqnotch, BiquadStateBytes},
    };
    return shape >= 0 && shape < 5 ? &Sets[shape] : nullptr;
}

// Holds alpha where every root of the type that rings dies away within MaxBandRingSeconds
// (BandRingBound.h): the poles, and for the peaking and shelving types also the zeros, the poles
// of the band that undoes them. The cookbook's denominator damps its poles by alpha itself; the
// peaking filter damps its poles by alpha / A and its zeros by alpha A; a shelf damps both by
// beta = 2 sqrt(A) alpha over (A + 1) +- (A - 1) cos w0. Each range is the same for a gain and
// its inverse, so a band and the band that undoes it are held alike; a shelf's positive real roots
// are held to lag no longer than MaxShelfLagSeconds (times the share) in the same way. The all-pass
// set by its pole radius keeps the radius asked for; a non-finite alpha is left to the section's
// checks.
void holdRinging(int type, CDCDAWBiquadRBJ& r, double sampleRate, double ringShare)
{
    // The ring bounds at a share of MaxBandRingSeconds are those of the rate times the share.
    const double ringRate = sampleRate * ringShare;
    if (type == 9 || !std::isfinite(r.alpha))
        return;
    const double A = r.gainA, c = r.cosW0;
    double least, most;
    if (type == 6) {
        least = leastRootDamping(ringRate, 1.0) * std::fmax(A, 1.0 / A);
        most = mostRootDamping(ringRate, 1.0, -2.0 * c) * std::fmin(A, 1.0 / A);
    } else if (type == 7 || type == 8) {
        // Low or high, the poles of one are the zeros of the other.
        const double p = (A + 1.0) + (A - 1.0) * c, z = (A + 1.0) - (A - 1.0) * c;
        const double twoRootA = 2.0 * std::sqrt(A);
        least = leastRootDamping(ringRate, std::fmax(p, z)) / twoRootA;
        const double Yp = -2.0 * ((A - 1.0) + (A + 1.0) * c), Yz = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        // Many weak shelves lift a slow drift more than a few strong ones of the same sum: past
        // the bands offered, each lags for its share (BandRingBound.h).
        const double lagSeconds = MaxShelfLagSeconds * ringShare;
        const double lag = std::fmin(mostLagDamping(sampleRate, lagSeconds, p, Yp),
                                     mostLagDamping(sampleRate, lagSeconds, z, Yz));
        most = std::fmin(std::fmin(mostRootDamping(ringRate, p, Yp), mostRootDamping(ringRate, z, Yz)), lag) /
               twoRootA;
    } else {
        least = leastRootDamping(ringRate, 1.0);
        most = mostRootDamping(ringRate, 1.0, -2.0 * c);
    }
    if (r.alpha < least)
        r.alpha = least;
    else if (r.alpha > most)
        r.alpha = most;
    else
        return;
    r.shelfTerm = 2.0 * std::sqrt(A) * r.alpha;
}

// alpha / sin w0 of the steepest shelf that steps monotonically: 1 / (2 Q) at Q = 1 / sqrt(2).
constexpr double SteepestShelfAlphaPerSin = 0.70710678118654752;

// Holds a shelf no steeper than it steps monotonically from one level to the other. Past
// Q = 1 / sqrt(2) its response overshoots both levels about the corner, the more the narrower (at
// 0.01 octave by 41 dB), and the inverse shelf after the amplifier stage lifts by as much where
// the shelf dips; alike shelves multiply that, until the stage's own noise plays at full scale.
// Held so, a shelf lifts no more than its gain and a stack no more than the sum of its gains. The
// bound depends on the frequency alone, so a shelf and its inverse stay each other's inverse.
void holdMonotonic(int type, CDCDAWBiquadRBJ& r)
{
    if ((type != 7 && type != 8) || !(r.sinW0 > 0.0))
        return;
    const double least = SteepestShelfAlphaPerSin * r.sinW0;
    if (r.alpha < least) {
        r.alpha = least;
        r.shelfTerm = 2.0 * std::sqrt(r.gainA) * r.alpha;
    }
}

void setDenominator(CDCDAWBiquadRBJ& r)
{
    r.a0 = 1.0 + r.alpha;
    r.a1 = -2.0 * r.cosW0;
    r.a2 = 1.0 - r.alpha;
}

} // namespace

void (*const CAudioFilterRBJGen::FltGenFuncs[TypeCount])(CDCDAWBiquadRBJ& r) = {
    &fltgenLPF, &fltgenHPF, &fltgenBPF, &fltgenBPF2, &fltgenNotch, &fltgenAP,
    &fltgenPEQ, &fltgenLSH, &fltgenHSH, &fltgenAP2,  &fltgenAP3,
};

CObject* CAudioFilterRBJGen::create()
{
    return new CAudioFilterRBJGen;
}

long CAudioFilterRBJGen::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!readType(TypeCount, type))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioFilterRBJGen_init_InvalidType Invalid filter type '%1' specified.",
                          getStringAttribute("type"));
    isQ = getBoolAttribute("is-q");
    isType2 = getBoolAttribute("is-type2");
    isInverted = getBoolAttribute("is-inverted");
    isGainQ = getBoolAttribute("is-gain-q");
    return 0;
}

void CAudioFilterRBJGen::generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                                  CDCDAWContext* context) const
{
    if (type < 0 || type >= TypeCount)
        return;
    double f, g, bw;
    if (!readValues(params, sampleRate, f, g, bw))
        return;
    const double w0 = TwoPi * f / sampleRate;
    CDCDAWBiquadRBJ r{};
    r.gainA = std::sqrt(g);
    r.cosW0 = std::cos(w0);
    r.sinW0 = std::sin(w0);
    r.q = bw;
    r.isInverted = isInverted;
    if (isGainQ)
        r.q = g;
    if (isQ || isGainQ) {
        r.alpha = r.sinW0 / (2.0 * r.q);
        r.shelfTerm = std::sqrt(r.gainA) * r.sinW0 / r.q;
    } else {
        // Computed, not a constant: the designs match the ones made with the library's ln 2.
        const double ln2 = std::log(2.0);
        const double S = isType2 ? std::sinh(0.5 * ln2 * bw) : std::sinh(0.5 * ln2 * bw * w0 / r.sinW0);
        r.alpha = S * r.sinW0;
        r.shelfTerm = 2.0 * std::sqrt(r.gainA) * S * r.sinW0;
    }
    // Where the two disagree (only below the frequencies the product stores), the shelf steps
    // without overshoot and lags longer.
    holdRinging(type, r, sampleRate, params.ringShare);
    holdMonotonic(type, r);
    FltGenFuncs[type](r);
    const CKernelSet* kernels = biquadKernelsOf(r.shape);
    if (kernels == nullptr)
        return;
    const double num[3] = {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0};
    const double den[2] = {r.a1 / r.a0, r.a2 / r.a0};
    appendSection(stack, context, *kernels, num, 3, den, 2);
}

double CAudioFilterRBJGen::liftDB(double sampleRate, const CParams& params) const
{
    double f, g, bw;
    if (type < 0 || type >= TypeCount || !readValues(params, sampleRate, f, g, bw))
        return 0.0;
    if (type == 6 || type == 7 || type == 8)
        return boostDB(g);
    if (type != 0 && type != 1 && type != 3 && type != 10)
        return 0.0;
    double q = bw;
    if (isGainQ)
        q = g;
    else if (!isQ) {
        const double ln2 = std::log(2.0);
        const double w0 = TwoPi * f / sampleRate;
        q = 0.5 / (isType2 ? std::sinh(0.5 * ln2 * bw) : std::sinh(0.5 * ln2 * bw * w0 / std::sin(w0)));
    }
    if (type == 3)
        return boostDB(q);
    if (type == 10)
        return boostDB(2.0 * q);
    return resonanceDB(q);
}

double CAudioFilterRBJGen::neutralGain(const CParams&) const
{
    if (!isGainQ)
        return 1.0;
    if (type == 0 || type == 1)
        return 0.70710678118654752;
    return type == 10 ? 0.5 : 1.0;
}

void CAudioFilterRBJGen::fltgenLPF(CDCDAWBiquadRBJ& r)
{
    const double m = 1.0 - r.cosW0;
    const double sign = r.isInverted ? -1.0 : 1.0;
    r.b0 = r.b2 = sign * (0.5 * m);
    r.b1 = sign * m;
    setDenominator(r);
    r.shape = 1;
}

void CAudioFilterRBJGen::fltgenHPF(CDCDAWBiquadRBJ& r)
{
    const double m = -1.0 - r.cosW0;
    const double sign = r.isInverted ? -1.0 : 1.0;
    r.b0 = r.b2 = sign * (-0.5 * m);
    r.b1 = sign * m;
    setDenominator(r);
    r.shape = 2;
}

void CAudioFilterRBJGen::fltgenBPF(CDCDAWBiquadRBJ& r)
{
    r.b0 = r.alpha;
    r.b1 = 0.0;
    r.b2 = -r.alpha;
    setDenominator(r);
    r.shape = 3;
}

void CAudioFilterRBJGen::fltgenBPF2(CDCDAWBiquadRBJ& r)
{
    r.b0 = r.sinW0 / 2.0;
    r.b1 = 0.0;
    r.b2 = -r.sinW0 / 2.0;
    setDenominator(r);
    r.shape = 3;
}

void CAudioFilterRBJGen::fltgenNotch(CDCDAWBiquadRBJ& r)
{
    r.b0 = 1.0;
    r.b1 = -2.0 * r.cosW0;
    r.b2 = 1.0;
    setDenominator(r);
    r.shape = 4;
}

void CAudioFilterRBJGen::fltgenAP(CDCDAWBiquadRBJ& r)
{
    r.b0 = 1.0 - r.alpha;
    r.b1 = -2.0 * r.cosW0;
    r.b2 = 1.0 + r.alpha;
    setDenominator(r);
    r.shape = 0;
}

void CAudioFilterRBJGen::fltgenPEQ(CDCDAWBiquadRBJ& r)
{
    const double A = r.gainA;
    r.b0 = 1.0 + r.alpha * A;
    r.b1 = -2.0 * r.cosW0;
    r.b2 = 1.0 - r.alpha * A;
    r.a0 = 1.0 + r.alpha / A;
    r.a1 = -2.0 * r.cosW0;
    r.a2 = 1.0 - r.alpha / A;
    r.shape = 0;
}

void CAudioFilterRBJGen::fltgenLSH(CDCDAWBiquadRBJ& r)
{
    const double A = r.gainA, c = r.cosW0, beta = r.shelfTerm;
    r.b0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
    r.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
    r.b2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
    r.a0 = (A + 1.0) + (A - 1.0) * c + beta;
    r.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
    r.a2 = (A + 1.0) + (A - 1.0) * c - beta;
    r.shape = 0;
}

void CAudioFilterRBJGen::fltgenHSH(CDCDAWBiquadRBJ& r)
{
    const double A = r.gainA, c = r.cosW0, beta = r.shelfTerm;
    r.b0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
    r.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
    r.b2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
    r.a0 = (A + 1.0) - (A - 1.0) * c + beta;
    r.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
    r.a2 = (A + 1.0) - (A - 1.0) * c - beta;
    r.shape = 0;
}

void CAudioFilterRBJGen::fltgenAP2(CDCDAWBiquadRBJ& r)
{
    const double c = r.cosW0, s = r.sinW0, rad = r.q;
    const double r2 = rad * rad;
    r.b0 = r2;
    r.b1 = -2.0 * (c / rad) * r2;
    r.b2 = r2 * ((c / rad) * (c / rad) + (s / rad) * (s / rad));
    r.a0 = 1.0;
    r.a1 = -2.0 * c * rad;
    r.a2 = (c * rad) * (c * rad) + (s * rad) * (s * rad);
    r.shape = 0;
}

void CAudioFilterRBJGen::fltgenAP3(CDCDAWBiquadRBJ& r)
{
    r.b0 = -r.cosW0;
    r.b1 = 2.0;
    r.b2 = -r.cosW0;
    setDenominator(r);
    r.shape = 0;
}

} // namespace lumo
