#pragma once
// Where a plug-in's parameters report what the plug-in itself did to them: a new value and the
// start and end of a gesture. The host may call it from any thread the plug-in calls from.
#include <cstdint>

namespace lumo {

class HostParameterSink {
public:
    virtual void ParameterValueSet(const char* identifier, double normalizedValue) = 0;
    virtual void ParameterTouched(const char* identifier) = 0;
    virtual void ParameterReleased(const char* identifier) = 0;

protected:
    ~HostParameterSink() = default;
};

} // namespace lumo
