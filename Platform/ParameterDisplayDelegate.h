#pragma once
// Turns a parameter's real values into display texts and back. A parameter without one shows
// its real value as a plain number.
#include <cstdint>
#include <memory>
#include <string>

namespace lumo {

class ParameterDisplayDelegate {
public:
    virtual ~ParameterDisplayDelegate() = default;
    virtual std::unique_ptr<ParameterDisplayDelegate> Clone() const = 0;
    virtual bool ValueToString(float value, std::string* text) const = 0;
    // The same text, cut to maxLength characters when it is longer.
    virtual bool ValueToString(float value, int32_t maxLength, std::string* text) const = 0;
    // False, value left alone, when the text stands for no value.
    virtual bool StringToValue(const std::string& text, float* value) const = 0;
};

} // namespace lumo
