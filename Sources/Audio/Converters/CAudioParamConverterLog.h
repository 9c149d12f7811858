#pragma once
// A logarithmic converter: automation positions map to real values on a logarithmic scale, with
// a power curve on the position ("scale-power", above 0, default 1) and an optional split
// ("scale-threshold", at most 1, default -1): above 0 it is the position of the real value 1,
// below which the range lo ... 1 is logarithmic with the power curve and above which 1 ... hi is
// logarithmic without it. Every value is computed as exp(ln(h / l) x y + ln(l)). The range must
// lie above 0 and, with a split, hold 1: a range that does not lie above 0 (or has no width)
// maps every position to lo and every value to 0. No tag of its own.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterLog : public CAudioParamConverter {
public:
    // Reads "scale-power" (unreadable: 1) and "scale-threshold" (unreadable: -1); a power at or
    // below 0 or a threshold above 1 fails.
    long init() override;

    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;

    double getScalePower() const { return scalePower; }
    double getScaleThreshold() const { return scaleThreshold; }

protected:
    double scalePower = 1.0;
    double scaleThreshold = -1.0;

private:
    // The attribute as a number, or def when it is absent or not a number.
    double readNumber(const char* name, double def) const;
    bool hasPowerStep() const;
};

} // namespace lumo
