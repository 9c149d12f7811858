#pragma once
// A plain number ("audio:cvt-real") with a fixed count of decimals; linear automation.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterReal : public CAudioParamConverter {
public:
    static constexpr int MaxDecimals = 10;

    static CObject* create();

    // Reads "decimals" (0 when absent); outside 0 ... 10 fails.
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

    int getDecimals() const { return decimals; }

private:
    int decimals = 0;
};

} // namespace lumo
