/*
 * Answers a plug-in's queries with fixed values and writes what the plug-in reports into one
 * vector of text lines, which a test compares in order. The transport and the parameter sink are
 * the same object, so edits made through the sink land between the controller calls just as they
 * happened. Queries leave no line.
 */
#pragma once
// A recording host for the plug-in base tests: controller, transport and parameter sink in one,
// each call a line.
#include "HostController.h"

#include <string>
#include <vector>

namespace lumo::test {

class RecordingHost : public HostController, public HostTransport, public HostParameterSink {
public:
    HostResult GetInputStemFormat(HostStemFormat* format) const override
    {
        *format = StemFormatStereo;
        return HostResults::Ok;
    }
    HostResult GetOutputStemFormat(HostStemFormat* format) const override
    {
        *format = StemFormatStereo;
        return HostResults::Ok;
    }
    HostResult GetSampleRate(float* rate) const override
    {
        *rate = 48000.0f;
        return HostResults::Ok;
    }
    HostResult SetSignalLatency(int32_t samples) override
    {
        calls.push_back("latency " + std::to_string(samples));
        return HostResults::Ok;
    }
    HostResult SendNotification(HostTypeId type, const void*, uint32_t size) override
    {
        // The payload pointer is ignored and just type and size are kept: type 5 with 8 bytes
        // gives "notify 5 8".
        calls.push_back("notify " + std::to_string(type) + " " + std::to_string(size));
        return HostResults::Ok;
    }
    HostTransport* GetTransport() override { return this; }
    HostParameterSink* GetParameterSink() override { return this; }
    HostResult GetCurrentTempo(double* tempo) const override
    {
        *tempo = 120.0;
        return HostResults::Ok;
    }
    void ParameterValueSet(const char* identifier, double value) override
    {
        // std::to_string prints six decimals, so 0.5 for "gain" reads "set gain 0.500000" and
        // finer differences vanish.
        calls.push_back(std::string("set ") + identifier + " " + std::to_string(value));
    }
    void ParameterTouched(const char* identifier) override { calls.push_back(std::string("touch ") + identifier); }
    void ParameterReleased(const char* identifier) override { calls.push_back(std::string("release ") + identifier); }

    std::vector<std::string> calls;
};

} // namespace lumo::test
