/*
 * Answers the host's parameter calls by looking the parameter up in the parameter manager, by
 * identifier or index, and turning the outcome into a HostResult. Initialize passes the
 * controller's sink through the manager to the parameters, so the plug-in's own changes reach the
 * host until Uninitialize takes the sink away. Values live in the parameters themselves, so the
 * host can read and set them with or without a controller. The chunk calls describe an effect that
 * has no state to save.
 */
#include "PlugInEffectParameters.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lumo {

HostResult PlugInEffectParameters::Initialize(HostController* hostController)
{
    if (hostController == nullptr)
        return HostResults::BadArgument;
    controller = hostController;
    // The manager gives the sink to the parameters it holds and keeps it for later ones, so
    // parameters may be added before or after this call.
    parameterManager.SetSink(controller->GetParameterSink());
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::Uninitialize()
{
    // The parameters hold the sink as a raw pointer. Left in place, it would still be called by a
    // later Touch or SetNormalizedValue. The parameters and their values stay.
    parameterManager.SetSink(nullptr);
    controller = nullptr;
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::ResetFieldData(int32_t, void* data, uint32_t size)
{
    // Null is accepted only with size 0, where nothing is written.
    if (data == nullptr && size > 0)
        return HostResults::BadArgument;
    if (size > 0)
        std::memset(data, 0, size);
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::GetNumberOfParameters(int32_t* count) const
{
    if (count == nullptr)
        return HostResults::BadArgument;
    *count = parameterManager.NumParameters();
    return HostResults::Ok;
}

const HostParameterInfo* PlugInEffectParameters::GetParameterInfo(int32_t index) const
{
    return parameterManager.GetParameter(index);
}

HostResult PlugInEffectParameters::UpdateParameterNormalizedValue(const char* identifier, double value,
                                                                  HostUpdateSource)
{
    // The host's change goes through UpdateNormalizedValue, which does not call the sink;
    // SetNormalizedValue would report the host's own value back to it.
    PlugInParameter* parameter = parameterManager.GetParameterByID(identifier);
    if (parameter == nullptr)
        return HostResults::UnknownParameter;
    // A value that is no number leaves the parameter as it was; that is no failure of the call.
    parameter->UpdateNormalizedValue(value);
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::GetParameterNormalizedValue(const char* identifier, double* value) const
{
    const PlugInParameter* parameter = parameterManager.GetParameterByID(identifier);
    if (parameter == nullptr)
        return HostResults::UnknownParameter;
    if (value == nullptr)
        return HostResults::BadArgument;
    *value = parameter->GetNormalizedValue();
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::GetParameterValueString(const char* identifier, double value, int32_t maxLength,
                                                           char* text, int32_t capacity) const
{
    const PlugInParameter* parameter = parameterManager.GetParameterByID(identifier);
    if (parameter == nullptr)
        return HostResults::UnknownParameter;
    // A capacity of at least 1 leaves room for the terminator and keeps the subtraction below from
    // wrapping round to a huge size.
    if (text == nullptr || capacity <= 0)
        return HostResults::BadArgument;
    std::string shown;
    if (!parameter->GetValueString(value, maxLength, &shown))
        return HostResults::Refused;
    // Text longer than the buffer is cut, not refused: with capacity 4, "0.125" arrives as "0.1"
    // and the terminator, and the result is Ok.
    const size_t count = std::min(shown.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(text, shown.data(), count);
    text[count] = '\0';
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::GetParameterValueFromString(const char* identifier, double* value,
                                                               const char* text) const
{
    const PlugInParameter* parameter = parameterManager.GetParameterByID(identifier);
    if (parameter == nullptr)
        return HostResults::UnknownParameter;
    // The text becomes a std::string in the call below, which must not be built from null. Refused
    // text leaves *value unwritten.
    if (value == nullptr || text == nullptr)
        return HostResults::BadArgument;
    return parameter->GetValueFromString(text, value) ? HostResults::Ok : HostResults::Refused;
}

HostResult PlugInEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    if (count == nullptr)
        return HostResults::BadArgument;
    *count = 0;
    return HostResults::Ok;
}

HostResult PlugInEffectParameters::GetChunkIDFromIndex(int32_t, HostTypeId* chunkId) const
{
    // With a chunk count of 0 no index is valid, but the output still gets a defined value.
    if (chunkId != nullptr)
        *chunkId = 0;
    return HostResults::BadChunkIndex;
}

HostResult PlugInEffectParameters::GetChunkSize(HostTypeId, uint32_t* size)
{
    if (size != nullptr)
        *size = 0;
    return HostResults::BadChunkId;
}

HostResult PlugInEffectParameters::GetChunk(HostTypeId, HostChunk*)
{
    return HostResults::BadChunkId;
}

HostResult PlugInEffectParameters::SetChunk(HostTypeId, const HostChunk*)
{
    return HostResults::BadChunkId;
}

HostResult PlugInEffectParameters::CompareActiveChunk(const HostChunk*, bool* isEqual)
{
    if (isEqual != nullptr)
        *isEqual = false;
    return HostResults::BadChunkId;
}

HostResult PlugInEffectParameters::GetNumberOfChanges(int32_t* count) const
{
    if (count == nullptr)
        return HostResults::BadArgument;
    *count = 0;
    return HostResults::Ok;
}

} // namespace lumo
