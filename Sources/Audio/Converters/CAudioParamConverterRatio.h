#pragma once
// A compression-style ratio ("audio:cvt-ratio"): the real value is the reciprocal of the ratio
// x:1, so '4:1' is 0.25 and '1:2' is 2. Automation follows the arctangent, which spreads both
// sides of 1:1 evenly over a control.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterRatio : public CAudioParamConverter {
public:
    static constexpr int MinDecimals = 1;
    static constexpr int MaxDecimals = 10;

    static CObject* create();

    // Reads "decimals" (0 when absent); outside 1 ... 10 fails.
    long init() override;

    // "a:b" (or a lone "a", as "a:1") to b / a; false for any other number of pieces (empty ones
    // skipped), an unread piece or a = 0. A result within 0.001 of 1 becomes 0.999 (1.001 above
    // 1), so a ratio is never exactly 1:1.
    bool convertRatio(const CString& text, double& result) const;

    // The ratio, clamped; unread: failure and lo unclamped.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // The ratio; unread: 0.5.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // 'x:1' above 1:1, '1:x' from it down ('4.00:1', '1:2.00'); one decimal fewer from 10.
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
    // tan(atan(lo) + (atan(hi) - atan(lo)) x automation); lo for a zero-width range.
    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    // (atan(value) - atan(lo)) / (atan(hi) - atan(lo)); 0 for a zero-width range.
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;

    int getDecimals() const { return decimals; }

private:
    int decimals = 0;
};

} // namespace lumo
