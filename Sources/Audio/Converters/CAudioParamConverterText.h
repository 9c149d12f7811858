#pragma once
// The text of a string parameter ("audio:cvt-text"): the value is an item key and shows as the
// item's string. Strings change as data items, never typed through a converter, so nothing is
// read; automation is the base's linear mapping.
#include "CAudioParamConverter.h"

namespace lumo {

class CAudioParamConverterText : public CAudioParamConverter {
public:
    static CObject* create();

    // 0 and success; the text is not read.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // The string item of key round(value) in data; empty when there is none. Any format.
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;
};

} // namespace lumo
