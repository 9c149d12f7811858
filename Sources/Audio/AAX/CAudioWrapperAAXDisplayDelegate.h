#pragma once
// The display text of one host parameter for the host, and the value of a text the host parses,
// both through the host parameter's engine parameter and its converter.
#include "ParameterDisplayDelegate.h"

namespace lumo {

class CAudioExtParam;

class CAudioWrapperAAXDisplayDelegate : public ParameterDisplayDelegate {
public:
    explicit CAudioWrapperAAXDisplayDelegate(CAudioExtParam* param) : param(param) { }

    std::unique_ptr<ParameterDisplayDelegate> Clone() const override;
    bool ValueToString(float value, std::string* text) const override;
    // The same text, cut to maxLength characters when it is longer.
    bool ValueToString(float value, int32_t maxLength, std::string* text) const override;
    // Always true: a text that does not read stands for the element's default.
    bool StringToValue(const std::string& text, float* value) const override;

private:
    CAudioExtParam* param;
};

} // namespace lumo
