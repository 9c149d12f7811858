#include "CAudioParamConverterLog.h"

#include "DoubleEpsilon.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Converters/CAudioParamConverterLog")

namespace lumo {

namespace {

// l x (h / l)^y in the one order of operations every caller relies on.
double logScale(double l, double h, double y)
{
    return std::exp(std::log(h / l) * y + std::log(l));
}

} // namespace

double CAudioParamConverterLog::readNumber(const char* name, double def) const
{
    CAttribute* attr = findAttribute(name);
    if (attr == nullptr || attr->isUndef())
        return def;
    // A number set as a double keeps every bit; its text has only four decimals.
    if (attr->getType() == CAttribute::Double)
        return attr->getDouble(def);
    return getStringAttribute(name).getDouble(def);
}

long CAudioParamConverterLog::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    scalePower = readNumber("scale-power", 1.0);
    // Written as a negation so that NaN fails too.
    if (!(scalePower > 0.0))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterLog_init_InvalidScalePower Invalid 'scale-power' attribute value %1 "
            "specified.",
            getStringAttribute("scale-power"));
    scaleThreshold = readNumber("scale-threshold", -1.0);
    if (!(scaleThreshold <= 1.0))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamConverterLog_init_InvalidScaleThreshold Invalid 'scale-threshold' attribute value "
            "%1 specified.",
            getStringAttribute("scale-threshold"));
    return 0;
}

bool CAudioParamConverterLog::hasPowerStep() const
{
    return std::fabs(scalePower - 1.0) > DoubleEpsilon;
}

double CAudioParamConverterLog::convertAutomationToReal(const CAudioParamInfo& info, int component,
                                                        double automation) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    if (!isLogRange(lo, hi))
        return lo;
    const double t = scaleThreshold;
    if (t > 0.0 && automation >= t) {
        // With the split at 1 the upper part has no width: its one position is the maximum.
        if (t >= 1.0)
            return hi;
        return logScale(1.0, hi, (automation - t) / (1.0 - t));
    }
    const double h = t > 0.0 ? 1.0 : hi;
    double y = t > 0.0 ? automation / t : automation;
    if (hasPowerStep())
        y = std::pow(y, 1.0 / scalePower);
    return logScale(lo, h, y);
}

double CAudioParamConverterLog::convertRealToAutomation(const CAudioParamInfo& info, int component,
                                                        double value) const
{
    double lo, hi;
    getRange(info, component, lo, hi);
    if (!isLogRange(lo, hi))
        return 0.0;
    const double v = toPositiveReal(value, lo, hi);
    const double t = scaleThreshold;
    if (t > 0.0 && v >= 1.0) {
        // A maximum of 1 leaves the upper part without width.
        const double span = std::log(hi);
        return span != 0.0 ? t + (1.0 - t) * std::log(v) / span : t;
    }
    const double h = t > 0.0 ? 1.0 : hi;
    const double span = std::log(h / lo);
    double y = span != 0.0 ? std::log(v / lo) / span : 0.0;
    if (hasPowerStep())
        y = std::pow(y, scalePower);
    return t > 0.0 ? t * y : y;
}

} // namespace lumo
