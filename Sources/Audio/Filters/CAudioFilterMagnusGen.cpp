#include "CAudioFilterMagnusGen.h"

#include "CDCDAWBiquadMagnus.h"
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
    const double fL = std::pow(0.5, 0.5 * bw) * fn;
    const double Gp = std::fabs(g - 1.0) < 0.001 ? 0.999 : g;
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
    const double num[3] = {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0};
    const double den[2] = {r.a1 / r.a0, r.a2 / r.a0};
    appendSection(stack, context, kernels(), num, 3, den, 2);
}

} // namespace lumo
