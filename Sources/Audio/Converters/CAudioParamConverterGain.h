#pragma once
// A gain ("audio:cvt-gain"): the real value is the linear gain, texts and display are decibels
// (K x ln(v), K = 20 / ln 10); logarithmic automation on the linear gain.
#include "CAudioParamConverterLog.h"

namespace lumo {

class CAudioParamConverterGain : public CAudioParamConverterLog {
public:
    // 20 / ln 10, decibels per neper of amplitude.
    static constexpr double K = 8.685889638065037;
    static constexpr int MaxDecimals = 10;

    static CObject* create();

    // The logarithmic base's, then "decimals" (0 when absent); outside 0 ... 10 fails.
    long init() override;

    // Decibels, clamped as a linear gain; an unread text reports failure and gives lo unclamped.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // exp(dB / K); unread: 1 (0 dB).
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // Decibels without unit: format 3 two decimals, format 1 one decimal below 10 dB in magnitude
    // and none from there, others the decimals.
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
    // Decibels of the real value.
    double convertAutomationToDisplay(const CAudioParamInfo& info, int component, double automation) const override;

    int getDecimals() const { return decimals; }

private:
    int decimals = 0;
};

} // namespace lumo
