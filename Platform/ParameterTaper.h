#pragma once
// How a plug-in parameter maps its own (real) values to the normalised 0 .. 1 the host
// automates, and back. Both directions clamp to the taper's range.
#include <memory>

namespace lumo {

class ParameterTaper {
public:
    virtual ~ParameterTaper() = default;
    virtual std::unique_ptr<ParameterTaper> Clone() const = 0;
    virtual double GetNormalizedValue(float realValue) const = 0;
    virtual float GetRealValue(double normalizedValue) const = 0;
    // For people: "linear 0 to 1", "binary".
    virtual const char* Name() const = 0;
};

} // namespace lumo
