#pragma once
// The power curves that bend a converter's travel, and the reading of their attribute: pure
// functions shared by the plain-number and percentage converters.
#include "CObject.h"
#include "DoubleEpsilon.h"

#include <cmath>

namespace lumo {

// x^e with the sign of x: the curve continued through 0 as an odd function.
inline double signedPower(double x, double e)
{
    return x < 0.0 ? -std::pow(-x, e) : std::pow(x, e);
}

// A power of 1 keeps the straight mapping, and its arithmetic.
inline bool isUnitPower(double power)
{
    return std::fabs(power - 1.0) <= DoubleEpsilon;
}

// The power in the named attribute: 1 when it is absent or unreadable. False when it is at or
// below 0 or not finite (power then holds what was read).
inline bool readCurvePower(const CObject& object, const char* name, double& power)
{
    power = 1.0;
    CAttribute* attr = object.findAttribute(CString(name));
    if (attr == nullptr || attr->isUndef())
        return true;
    power = attr->getType() == CAttribute::Double ? attr->getDouble(1.0)
                                                  : object.getStringAttribute(CString(name)).getDouble(1.0);
    // Written as a negation so that NaN fails too.
    return power > 0.0 && std::isfinite(power);
}

} // namespace lumo
