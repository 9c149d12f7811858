/*
 * Bends a drag's value by a two-part power curve and turns a delta into the change between the
 * bent ends.
 */
#include "CDragModifier.h"

#include "CConsole.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CDragModifier")

namespace lumo {

CObject* CDragModifier::create()
{
    return new CDragModifier;
}

long CDragModifier::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    scalePower1 = getDoubleAttribute(CString("scale-power1"));
    scalePower2 = getDoubleAttribute(CString("scale-power2"));
    scaleThreshold = getDoubleAttribute(CString("scale-threshold"));
    return 0;
}

double CDragModifier::modifyValue(double x) const
{
    const double t = scaleThreshold;
    if (!(t > 0.0) || scalePower1 == 0.0 || scalePower2 == 0.0)
        return x;
    x = std::clamp(x, 0.0, 1.0);
    // With threshold 0.5 and both powers 2, 0.125 becomes 0.25 and 0.625 becomes 0.75; both parts
    // give 0.5 at the threshold, so the curve has no jump.
    if (x <= t)
        return t * std::pow(x / t, 1.0 / scalePower1);
    // x is at most 1, so a threshold of 1 takes the branch above and 1 - t is not 0 here.
    return t + (1.0 - t) * std::pow((x - t) / (1.0 - t), 1.0 / scalePower2);
}

double CDragModifier::modifyDelta(double value, double delta) const
{
    const double m1 = modifyValue(value);
    const double m2 = modifyValue(value + delta);
    CConsole::log(getFullName(), "Value %1.4f Delta %1.4f NewValue1 %1.4f NewValue2 %1.4f FinalValue %1.4f", value,
                  delta, m1, m2, value + (m2 - m1));
    return m2 - m1;
}

} // namespace lumo
