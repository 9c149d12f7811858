#include "CAudioFilterMagnusGen.h"

#include "BandRingBound.h"
#include "CDCDAWBiquadMagnus.h"
#include "ChainLiftBound.h"
#include "DCDAWFilterKernels.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Filters/CAudioFilterMagnusGen")

namespace lumo {

namespace {

const CAudioFilterGen::CKernelSet& kernels()
{
    static const CAudioFilterGen::CKernelSet Set = {11, &DCFunc_DCDAW_fltbiqi2, &DCFunc_DCDAW_fltbiqu2,
                                                    &DCFunc_DCDAW_fltbiqcommon2,
                                                    static_cast<int32_t>(sizeof(CDCDAWBiquadState))};
    return Set;
}

// ln 2 / 2, for the bandwidth in octaves.
constexpr double HalfLn2 = 0.34657359027997264;

} // namespace

CObject* CAudioFilterMagnusGen::create()
{
    return new CAudioFilterMagnusGen;
}

long CAudioFilterMagnusGen::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!readType(TypeCount, type))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioFilterMagnusGen_init_InvalidType Invalid filter type '%1' specified.",
                          getStringAttribute("type"));
    return 0;
}

void CAudioFilterMagnusGen::generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                                     CDCDAWContext* context) const
{
    if (type < 0 || type >= TypeCount)
        return;
    double f, g, bw;
    if (!readValues(params, sampleRate, f, g, bw))
        return;
    const double fn = f / sampleRate;
    const double Gp = std::fabs(g - 1.0) < 0.001 ? 0.999 : g;
    const CDCDAWBiquadMagnus r = boundedDesign(fn, g, Gp, bw, sampleRate, params.ringShare);
    const double num[3] = {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0};
    const double den[2] = {r.a1 / r.a0, r.a2 / r.a0};
    appendSection(stack, context, kernels(), num, 3, den, 2);
}

double CAudioFilterMagnusGen::liftDB(double sampleRate, const CParams& params) const
{
    double f, g, bw;
    if (type < 0 || type > 3 || !readValues(params, sampleRate, f, g, bw))
        return 0.0;
    return boostDB(g);
}

CDCDAWBiquadMagnus CAudioFilterMagnusGen::design(double fn, double g, double Gp, double bw) const
{
    const double fL = std::pow(0.5, 0.5 * bw) * fn;
    CDCDAWBiquadMagnus r{};
    switch (type) {
    case 0:
        r.cookPeakingMagnusA(1.0, fL, std::sqrt(Gp), fn, Gp);
        break;
    case 1:
        r.cookPeakingMagnusB(1.0, fL, std::sqrt(Gp), fn, Gp);
        break;
    case 2:
        r.cookPeakingOrfanidis(1.0, Gp, std::sqrt(Gp), fn, (std::pow(2.0, 0.5 * bw) - std::pow(0.5, 0.5 * bw)) * fn);
        break;
    case 3:
        r.cookPeakingMagnusA(0.0, fL, std::sqrt(0.5), fn, 1.0);
        r.b0 *= g;
        r.b1 *= g;
        r.b2 *= g;
        break;
    case 4:
        r.cookPeakingMagnusB(0.0, fL, std::sqrt(0.5), fn, 1.0);
        break;
    default: {
        const double F = std::min(0.5, fn);
        r.cookPeakingOrfanidis(0.0, 1.0, std::sqrt(0.5), F,
                               std::min(0.5, std::pow(2.0, 0.5 * bw) * F) - std::pow(0.5, 0.5 * bw) * F);
        break;
    }
    }
    return r;
}

CDCDAWBiquadMagnus CAudioFilterMagnusGen::boundedDesign(double fn, double g, double Gp, double bw,
                                                         double sampleRate, double ringShare) const
{
    // A peaking band is measured boosted by as many dB as it boosts or cuts, poles and zeros: they
    // are the roots of the band and of the band that undoes it, which so are widened alike.
    const bool peaking = type <= 2;
    const double boost = peaking && Gp < 1.0 ? 1.0 / Gp : Gp;
    const double least = leastRootDecay(sampleRate * ringShare);
    double width = bw;
    CDCDAWBiquadMagnus m{};
    for (int step = 0;; ++step) {
        m = design(fn, g, boost, width);
        if (step == MaxWidthSteps)
            break;
        bool isPair = false, zerosPair = false;
        double decay = ringingRootDecay(m.a0, m.a1, m.a2, isPair);
        const double zeros = peaking ? ringingRootDecay(m.b0, m.b1, m.b2, zerosPair) : HUGE_VAL;
        if (zeros < decay) {
            decay = zeros;
            isPair = zerosPair;
        }
        // Only a complex pair rings long here: the designs keep their centre below half the rate,
        // and no negative real root of theirs rings for 10 ms. A design with no decay (unstable,
        // or not a number) is left to the section's checks.
        if (!isPair || !(decay > 0.0) || decay >= least)
            break;
        // Where the bound binds, the pair's decay grows as sinh(bw ln 2 / 2) to a few parts in a
        // million: each step aims a hair past the bound and lands on it.
        width = std::asinh(std::sinh(HalfLn2 * width) * (least / decay) * StepAim) / HalfLn2;
    }
    // A wide peaking band's lower edge far below the audio band lags; its roots there lie about
    // as far below 1 as the edge lies above 0 Hz, so each step raises the edge by what the root's
    // decay lacks and lands close to the bound. The band-pass designs lift nothing to lag on.
    const double leastLag = 1.0 / (MaxBandLagSeconds * sampleRate);
    for (int step = 0; peaking && step < MaxWidthSteps; ++step) {
        const double decay =
            std::fmin(laggingRootDecay(m.a0, m.a1, m.a2), laggingRootDecay(m.b0, m.b1, m.b2));
        if (!(decay > 0.0) || decay >= leastLag)
            break;
        width = std::fmax(0.0, width - 2.0 * std::log2(leastLag / decay * StepAim));
        m = design(fn, g, boost, width);
    }
    return boost == Gp ? m : design(fn, g, Gp, width);
}

} // namespace lumo
