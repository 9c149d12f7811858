#pragma once
// A plain number ("audio:cvt-real") with a fixed count of decimals. Automation is linear unless
// "scale-power" (above 0, default 1) bends it: a position a stands for lo + (hi - lo) a^(1 / power),
// so that a power of 2 gives the first part of the travel the widest steps, for a value whose
// effect grows slowly from lo. Positions below 0 or above 1 keep the curve's odd extension, as
// the linear mapping neither clamps.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterReal : public CAudioParamConverter {
public:
    static constexpr int MaxDecimals = 10;

    static CObject* create();

    // Reads "decimals" (0 when absent); outside 0 ... 10 fails. Reads "scale-power" (absent or
    // unreadable: 1); at or below 0, or not a number, fails.
    long init() override;

    // The number, clamped; unread: lo.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // The number; unread: 0.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // Format 1: one decimal below 10 in magnitude, none from there; others: the decimals.
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;

    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;

    int getDecimals() const { return decimals; }
    double getScalePower() const { return scalePower; }

private:
    int decimals = 0;
    double scalePower = 1.0;
};

} // namespace lumo
