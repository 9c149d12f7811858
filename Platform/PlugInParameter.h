#pragma once
// One host-automatable parameter of a plug-in instance: identifier, name, a taper between its
// real values and the host's normalised 0 .. 1, a display delegate and the current normalised
// value. The host sets the value through the instance (UpdateNormalizedValue); the plug-in sets
// it with SetNormalizedValue and marks gestures with Touch and Release, which reach the host's
// parameter sink once the parameter manager has one.
//
// Non-finite values are ignored and the others clamped to 0 .. 1. The value may be read on the
// audio thread while the main thread sets it; everything else is main-thread only.
#include "HostParameterInfo.h"
#include "HostParameterSink.h"
#include "ParameterDisplayDelegate.h"
#include "ParameterTaper.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace lumo {

class PlugInParameter : public HostParameterInfo {
public:
    // A null taper is linear from 0 to 1.
    PlugInParameter(std::string identifier, std::string name, float defaultValue, std::unique_ptr<ParameterTaper> taper,
                    std::unique_ptr<ParameterDisplayDelegate> display, bool automatable);
    virtual ~PlugInParameter() = default;
    PlugInParameter(const PlugInParameter&) = delete;
    PlugInParameter& operator=(const PlugInParameter&) = delete;

    const char* Identifier() const override { return identifier.c_str(); }
    const char* Name() const override { return name.c_str(); }
    int32_t GetNumberOfSteps() const override { return steps; }
    int32_t GetType() const override { return type; }
    const char* TaperName() const override { return taper->Name(); }
    double GetNormalizedDefaultValue() const override { return normalizedDefault; }
    double GetNormalizedValue() const override { return normalized.load(std::memory_order_relaxed); }
    bool Automatable() const override { return automatable; }

    void SetNumberOfSteps(int32_t count) { steps = count; }
    void SetType(int32_t parameterType) { type = parameterType; }

    // The plug-in's own change: stored, then reported to the sink.
    void SetNormalizedValue(double value);
    void Touch();
    void Release();
    // The host's change: stored only. False when the value was ignored.
    bool UpdateNormalizedValue(double value);

    // The current value through the taper.
    float GetValue() const { return taper->GetRealValue(GetNormalizedValue()); }
    // The display text of a normalised value; maxLength 0 or less means no limit.
    bool GetValueString(double normalizedValue, int32_t maxLength, std::string* text) const;
    // The normalised value a display text stands for; false when it stands for none.
    bool GetValueFromString(const std::string& text, double* normalizedValue) const;

    const ParameterTaper& Taper() const { return *taper; }
    const ParameterDisplayDelegate* DisplayDelegate() const { return display.get(); }

    // Set by the parameter manager.
    void SetSink(HostParameterSink* parameterSink) { sink.store(parameterSink, std::memory_order_release); }

private:
    static bool clampValue(double& value);

    std::string identifier;
    std::string name;
    std::unique_ptr<ParameterTaper> taper;
    std::unique_ptr<ParameterDisplayDelegate> display;
    bool automatable;
    int32_t steps = 128;
    int32_t type = 1;
    double normalizedDefault;
    std::atomic<double> normalized;
    std::atomic<HostParameterSink*> sink{nullptr};
};

} // namespace lumo
