#pragma once
// One --process run of dravel-host: reads a wave file, picks the first component of the
// described effects whose input channel count is the file's, runs an instance over the file in
// blocks of the given size with the parameter changes applied at block boundaries (a change
// takes effect at the first boundary at or after its time), writes the output as 32-bit float
// with the project's wave writer, and optionally restores the state before and saves it after.
// Output and state files are written beside their targets and renamed over them only when
// complete.
//
// A run may also go in pieces (begin, step, finish), so that an editor opened on its instance
// shows the signal while the file runs through it.
#include "AutomationScript.h"
#include "CallLog.h"
#include "RecordedDescription.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost {

struct ProcessSettings {
    std::string inputPath;
    std::string outputPath;
    int blockSize = 512;
    double tailSeconds = 0.0; // silence run after the input and kept
    std::vector<AutomationEvent> events; // ordered by time
    std::string loadStatePath;
    std::string saveStatePath;
};

struct ChannelLevel {
    double peak = 0.0;
    double rms = 0.0;         // of the finite samples, over every frame
    long long nonFinite = 0;  // NaN and infinite samples, left out of the levels
};

class HostedInstance;

class ProcessRun {
public:
    static constexpr int MaxBlockSize = 65536;
    // A state chunk larger than this is no state of the product.
    static constexpr size_t MaxStateBytes = 256u << 20;
    // The host rates the engine runs, both ends excluded.
    static constexpr double MinRate = 1000.0;
    static constexpr double MaxRate = 1e8;

    ProcessRun(CallLog& log, const RecordedDescription& description);
    ~ProcessRun();
    ProcessRun(const ProcessRun&) = delete;
    ProcessRun& operator=(const ProcessRun&) = delete;

    // False with error() set; the output file is then left as it was.
    bool run(const ProcessSettings& settings);

    // The same in pieces: begin() reads the input, makes the instance and restores the state;
    // step() runs at most the given number of frames (a piece ends at the input's end, or the
    // tail's); finish() runs what is left, writes the output and saves the state. After a
    // failure of any of them the run is over and the output file is left as it was.
    bool begin(const ProcessSettings& settings);
    bool step(long long maxFrames);
    bool finish();
    // Between a successful begin() and the end of finish() or a failure.
    bool inProgress() const { return pending != nullptr; }
    // After begin(): whether every frame, tail included, has run.
    bool ended() const { return inputEnded && tailLeft <= 0; }
    double sampleRate() const { return rate; }
    int blockSize() const { return current.blockSize; }
    // The instance that begin() made, kept until the next begin() or the run goes (an editor
    // may be open on it); null before begin() or when it failed before making one.
    HostedInstance* instance() const { return hosted.get(); }
    const std::string& error() const { return lastError; }
    // After a failure: whether it was a parameter name or text the instance cannot read (a usage
    // fault).
    bool textRefused() const { return unreadableText; }

    // After a successful run.
    std::string componentText() const { return chosen; }
    long long frames() const { return framesDone; }
    int latency() const { return reportedLatency; }
    const std::vector<ChannelLevel>& levels() const { return outputLevels; }
    int changesApplied() const { return applied; }
    // NaN and infinite samples read from the input file, over all channels.
    long long nonFiniteInput() const { return inputFaults; }
    // Over all output channels: a render that holds any is a failed render.
    long long nonFiniteOutput() const;
    // The report dravel-host prints.
    void printReport(std::FILE* out) const;

private:
    bool fail(const std::string& message);
    // Fails, removing the partial output.
    bool abandon(const std::string& message);
    void release();

    // The files and buffers of the run in progress.
    struct Pending;

    CallLog& log;
    const RecordedDescription& description;
    std::string lastError;
    std::string chosen;
    long long framesDone = 0;
    int reportedLatency = -1;
    int applied = 0;
    long long inputFaults = 0;
    bool unreadableText = false;
    std::vector<ChannelLevel> outputLevels;

    // The run in progress, between begin() and finish().
    ProcessSettings current;
    std::unique_ptr<HostedInstance> hosted;
    std::unique_ptr<Pending> pending;
    double rate = 0.0;
    size_t nextEvent = 0;
    long long tailLeft = 0;
    bool inputEnded = false;
};

// Reads a whole file of at most maxBytes; false with error set.
bool readFileBytes(const std::string& path, size_t maxBytes, std::vector<unsigned char>& bytes, std::string& error);
// Writes the bytes to a temporary file beside path and renames it over path.
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

} // namespace dravelhost
