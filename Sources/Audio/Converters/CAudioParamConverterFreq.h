#pragma once
// A frequency in hertz ("audio:cvt-freq"): logarithmic automation; texts with three significant
// digits and "k" from 1 kHz ('31.3', '125', '2.00k', '16.0k'); a typed final "k" or "K" multiplies
// by 1000.
#include "CAudioParamConverterLog.h"

namespace lumo {

class CAudioParamConverterFreq : public CAudioParamConverterLog {
public:
    static CObject* create();

    // The number (before a final "k"/"K", times 1000), clamped; unread: lo (times 1000 with the
    // "k").
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // The same reading, unclamped; unread: 0.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;

    // The text of a frequency, also for read-outs that have no description. Thresholds compare
    // rounded integers, so 99.96 shows '100' and 999.6 '1.00k'.
    static CString convertRealToStringS(double value, int format);

private:
    // The text as hertz with an optional final "k"; fallback (before the "k" factor) when unread.
    static double readFrequency(const CString& text, double fallback, bool* ok);
};

} // namespace lumo
