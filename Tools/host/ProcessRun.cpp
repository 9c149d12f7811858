/*
 * Renders a wave file through a hosted instance into a new wave file. begin() checks the settings,
 * makes the instance and opens a temporary output; step() carries blocks from the input through
 * the instance to the output; finish() runs the rest, puts the output in place and works out the
 * levels. The files and buffers live in Pending, whose presence marks a run in progress, and
 * failures drop it through fail() or abandon(). The instance outlives Pending and stays until the
 * next begin().
 */
#include "ProcessRun.h"

#include "CBuffer.h"
#include "CString.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"
#include "HostedInstance.h"
#include "ParameterTexts.h"
#include "RegularFile.h"
#include "ReplacedFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace dravelhost {

using namespace lumo;

namespace {

CString pathText(const std::string& path)
{
    CString text;
    text.assignUTF8(reinterpret_cast<const unsigned char*>(path.c_str()));
    return text;
}

// The error chain's lines as UTF-8, the chain released.
std::string errorText(long error)
{
    CString text;
    isError(error, text, true);
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    text.convertToUTF8(utf8);
    std::string lines = reinterpret_cast<const char*>(utf8.getPtr());
    // Trailing newlines go, so that the text can end a message; those between the lines of the
    // chain stay.
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return lines;
}

std::string rateText(double rate)
{
    char text[64];
    // Seventeen significant digits tell any two doubles apart, so a rate just past a limit does
    // not print as the limit; %g still shows 1000.0 as "1000".
    std::snprintf(text, sizeof text, "%.17g", rate);
    return text;
}

double decibels(double level)
{
    // Full scale is 0 dB and 0.5 is about -6.02 dB; a silent channel gives minus infinity without
    // taking the logarithm of zero.
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

} // namespace

// Collects the file in a local vector and moves it to the caller only at the end, so bytes is
// unchanged after a failure. Each way out after a successful open closes the descriptor.
bool readFileBytes(const std::string& path, size_t maxBytes, std::vector<unsigned char>& bytes, std::string& error)
{
    const RegularFileOpen opened = openRegularFile(path.c_str(), O_RDONLY);
    if (opened.notRegular) {
        error = "cannot read " + path + ": it is not a regular file";
        return false;
    }
    if (opened.descriptor < 0) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> content;
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t got = read(opened.descriptor, chunk, sizeof chunk);
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(opened.descriptor);
            error = "cannot read " + path;
            return false;
        }
        if (got == 0)
            break;
        // The limit is tested against the bytes really read, before they are appended, so content
        // cannot outgrow it even if the file grows meanwhile. A file of exactly maxBytes is
        // accepted.
        if (content.size() + static_cast<size_t>(got) > maxBytes) {
            close(opened.descriptor);
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        content.insert(content.end(), chunk, chunk + got);
    }
    close(opened.descriptor);
    bytes = std::move(content);
    return true;
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    ReplacedFile file;
    if (!file.prepare(path)) {
        error = file.error();
        return false;
    }
    std::ofstream out(file.temporaryPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close(), since buffered bytes may be written only then. A failed open or write
    // also stays in the stream's state, so this one test covers all three.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

// Samples are double on the wave file side and float on the instance side. The pointer vectors
// point into the channel buffers, which must therefore not be resized once begin() has filled
// them. outputOpen tells release() that there is a partial output to finalize and abandon.
struct ProcessRun::Pending {
    CWaveFile in;
    CWaveFile out;
    ReplacedFile target;
    bool outputOpen = false;
    int channels = 0;
    int outputs = 0;
    std::vector<std::vector<double>> wideIn, wideOut;
    std::vector<std::vector<float>> floatIn, floatOut;
    std::vector<double*> wideInPtr, wideOutPtr;
    std::vector<float*> floatInPtr, floatOutPtr;
    std::vector<double> peaks, squares;
    std::vector<long long> faults;
};

// Both arguments are kept by reference and must outlive the run.
ProcessRun::ProcessRun(CallLog& log, const RecordedDescription& description) : log(log), description(description) { }

ProcessRun::~ProcessRun()
{
    release();
}

// Does nothing when no run is pending, so any path may call it again. It leaves the instance and
// the counters alone.
void ProcessRun::release()
{
    if (pending && pending->outputOpen) {
        // A failure here is not reported, as the output is being thrown away; lastError keeps the
        // message that ended the run.
        if (const long error = pending->out.finalize())
            isError(error);
        pending->target.abandon();
    }
    pending.reset();
}

// Always returns false, so that a caller can store the message, drop the run and return in one
// statement.
bool ProcessRun::fail(const std::string& message)
{
    lastError = message;
    release();
    return false;
}

bool ProcessRun::abandon(const std::string& message)
{
    // The message is made before fail(), which destroys the target along with pending.
    const std::string named = pending && pending->outputOpen ? pending->target.namingTarget(message) : message;
    return fail(named);
}

bool ProcessRun::run(const ProcessSettings& settings)
{
    return begin(settings) && finish();
}

bool ProcessRun::begin(const ProcessSettings& settings)
{
    // A run still in progress is dropped with its partial output, and the former instance is
    // destroyed, so nothing may still be using instance() when begin() is called.
    release();
    hosted.reset();
    unreadableText = false;
    current = settings;
    if (settings.blockSize < 1 || settings.blockSize > MaxBlockSize)
        return fail("the block size must be from 1 to " + std::to_string(MaxBlockSize));
    pending = std::make_unique<Pending>();
    CWaveFile& in = pending->in;
    if (const long error = in.loadFile(pathText(settings.inputPath)))
        return fail("cannot read " + settings.inputPath + ":\n" + errorText(error));
    const int channels = in.channelCount;
    rate = in.sampleRate;
    // The negated comparison also catches NaN, which fails every ordered comparison.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return fail(settings.inputPath + " has no usable sample rate");
    if (!(rate > MinRate && rate < MaxRate))
        return fail(settings.inputPath + " is sampled at " + rateText(rate) + " Hz: the engine runs above " +
                    rateText(MinRate) + " Hz and below " + rateText(MaxRate) + " Hz");
    // NaN is refused here too. The bound of 2^40 frames, about 265 days at 48 kHz, keeps the
    // rounding to long long below in range.
    if (!(settings.tailSeconds >= 0.0 && settings.tailSeconds * rate < static_cast<double>(1ll << 40)))
        return fail("the tail must be 0 seconds or more");

    const RecordedEffect* effect = nullptr;
    const RecordedComponent* component = nullptr;
    // The first match in the order of the description wins; later ones are held off by the null
    // test. The pointers lead into the description, which must not change while the instance uses
    // them.
    for (const RecordedEffect& candidate : description.effects)
        for (const RecordedComponent& part : candidate.components)
            if (component == nullptr && part.inputChannels() == channels && part.processProc != nullptr) {
                effect = &candidate;
                component = &part;
            }
    if (component == nullptr)
        return fail("no component of the bundle takes " + std::to_string(channels) + " input channel" +
                    (channels == 1 ? "" : "s"));
    chosen = effect->effectId + ": " + std::to_string(component->inputChannels()) + " in, " +
             std::to_string(component->outputChannels()) + " out";

    // The instance gets the rate as a float, while event times and the tail are reckoned with the
    // double.
    hosted = std::make_unique<HostedInstance>(log, *effect, *component, static_cast<float>(rate));
    if (!hosted->create())
        return fail(hosted->error());
    // The state is restored before the first block, so that the parameter changes act on top of
    // it.
    if (!settings.loadStatePath.empty()) {
        std::vector<unsigned char> state;
        std::string problem;
        if (!readFileBytes(settings.loadStatePath, MaxStateBytes, state, problem))
            return fail(problem);
        if (!hosted->loadState(state))
            return fail("the state of " + settings.loadStatePath + " was refused: " + hosted->error());
    }
    HostEffectParameters* parameters = hosted->parameters();
    // Every change is checked before anything is rendered: texts are read once, up front.
    for (AutomationEvent& event : current.events) {
        // The value read is not used; the call only shows whether the instance knows the
        // identifier.
        double value = 0.0;
        if (parameters->GetParameterNormalizedValue(event.identifier.c_str(), &value) != 0) {
            // A name the user mistyped, as a text its parameter cannot read, is a usage fault.
            fail("the instance has no parameter \"" + event.identifier + "\"");
            unreadableText = true;
            return false;
        }
        if (event.isText &&
            parameters->GetParameterValueFromString(event.identifier.c_str(), &event.value, event.text.c_str()) != 0) {
            const std::string text = event.text;
            const std::string taken = describeParameterTexts(*parameters, event.identifier.c_str());
            fail("\"" + text + "\" is no value of " + event.identifier + (taken.empty() ? "" : ": " + taken));
            unreadableText = true;
            return false;
        }
    }

    const int outputs = component->outputChannels();
    CWaveFile& out = pending->out;
    out.isFloat = true;
    out.sampleRate = rate;
    out.channelCount = outputs;
    out.physicalBitDepth = 32;
    out.realBitDepth = 32;
    // Bytes per frame: two channels of 4-byte floats make 8.
    out.blockAlign = outputs * 4;
    // Samples go to a temporary path, and the commit in finish() is what replaces the file at
    // outputPath.
    if (!pending->target.prepare(settings.outputPath))
        return fail(pending->target.error());
    if (const long error = out.saveFile(pathText(pending->target.temporaryPath())))
        return fail("cannot write " + settings.outputPath + ":\n" + pending->target.namingTarget(errorText(error)));
    // From here on every failure removes the partial output.
    pending->outputOpen = true;

    Pending& p = *pending;
    p.channels = channels;
    p.outputs = outputs;
    // Each buffer holds one full block and is allocated once; a shorter block uses only its start.
    const size_t block = static_cast<size_t>(settings.blockSize);
    p.wideIn.assign(static_cast<size_t>(channels), std::vector<double>(block));
    p.floatIn.assign(static_cast<size_t>(channels), std::vector<float>(block));
    p.floatOut.assign(static_cast<size_t>(outputs), std::vector<float>(block));
    p.wideOut.assign(static_cast<size_t>(outputs), std::vector<double>(block));
    // The pointers are taken only after the buffers have their final size, as a later assign()
    // could leave them dangling.
    for (auto& b : p.wideIn)
        p.wideInPtr.push_back(b.data());
    for (auto& b : p.floatIn)
        p.floatInPtr.push_back(b.data());
    for (auto& b : p.floatOut)
        p.floatOutPtr.push_back(b.data());
    for (auto& b : p.wideOut)
        p.wideOutPtr.push_back(b.data());
    p.peaks.assign(static_cast<size_t>(outputs), 0.0);
    p.squares.assign(static_cast<size_t>(outputs), 0.0);
    p.faults.assign(static_cast<size_t>(outputs), 0);
    inputFaults = 0;
    nextEvent = 0;
    applied = 0;
    framesDone = 0;
    // Silence after the input, kept in the output.
    tailLeft = static_cast<long long>(std::llround(settings.tailSeconds * rate));
    inputEnded = false;
    return true;
}

// Each pass reads a block, applies the changes that are due, narrows the samples, runs the
// instance and writes the result. It returns true when nothing is left to run, so a caller has to
// ask ended() to know that the run is complete.
bool ProcessRun::step(long long maxFrames)
{
    if (!pending)
        return fail(lastError.empty() ? "no run has begun" : lastError);
    Pending& p = *pending;
    HostEffectParameters* parameters = hosted->parameters();
    const std::vector<AutomationEvent>& events = current.events;
    while (maxFrames > 0 && !ended()) {
        // A maxFrames that is no multiple of the block size makes a short block and shifts the
        // boundaries after it; ProcessFeed and finish() pass whole blocks for that reason.
        const int want = static_cast<int>(std::min<long long>(maxFrames, current.blockSize));
        int delivered = 0;
        if (!inputEnded) {
            if (const long error = p.in.readData(p.wideInPtr.data(), want, delivered))
                return abandon("cannot read " + current.inputPath + ":\n" + errorText(error));
            // The input ends at an empty read, not at a short one. If the last read gives 200 of
            // 512 frames, those 200 are a block of their own and the tail starts with the next.
            inputEnded = delivered <= 0;
        }
        if (inputEnded) {
            if (tailLeft <= 0)
                break;
            // A tail of 700 frames with blocks of 512 runs as 512 and then 188.
            delivered = static_cast<int>(std::min<long long>(tailLeft, want));
            tailLeft -= delivered;
            // The buffers still hold the last samples read, which would otherwise sound again in
            // the tail.
            for (auto& b : p.wideIn)
                std::fill(b.begin(), b.end(), 0.0);
        }
        // Changes due at or before this boundary.
        while (nextEvent < events.size() &&
               std::ceil(events[nextEvent].seconds * rate) <= static_cast<double>(framesDone)) {
            // A change at 0.5 s and 44100 Hz is due at frame 22050; with blocks of 512 it is
            // applied at frame 22528, the start of block 45. The scan stops at the first event not
            // yet due, so the events must be in time order. Those due after the last block's start
            // are not applied or counted.
            const AutomationEvent& event = events[nextEvent++];
            parameters->UpdateParameterNormalizedValue(event.identifier.c_str(), event.value, UpdateSourceAutomation);
            ++applied;
        }
        const size_t frames = static_cast<size_t>(delivered);
        for (size_t c = 0; c < p.floatIn.size(); ++c)
            for (size_t i = 0; i < frames; ++i) {
                // Finiteness is tested after the narrowing, so the count is of what the instance
                // receives.
                p.floatIn[c][i] = static_cast<float>(p.wideIn[c][i]);
                if (!std::isfinite(p.floatIn[c][i]))
                    ++inputFaults;
            }
        // A channel that the instance leaves unwritten comes out silent instead of repeating the
        // previous block.
        for (auto& b : p.floatOut)
            std::fill(b.begin(), b.end(), 0.0f);
        hosted->process(p.floatInPtr.data(), p.floatOutPtr.data(), delivered);
        for (size_t c = 0; c < p.floatOut.size(); ++c)
            for (size_t i = 0; i < frames; ++i) {
                // The sample is stored for writing before it is tested, so a non-finite one still
                // reaches the output file.
                const double v = p.floatOut[c][i];
                p.wideOut[c][i] = v;
                // A non-finite sample is counted apart: the levels would hide it.
                if (!std::isfinite(v)) {
                    ++p.faults[c];
                    continue;
                }
                p.peaks[c] = std::max(p.peaks[c], std::fabs(v));
                p.squares[c] += v * v;
            }
        if (const long error = p.out.writeData(p.wideOutPtr.data(), delivered))
            return abandon("cannot write " + current.outputPath + ":\n" + errorText(error));
        // Advanced only after the write succeeded, so frames() counts frames that were handed to
        // the output.
        framesDone += delivered;
        maxFrames -= delivered;
        // A short block ends the piece: the next one starts on a whole block, as a run in one
        // piece would.
        if (delivered < want)
            break;
    }
    return true;
}

bool ProcessRun::finish()
{
    if (!pending)
        return fail(lastError.empty() ? "no run has begun" : lastError);
    // One block per step keeps to the block grid of a run made in one go.
    while (!ended())
        if (!step(current.blockSize))
            return false;
    Pending& p = *pending;
    // Cleared before finalize(), so that the release() inside fail() does not finalize the file a
    // second time; the target is abandoned by hand instead.
    p.outputOpen = false;
    if (const long error = p.out.finalize()) {
        const std::string message = p.target.namingTarget(errorText(error));
        p.target.abandon();
        return fail("cannot write " + current.outputPath + ":\n" + message);
    }
    if (!p.target.commit())
        return fail(p.target.error());
    outputLevels.assign(static_cast<size_t>(p.outputs), ChannelLevel());
    for (size_t c = 0; c < outputLevels.size(); ++c) {
        outputLevels[c].peak = p.peaks[c];
        // The squares are divided by all frames, skipped samples included: a sum of 250 over 1000
        // frames gives 0.5. An empty input without a tail has no frames and reads as 0.
        outputLevels[c].rms = framesDone > 0 ? std::sqrt(p.squares[c] / static_cast<double>(framesDone)) : 0.0;
        outputLevels[c].nonFinite = p.faults[c];
    }
    // Asked after the last block, so it is the latency with all applied changes in effect.
    reportedLatency = hosted->latency();

    if (!current.saveStatePath.empty()) {
        std::vector<unsigned char> state;
        std::string problem;
        if (!hosted->saveState(state))
            return fail("the state could not be saved: " + hosted->error());
        if (!writeFileBytes(current.saveStatePath, state, problem))
            return fail(problem);
    }
    // The output is no longer marked open, so this only frees the files and buffers; the instance
    // stays for an editor.
    release();
    return true;
}

// Outputs are numbered from 1, and a negative latency stands for one not reported.
void ProcessRun::printReport(std::FILE* out) const
{
    std::fprintf(out, "Component: %s\n", chosen.c_str());
    std::fprintf(out, "Frames: %lld\n", framesDone);
    std::fprintf(out, "Non-finite input samples: %lld\n", inputFaults);
    std::fprintf(out, "Parameter changes applied: %d\n", applied);
    if (reportedLatency < 0)
        std::fprintf(out, "Latency: not reported\n");
    else
        std::fprintf(out, "Latency: %d samples\n", reportedLatency);
    for (size_t c = 0; c < outputLevels.size(); ++c)
        std::fprintf(out, "Output %zu: peak %.2f dBFS, RMS %.2f dBFS, %lld non-finite samples\n", c + 1,
                     decibels(outputLevels[c].peak), decibels(outputLevels[c].rms), outputLevels[c].nonFinite);
}

// Sums the counts that finish() stores; samples of a run still in progress are not included.
long long ProcessRun::nonFiniteOutput() const
{
    long long total = 0;
    for (const ChannelLevel& level : outputLevels)
        total += level.nonFinite;
    return total;
}

} // namespace dravelhost
