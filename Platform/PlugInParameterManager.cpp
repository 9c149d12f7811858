/*
 * Owns the parameters in a vector whose order is the host's index, and finds them by position or
 * by a linear search on the identifier. The sink is kept here as well as in each parameter, so
 * that later additions get it too.
 */
#include "PlugInParameterManager.h"

#include <cstring>

namespace lumo {

HostResult PlugInParameterManager::AddParameter(std::unique_ptr<PlugInParameter> parameter)
{
    // The argument is owned by value, so a refused parameter is destroyed on return.
    if (parameter == nullptr || GetParameterByID(parameter->Identifier()) != nullptr)
        return HostResults::Refused;
    parameter->SetSink(sink);
    parameters.push_back(std::move(parameter));
    return HostResults::Ok;
}

PlugInParameter* PlugInParameterManager::GetParameter(int32_t index) const
{
    // Tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return parameters[static_cast<size_t>(index)].get();
}

PlugInParameter* PlugInParameterManager::GetParameterByID(const char* identifier) const
{
    if (identifier == nullptr)
        return nullptr;
    for (const auto& parameter : parameters)
        if (std::strcmp(parameter->Identifier(), identifier) == 0)
            return parameter.get();
    return nullptr;
}

void PlugInParameterManager::SetSink(HostParameterSink* parameterSink)
{
    sink = parameterSink;
    for (const auto& parameter : parameters)
        parameter->SetSink(parameterSink);
}

} // namespace lumo
