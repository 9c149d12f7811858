#pragma once
// The host as one instance sees it: the formats and rate it runs at, the latency it reports,
// notifications for its editor, the transport and the sink its parameters report to. Given to
// the instance at Initialize; it outlives the instance.
#include "HostParameterSink.h"
#include "HostTransport.h"
#include "HostTypes.h"

#include <cstdint>

namespace lumo {

class HostController {
public:
    virtual HostResult GetInputStemFormat(HostStemFormat* format) const = 0;
    virtual HostResult GetOutputStemFormat(HostStemFormat* format) const = 0;
    virtual HostResult GetSampleRate(float* sampleRate) const = 0;
    // Samples of delay the instance adds; may be called from the audio thread.
    virtual HostResult SetSignalLatency(int32_t samples) = 0;
    // Hands a notification to the instance's editor, when one is open; size bytes of data. Main
    // thread only, as the editor is.
    virtual HostResult SendNotification(HostTypeId type, const void* data, uint32_t size) = 0;
    virtual HostTransport* GetTransport() = 0;
    virtual HostParameterSink* GetParameterSink() = 0;

protected:
    ~HostController() = default;
};

} // namespace lumo
