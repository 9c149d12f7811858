#include "CAudioWrapperAAXDisplayDelegate.h"

#include "CAudioExtParam.h"

namespace lumo {

std::unique_ptr<ParameterDisplayDelegate> CAudioWrapperAAXDisplayDelegate::Clone() const
{
    return std::make_unique<CAudioWrapperAAXDisplayDelegate>(param);
}

bool CAudioWrapperAAXDisplayDelegate::ValueToString(float value, std::string* text) const
{
    if (text == nullptr)
        return false;
    const CString readout = param->getParameterReadoutVal(value).convertToASCII();
    text->assign(readout.getASCIIPtr(), static_cast<size_t>(readout.getLength()));
    return true;
}

bool CAudioWrapperAAXDisplayDelegate::ValueToString(float value, int32_t maxLength, std::string* text) const
{
    if (!ValueToString(value, text))
        return false;
    if (maxLength >= 0 && text->size() > static_cast<size_t>(maxLength))
        text->resize(static_cast<size_t>(maxLength));
    return true;
}

bool CAudioWrapperAAXDisplayDelegate::StringToValue(const std::string& text, float* value) const
{
    if (value == nullptr)
        return false;
    // A text the converter cannot read is refused, so that a host does not take the default's
    // value for what was asked.
    bool parsed = false;
    *value = static_cast<float>(param->getAutomationValueFromString(CString(text.c_str()), &parsed));
    return parsed;
}

} // namespace lumo
