#pragma once
// A percentage ("audio:cvt-percent"): the real value is the fraction (0.5 for 50 %); linear
// automation, texts and display in percent.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterPercent : public CAudioParamConverter {
public:
    static CObject* create();

    // (the number, or lo x 100 when unread) x 0.01, clamped: an unread text gives lo.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // (the number, or 0) x 0.01.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // Format 1: whole percent; others: one decimal ('50.0').
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
    // The real value x 100.
    double convertAutomationToDisplay(const CAudioParamInfo& info, int component, double automation) const override;
};

} // namespace lumo
