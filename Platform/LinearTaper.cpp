/*
 * Maps a float range to 0..1 and back in double arithmetic, pinning out-of-range input to the
 * nearer end.
 */
#include "LinearTaper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumo {

LinearTaper::LinearTaper(float minimum, float maximum) : minimum(minimum), maximum(maximum)
{
    char text[64];
    std::snprintf(text, sizeof text, "linear %g to %g", static_cast<double>(minimum), static_cast<double>(maximum));
    name = text;
}

std::unique_ptr<ParameterTaper> LinearTaper::Clone() const
{
    return std::make_unique<LinearTaper>(minimum, maximum);
}

double LinearTaper::GetNormalizedValue(float realValue) const
{
    // Widened first: the difference of two large floats of opposite sign can overflow float.
    const double span = static_cast<double>(maximum) - static_cast<double>(minimum);
    if (span == 0.0 || std::isnan(realValue))
        return 0.0;
    // A maximum below the minimum works too: from 10 to 0, 4 gives -6 / -10 = 0.6.
    const double normalized = (static_cast<double>(realValue) - static_cast<double>(minimum)) / span;
    return std::clamp(normalized, 0.0, 1.0);
}

float LinearTaper::GetRealValue(double normalizedValue) const
{
    // NaN would pass through std::clamp unchanged, so it becomes 0, which yields the minimum.
    const double n = std::isnan(normalizedValue) ? 0.0 : std::clamp(normalizedValue, 0.0, 1.0);
    const double span = static_cast<double>(maximum) - static_cast<double>(minimum);
    return static_cast<float>(static_cast<double>(minimum) + n * span);
}

} // namespace lumo
