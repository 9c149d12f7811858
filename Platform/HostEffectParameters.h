#pragma once
// One instance of an effect as the host drives it: made by the registered factory, given its
// controller (Initialize), its private context data (ResetFieldData) and initialised
// (EffectInit); then its parameters are set and read and its state saved and restored, all on
// the host's main thread, while the process procedure runs it on the audio thread. The host
// ends it with Uninitialize and delete.
#include "HostChunk.h"
#include "HostController.h"
#include "HostParameterInfo.h"
#include "HostTypes.h"

#include <cstdint>

namespace lumo {

class HostEffectParameters {
public:
    virtual ~HostEffectParameters() = default;

    virtual HostResult Initialize(HostController* controller) = 0;
    virtual HostResult Uninitialize() = 0;
    virtual HostResult EffectInit() = 0;
    // Fills the block of a private-data field (size bytes) before the first process call.
    virtual HostResult ResetFieldData(int32_t field, void* data, uint32_t size) = 0;

    virtual HostResult GetNumberOfParameters(int32_t* count) const = 0;
    // Null outside 0 .. count - 1.
    virtual const HostParameterInfo* GetParameterInfo(int32_t index) const = 0;
    virtual HostResult UpdateParameterNormalizedValue(const char* identifier, double value,
                                                      HostUpdateSource source) = 0;
    virtual HostResult GetParameterNormalizedValue(const char* identifier, double* value) const = 0;
    // The display text of a normalised value, at most maxLength characters (0: no limit),
    // written with its terminating zero into capacity bytes.
    virtual HostResult GetParameterValueString(const char* identifier, double value, int32_t maxLength,
                                               char* text, int32_t capacity) const = 0;
    // The normalised value that a display text stands for.
    virtual HostResult GetParameterValueFromString(const char* identifier, double* value,
                                                   const char* text) const = 0;

    virtual HostResult GetNumberOfChunks(int32_t* count) const = 0;
    virtual HostResult GetChunkIDFromIndex(int32_t index, HostTypeId* chunkId) const = 0;
    virtual HostResult GetChunkSize(HostTypeId chunkId, uint32_t* size) = 0;
    virtual HostResult GetChunk(HostTypeId chunkId, HostChunk* chunk) = 0;
    virtual HostResult SetChunk(HostTypeId chunkId, const HostChunk* chunk) = 0;
    virtual HostResult CompareActiveChunk(const HostChunk* chunk, bool* isEqual) = 0;
    virtual HostResult GetNumberOfChanges(int32_t* count) const = 0;
};

} // namespace lumo
