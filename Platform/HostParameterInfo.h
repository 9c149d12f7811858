#pragma once
// What the host may read of one of an instance's parameters. Texts stay valid while the
// parameter exists.
#include <cstdint>

namespace lumo {

class HostParameterInfo {
public:
    virtual const char* Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual int32_t GetNumberOfSteps() const = 0;
    virtual int32_t GetType() const = 0;
    // How normalised values map to the parameter's own, for people ("linear 0 to 1", "binary").
    virtual const char* TaperName() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual bool Automatable() const = 0;

protected:
    ~HostParameterInfo() = default;
};

} // namespace lumo
