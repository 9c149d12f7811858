#pragma once
// The parameters of one plug-in instance, owned, in the order they were added (the host's
// parameter index), and the host sink they report to. Main thread only.
#include "HostParameterSink.h"
#include "HostTypes.h"
#include "PlugInParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumo {

class PlugInParameterManager {
public:
    PlugInParameterManager() = default;
    PlugInParameterManager(const PlugInParameterManager&) = delete;
    PlugInParameterManager& operator=(const PlugInParameterManager&) = delete;

    // Takes the parameter; Refused for null and for an identifier the manager holds already.
    HostResult AddParameter(std::unique_ptr<PlugInParameter> parameter);
    void RemoveAllParameters() { parameters.clear(); }

    int32_t NumParameters() const { return static_cast<int32_t>(parameters.size()); }
    // Null outside 0 .. NumParameters() - 1.
    PlugInParameter* GetParameter(int32_t index) const;
    // Null for an unknown or null identifier.
    PlugInParameter* GetParameterByID(const char* identifier) const;

    // The sink of every parameter, present and later.
    void SetSink(HostParameterSink* parameterSink);

private:
    std::vector<std::unique_ptr<PlugInParameter>> parameters;
    HostParameterSink* sink = nullptr;
};

} // namespace lumo
