#pragma once
// A percentage ("audio:cvt-percent"): the real value is the fraction (0.5 for 50 %); texts and
// display in percent. Automation is linear unless "centre-power" (above 0, default 1) bends it
// about the middle of the range: a position a stands for mid + half s^(1 / power) with s = 2a - 1
// (the sign of s kept), so that a power above 1 gives the middle of the travel the widest steps,
// for a value symmetric about its middle whose effect grows slowly away from it. Positions below
// 0 or above 1 keep the curve's odd extension, as the linear mapping neither clamps.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterPercent : public CAudioParamConverter {
public:
    static CObject* create();

    // Reads "centre-power" (absent or unreadable: 1); at or below 0, or not a number, fails.
    long init() override;

    // (the number, or lo x 100 when unread) x 0.01, clamped: an unread text gives lo.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // (the number, or 0) x 0.01.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // Format 1: whole percent; others: one decimal ('50.0').
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;
    // The real value x 100.
    double convertAutomationToDisplay(const CAudioParamInfo& info, int component, double automation) const override;

    double getCentrePower() const { return centrePower; }

private:
    double centrePower = 1.0;
};

} // namespace lumo
