/*
 * Holds a parameter's value as a normalised atomic double and converts it to and from real values
 * through the taper, and to and from text through the display delegate or plain number formatting.
 * Both setters pass the value through clampValue before storing it; the plug-in's setter then also
 * tells the sink, as Touch and Release do for gestures.
 */
#include "PlugInParameter.h"

#include "LinearTaper.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lumo {

static_assert(std::atomic<double>::is_always_lock_free, "the audio thread reads parameter values without locks");

PlugInParameter::PlugInParameter(std::string identifier, std::string name, float defaultValue,
                                 std::unique_ptr<ParameterTaper> taper, std::unique_ptr<ParameterDisplayDelegate> display,
                                 bool automatable)
    : identifier(std::move(identifier)), name(std::move(name)),
      taper(taper != nullptr ? std::move(taper) : std::make_unique<LinearTaper>(0.0f, 1.0f)),
      display(std::move(display)), automatable(automatable)
{
    // The constructor argument of the same name has been moved from by now, so the member must be
    // named through this.
    normalizedDefault = this->taper->GetNormalizedValue(defaultValue);
    normalized.store(normalizedDefault, std::memory_order_relaxed);
}

bool PlugInParameter::clampValue(double& value)
{
    // Checked before the clamp, since std::clamp would let NaN through. Infinities are refused
    // too, while 1.5 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(value))
        return false;
    value = std::clamp(value, 0.0, 1.0);
    return true;
}

void PlugInParameter::SetNormalizedValue(double value)
{
    if (!clampValue(value))
        return;
    normalized.store(value, std::memory_order_relaxed);
    // Stored first, so a sink that reads the parameter back sees the new value. The pointer is
    // loaded once, so the one tested is the one called. An unchanged value is reported as well.
    if (HostParameterSink* target = sink.load(std::memory_order_acquire))
        target->ParameterValueSet(identifier.c_str(), value);
}

void PlugInParameter::Touch()
{
    if (HostParameterSink* target = sink.load(std::memory_order_acquire))
        target->ParameterTouched(identifier.c_str());
}

void PlugInParameter::Release()
{
    if (HostParameterSink* target = sink.load(std::memory_order_acquire))
        target->ParameterReleased(identifier.c_str());
}

bool PlugInParameter::UpdateNormalizedValue(double value)
{
    if (!clampValue(value))
        return false;
    normalized.store(value, std::memory_order_relaxed);
    return true;
}

bool PlugInParameter::GetValueString(double normalizedValue, int32_t maxLength, std::string* text) const
{
    if (text == nullptr)
        return false;
    const float real = taper->GetRealValue(normalizedValue);
    if (display != nullptr)
        return maxLength > 0 ? display->ValueToString(real, maxLength, text) : display->ValueToString(real, text);
    char number[32];
    // Six significant digits at most: 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    std::snprintf(number, sizeof number, "%g", static_cast<double>(real));
    *text = number;
    if (maxLength > 0 && text->size() > static_cast<size_t>(maxLength))
        text->resize(static_cast<size_t>(maxLength));
    return true;
}

bool PlugInParameter::GetValueFromString(const std::string& text, double* normalizedValue) const
{
    if (normalizedValue == nullptr)
        return false;
    float real = 0.0f;
    if (display != nullptr) {
        if (!display->StringToValue(text, &real))
            return false;
    } else {
        // The whole text must be the number.
        const char* begin = text.c_str();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would refuse a good number.
        errno = 0;
        const double parsed = std::strtod(begin, &end);
        // Refuses empty text, trailing characters as in "3 dB", numbers out of double's range, and
        // the words "inf" and "nan" that strtod accepts.
        if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(parsed))
            return false;
        real = static_cast<float>(parsed);
    }
    *normalizedValue = taper->GetNormalizedValue(real);
    return true;
}

} // namespace lumo
