/*
 * Designs a one-pole low-pass or high-pass from a corner frequency. init settles the type,
 * generate works out the pole and numerator and appends the section, and liftDB repeats that
 * arithmetic for the scaled high-pass. The two must change together, or the lift reported no
 * longer fits the section made.
 */
#include "CAudioFilterLPHP1Gen.h"

#include "ChainLiftBound.h"
#include "DCDAWFilterKernels.h"
#include "ErrorCodes.h"
#include "MathConstants.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Filters/CAudioFilterLPHP1Gen")

namespace lumo {

namespace {

constexpr int32_t FirstOrderStateBytes = static_cast<int32_t>(sizeof(CDCDAWFirstOrderState));

const CAudioFilterGen::CKernelSet& firstOrderKernelsOf(int type)
{
    // The kinds must differ, as the workspace keeps one kernel set per kind and these differ in
    // their process kernel.
    static const int FltIds[3] = {9, 10, 16};
    static const CAudioFilterGen::CKernelSet Sets[3] = {
        {FltIds[0], &DCFunc_DCDAW_fltlphp1i, &DCFunc_DCDAW_fltlphp1u, &DCFunc_DCDAW_fltlp1, FirstOrderStateBytes},
        {FltIds[1], &DCFunc_DCDAW_fltlphp1i, &DCFunc_DCDAW_fltlphp1u, &DCFunc_DCDAW_flthp1, FirstOrderStateBytes},
        {FltIds[2], &DCFunc_DCDAW_fltlphp1i, &DCFunc_DCDAW_fltlphp1u, &DCFunc_DCDAW_flthp1g, FirstOrderStateBytes},
    };
    return Sets[type];
}

} // namespace

CObject* CAudioFilterLPHP1Gen::create()
{
    return new CAudioFilterLPHP1Gen;
}

long CAudioFilterLPHP1Gen::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!readType(TypeCount, type))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioFilterLPHP1Gen_init_InvalidType Invalid filter type '%1' specified.",
                          getStringAttribute("type"));
    return 0;
}

double CAudioFilterLPHP1Gen::liftDB(double sampleRate, const CParams& params) const
{
    double f;
    if (type != 2 || !readFrequency(params, sampleRate, f))
        return 0.0;
    // The section the design makes, at z = -1.
    const double w = f * TwoPi / sampleRate;
    const double d = 2.0 - std::cos(w);
    const double b = std::sqrt(d * d - 1.0) + 1.0 - d;
    const double k = b - 1.0;
    const double c = std::cos(w) * k, s = std::sin(w) * k;
    const double h = MinusThreeDB / std::sqrt(((1.0 - b + c) * (1.0 - b + c) + s * s) / ((c + 1.0) * (c + 1.0) + s * s));
    return boostDB(std::fabs(((1.0 - b) - k) * h / (1.0 - k)));
}

void CAudioFilterLPHP1Gen::generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                                    CDCDAWContext* context) const
{
    // A type that init refused is still stored, and would index outside the kernel table.
    if (type < 0 || type >= TypeCount)
        return;
    double f;
    if (!readFrequency(params, sampleRate, f))
        return;
    const double w = f * TwoPi / sampleRate;
    const double d = 2.0 - std::cos(w);
    // b is the positive root of b^2 + 2 (d - 1) b - 2 (d - 1) = 0, the half-power condition of b /
    // (1 - (1 - b) z^-1) at w. At a quarter of the rate d = 2, so b = 0.732 and k = -0.268, a pole
    // at 0.268.
    const double b = std::sqrt(d * d - 1.0) + 1.0 - d;
    const double k = b - 1.0;
    double num[2];
    if (type == 0) {
        num[0] = b;
        num[1] = 0.0;
    } else if (type == 1) {
        num[0] = 1.0 - b;
        num[1] = k;
    } else {
        const double c = std::cos(w) * k, s = std::sin(w) * k;
        // c and s are the parts of k e^(jw), so the square root is the magnitude of the unscaled
        // high-pass at w, and h brings it to the wanted level.
        const double h = MinusThreeDB / std::sqrt(((1.0 - b + c) * (1.0 - b + c) + s * s) / ((c + 1.0) * (c + 1.0) + s * s));
        num[0] = (1.0 - b) * h;
        num[1] = k * h;
    }
    const double den[1] = {k};
    appendSection(stack, context, firstOrderKernelsOf(type), num, 2, den, 1);
}

} // namespace lumo
