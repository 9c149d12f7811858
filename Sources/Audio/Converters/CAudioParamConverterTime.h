#pragma once
// A time ("audio:cvt-time"): the real value in base units (seconds), texts and display in
// display units, display = real / scale (0.001 for milliseconds). Automation is squared by
// default (short times get most of a control's travel), linear with "is-exact" or logarithmic
// with "is-log".
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterTime : public CAudioParamConverter {
public:
    static CObject* create();

    // Reads "is-log", "scale", "is-exact" and "is-precise"; a scale at or below 0 fails.
    long init() override;

    // (the number, or lo / scale when unread) x scale, clamped: an unread text gives lo.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // (the number, or 0) x scale.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // Display units with fewer decimals as the value grows; format 1 writes three digits at
    // most, from 100 in the thousandfold unit followed by "*" ('0.3*' for 250 ms).
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
    // is-log: lo x (hi / lo)^a (lo when that range is not above 0); is-exact: linear; else
    // lo + (hi - lo) x a^2.
    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    // The inverse of the above; 0 for a range that has no mapping.
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;
    // The real value / scale.
    double convertAutomationToDisplay(const CAudioParamInfo& info, int component, double automation) const override;

    bool getIsLog() const { return isLog; }
    double getScale() const { return scale; }
    bool getIsExact() const { return isExact; }
    int getIsPrecise() const { return isPrecise; }

private:
    bool isLog = false;
    double scale = 1.0;
    bool isExact = false;
    // 1 for one more decimal in every text but format 1's.
    int isPrecise = 0;
};

} // namespace lumo
