#pragma once
// Bandwidth in octaves ("audio:cvt-bw"): a squared mapping, so that the narrow bandwidths get
// most of a control's travel; texts with two decimals (three for export).
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterBW : public CAudioParamConverter {
public:
    static CObject* create();

    // The number, clamped; unread: lo.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // The number; unread: 0.001.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
    // lo + (hi - lo) x automation^2.
    double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const override;
    // sqrt(|(value - lo) / (hi - lo)|); 0 for a zero-width range.
    double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const override;
};

} // namespace lumo
