#pragma once
// The base of a plug-in's instance object: the host-facing calls with the behaviour an effect
// without state needs, a parameter manager, and the controller and transport it was given.
// Derived classes build their parameters in EffectInit and override the chunk calls to carry
// state. Without a controller (before Initialize, after Uninitialize) the parameters report to
// no sink.
#include "HostEffectParameters.h"
#include "PlugInParameterManager.h"

namespace lumo {

class PlugInEffectParameters : public HostEffectParameters {
public:
    PlugInEffectParameters() = default;
    PlugInEffectParameters(const PlugInEffectParameters&) = delete;
    PlugInEffectParameters& operator=(const PlugInEffectParameters&) = delete;

    // Keeps the controller (BadArgument for null) and connects the parameters to its sink.
    HostResult Initialize(HostController* controller) override;
    // Disconnects the parameters and forgets the controller.
    HostResult Uninitialize() override;
    HostResult EffectInit() override { return HostResults::Ok; }
    // Zeroes the block.
    HostResult ResetFieldData(int32_t field, void* data, uint32_t size) override;

    HostResult GetNumberOfParameters(int32_t* count) const override;
    const HostParameterInfo* GetParameterInfo(int32_t index) const override;
    HostResult UpdateParameterNormalizedValue(const char* identifier, double value, HostUpdateSource source) override;
    HostResult GetParameterNormalizedValue(const char* identifier, double* value) const override;
    HostResult GetParameterValueString(const char* identifier, double value, int32_t maxLength, char* text,
                                       int32_t capacity) const override;
    HostResult GetParameterValueFromString(const char* identifier, double* value, const char* text) const override;

    // No chunks.
    HostResult GetNumberOfChunks(int32_t* count) const override;
    HostResult GetChunkIDFromIndex(int32_t index, HostTypeId* chunkId) const override;
    HostResult GetChunkSize(HostTypeId chunkId, uint32_t* size) override;
    HostResult GetChunk(HostTypeId chunkId, HostChunk* chunk) override;
    HostResult SetChunk(HostTypeId chunkId, const HostChunk* chunk) override;
    HostResult CompareActiveChunk(const HostChunk* chunk, bool* isEqual) override;
    HostResult GetNumberOfChanges(int32_t* count) const override;

    HostController* Controller() const { return controller; }
    // Null without a controller or when the host has no transport.
    HostTransport* Transport() const { return controller != nullptr ? controller->GetTransport() : nullptr; }
    PlugInParameterManager& Parameters() { return parameterManager; }
    const PlugInParameterManager& Parameters() const { return parameterManager; }

private:
    HostController* controller = nullptr;
    PlugInParameterManager parameterManager;
};

} // namespace lumo
