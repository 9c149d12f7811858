#pragma once
// The host's side of one plug-in instance: made from a recorded effect and one of its
// components, it creates the instance through the registered factory, gives it this object as
// its controller, lets it fill its private context data and initialises it; then it runs the
// component's process procedure on the caller's buffers, sets parameters, carries the state
// chunk and opens and closes the editor. Every call the instance makes on the host is logged.
//
// process() may run on an audio thread while the main thread sets parameters; everything else
// is main-thread only.
#include "CallLog.h"
#include "HostController.h"
#include "HostEffectGUI.h"
#include "HostEffectParameters.h"
#include "RecordedDescription.h"
#include "RecordingViewContainer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost {

class HostedInstance final : public lumo::HostController, public lumo::HostTransport, public lumo::HostParameterSink {
public:
    HostedInstance(CallLog& log, const RecordedEffect& effect, const RecordedComponent& component, float sampleRate);
    ~HostedInstance();
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;

    // Creates and initialises the instance; false with error() set on failure.
    bool create();
    const std::string& error() const { return lastError; }
    lumo::HostEffectParameters* parameters() const { return effect.get(); }

    // One call of the process procedure over frames samples per channel (the instance may
    // write into the inputs); false, running
    // nothing, before create() or for a frame count outside 1 .. MaxFrames.
    bool process(float* const* inputs, float* const* outputs, int frames);
    static constexpr int MaxFrames = 1 << 20;

    // The tempo the host answers, whatever it is (a host may answer anything); until the first
    // call, and after clearTempo(), the host has none and refuses the question.
    void setTempo(double bpm)
    {
        tempo.store(bpm, std::memory_order_relaxed);
        hasTempo.store(true, std::memory_order_release);
    }
    void clearTempo() { hasTempo.store(false, std::memory_order_release); }
    // The input channel the host names as the side chain, for a component with a side-chain
    // field; any index, in range or not, is passed on. Not while process() runs.
    void setSideChain(int32_t inputIndex)
    {
        sideChainIndex = inputIndex;
        context.sideChain = &sideChainIndex;
    }
    void clearSideChain() { context.sideChain = nullptr; }
    // The latency last reported, -1 before any report.
    int32_t latency() const { return reportedLatency.load(std::memory_order_relaxed); }
    long long tempoQueries() const { return tempoQueryCount.load(std::memory_order_relaxed); }

    // The state chunk of index 0 as bytes; false with error() set when it cannot be had.
    bool saveState(std::vector<unsigned char>& bytes);
    // Hands the bytes to the instance as chunk 0; false with error() set when it refuses, by its
    // result or by the chunk-refused notification.
    bool loadState(const std::vector<unsigned char>& bytes);

    // The editor in a view of its own; false with error() set when it cannot be made.
    bool openEditor();
    void closeEditor();
    lumo::HostEffectGUI* editor() const { return gui.get(); }
    RecordingViewContainer& view() { return viewContainer; }

    // HostController
    lumo::HostResult GetInputStemFormat(lumo::HostStemFormat* format) const override;
    lumo::HostResult GetOutputStemFormat(lumo::HostStemFormat* format) const override;
    lumo::HostResult GetSampleRate(float* sampleRate) const override;
    lumo::HostResult SetSignalLatency(int32_t samples) override;
    lumo::HostResult SendNotification(lumo::HostTypeId type, const void* data, uint32_t size) override;
    lumo::HostTransport* GetTransport() override { return this; }
    lumo::HostParameterSink* GetParameterSink() override { return this; }
    // HostTransport: queries are counted, not logged, as they come with every block.
    lumo::HostResult GetCurrentTempo(double* bpm) const override;
    // HostParameterSink
    void ParameterValueSet(const char* identifier, double normalizedValue) override;
    void ParameterTouched(const char* identifier) override;
    void ParameterReleased(const char* identifier) override;

private:
    bool fail(const std::string& message);
    bool chunkId(lumo::HostTypeId& id);

    CallLog& log;
    const RecordedEffect& description;
    const RecordedComponent& component;
    float rate;
    lumo::HostStemFormat inputFormat = 0;
    lumo::HostStemFormat outputFormat = 0;
    std::string lastError;

    std::unique_ptr<lumo::HostEffectParameters> effect;
    std::unique_ptr<lumo::HostEffectGUI> gui;
    bool guiInitialized = false;
    RecordingViewContainer viewContainer;

    // The private block, 8-byte aligned.
    std::vector<uint64_t> privateBlock;
    int32_t privateSize = 0;
    int32_t blockLength = 0;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    lumo::HostAlgorithmContext context{};

    std::atomic<double> tempo{0.0};
    std::atomic<bool> hasTempo{false};
    int32_t sideChainIndex = -1;
    mutable std::atomic<long long> tempoQueryCount{0};
    std::atomic<int32_t> reportedLatency{-1};
    // Set by the plug-in's chunk-refused notification during loadState().
    bool chunkRefused = false;
};

} // namespace dravelhost
