#include "ProcessRun.h"

#include "CBuffer.h"
#include "CString.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"
#include "HostedInstance.h"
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

constexpr size_t MaxStateBytes = 256u << 20;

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
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return lines;
}

std::string rateText(double rate)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", rate);
    return text;
}

double decibels(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

} // namespace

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
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(opened.descriptor);
            error = "cannot read " + path;
            return false;
        }
        if (got == 0)
            break;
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

bool ProcessRun::fail(const std::string& message)
{
    lastError = message;
    return false;
}

bool ProcessRun::run(const ProcessSettings& settings)
{
    unreadableText = false;
    if (settings.blockSize < 1 || settings.blockSize > MaxBlockSize)
        return fail("the block size must be from 1 to " + std::to_string(MaxBlockSize));
    CWaveFile in;
    if (const long error = in.loadFile(pathText(settings.inputPath)))
        return fail("cannot read " + settings.inputPath + ":\n" + errorText(error));
    const int channels = in.channelCount;
    const double rate = in.sampleRate;
    if (!(rate > 0.0) || !std::isfinite(rate))
        return fail(settings.inputPath + " has no usable sample rate");
    if (!(rate > MinRate && rate < MaxRate))
        return fail(settings.inputPath + " is sampled at " + rateText(rate) + " Hz: the engine runs above " +
                    rateText(MinRate) + " Hz and below " + rateText(MaxRate) + " Hz");
    if (!(settings.tailSeconds >= 0.0 && settings.tailSeconds * rate < static_cast<double>(1ll << 40)))
        return fail("the tail must be 0 seconds or more");

    const RecordedEffect* effect = nullptr;
    const RecordedComponent* component = nullptr;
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

    HostedInstance instance(log, *effect, *component, static_cast<float>(rate));
    if (!instance.create())
        return fail(instance.error());
    if (!settings.loadStatePath.empty()) {
        std::vector<unsigned char> state;
        std::string problem;
        if (!readFileBytes(settings.loadStatePath, MaxStateBytes, state, problem))
            return fail(problem);
        if (!instance.loadState(state))
            return fail("the state of " + settings.loadStatePath + " was refused: " + instance.error());
    }
    HostEffectParameters* parameters = instance.parameters();
    // Every change is checked before anything is rendered: texts are read once, up front.
    std::vector<AutomationEvent> events = settings.events;
    for (AutomationEvent& event : events) {
        double current = 0.0;
        if (parameters->GetParameterNormalizedValue(event.identifier.c_str(), &current) != 0)
            return fail("the instance has no parameter \"" + event.identifier + "\"");
        if (event.isText &&
            parameters->GetParameterValueFromString(event.identifier.c_str(), &event.value, event.text.c_str()) != 0) {
            unreadableText = true;
            return fail("\"" + event.text + "\" is no value of " + event.identifier);
        }
    }

    const int outputs = component->outputChannels();
    CWaveFile out;
    out.isFloat = true;
    out.sampleRate = rate;
    out.channelCount = outputs;
    out.physicalBitDepth = 32;
    out.realBitDepth = 32;
    out.blockAlign = outputs * 4;
    ReplacedFile target;
    if (!target.prepare(settings.outputPath))
        return fail(target.error());
    if (const long error = out.saveFile(pathText(target.temporaryPath())))
        return fail("cannot write " + settings.outputPath + ":\n" + target.namingTarget(errorText(error)));
    // From here on every failure removes the partial output.
    auto abandon = [&](const std::string& message) {
        if (const long error = out.finalize())
            isError(error);
        const std::string named = target.namingTarget(message);
        target.abandon();
        return fail(named);
    };

    const size_t block = static_cast<size_t>(settings.blockSize);
    std::vector<std::vector<double>> wideIn(static_cast<size_t>(channels), std::vector<double>(block));
    std::vector<std::vector<float>> floatIn(static_cast<size_t>(channels), std::vector<float>(block));
    std::vector<std::vector<float>> floatOut(static_cast<size_t>(outputs), std::vector<float>(block));
    std::vector<std::vector<double>> wideOut(static_cast<size_t>(outputs), std::vector<double>(block));
    std::vector<double*> wideInPtr, wideOutPtr;
    std::vector<float*> floatInPtr, floatOutPtr;
    for (auto& b : wideIn)
        wideInPtr.push_back(b.data());
    for (auto& b : floatIn)
        floatInPtr.push_back(b.data());
    for (auto& b : floatOut)
        floatOutPtr.push_back(b.data());
    for (auto& b : wideOut)
        wideOutPtr.push_back(b.data());

    std::vector<double> peaks(static_cast<size_t>(outputs), 0.0), squares(static_cast<size_t>(outputs), 0.0);
    std::vector<long long> faults(static_cast<size_t>(outputs), 0);
    inputFaults = 0;
    size_t next = 0;
    applied = 0;
    framesDone = 0;
    // Silence after the input, kept in the output.
    long long tailLeft = static_cast<long long>(std::llround(settings.tailSeconds * rate));
    bool inputEnded = false;
    for (;;) {
        int delivered = 0;
        if (!inputEnded) {
            if (const long error = in.readData(wideInPtr.data(), settings.blockSize, delivered))
                return abandon("cannot read " + settings.inputPath + ":\n" + errorText(error));
            inputEnded = delivered <= 0;
        }
        if (inputEnded) {
            if (tailLeft <= 0)
                break;
            delivered = static_cast<int>(std::min<long long>(tailLeft, settings.blockSize));
            tailLeft -= delivered;
            for (auto& b : wideIn)
                std::fill(b.begin(), b.end(), 0.0);
        }
        // Changes due at or before this boundary.
        while (next < events.size() && std::ceil(events[next].seconds * rate) <= static_cast<double>(framesDone)) {
            const AutomationEvent& event = events[next++];
            parameters->UpdateParameterNormalizedValue(event.identifier.c_str(), event.value, UpdateSourceAutomation);
            ++applied;
        }
        const size_t frames = static_cast<size_t>(delivered);
        for (size_t c = 0; c < floatIn.size(); ++c)
            for (size_t i = 0; i < frames; ++i) {
                floatIn[c][i] = static_cast<float>(wideIn[c][i]);
                if (!std::isfinite(floatIn[c][i]))
                    ++inputFaults;
            }
        for (auto& b : floatOut)
            std::fill(b.begin(), b.end(), 0.0f);
        instance.process(floatInPtr.data(), floatOutPtr.data(), delivered);
        for (size_t c = 0; c < floatOut.size(); ++c)
            for (size_t i = 0; i < frames; ++i) {
                const double v = floatOut[c][i];
                wideOut[c][i] = v;
                // A non-finite sample is counted apart: the levels would hide it.
                if (!std::isfinite(v)) {
                    ++faults[c];
                    continue;
                }
                peaks[c] = std::max(peaks[c], std::fabs(v));
                squares[c] += v * v;
            }
        if (const long error = out.writeData(wideOutPtr.data(), delivered))
            return abandon("cannot write " + settings.outputPath + ":\n" + errorText(error));
        framesDone += delivered;
    }
    if (const long error = out.finalize()) {
        const std::string message = target.namingTarget(errorText(error));
        target.abandon();
        return fail("cannot write " + settings.outputPath + ":\n" + message);
    }
    if (!target.commit())
        return fail(target.error());
    outputLevels.assign(static_cast<size_t>(outputs), ChannelLevel());
    for (size_t c = 0; c < outputLevels.size(); ++c) {
        outputLevels[c].peak = peaks[c];
        outputLevels[c].rms = framesDone > 0 ? std::sqrt(squares[c] / static_cast<double>(framesDone)) : 0.0;
        outputLevels[c].nonFinite = faults[c];
    }
    reportedLatency = instance.latency();

    if (!settings.saveStatePath.empty()) {
        std::vector<unsigned char> state;
        std::string problem;
        if (!instance.saveState(state))
            return fail("the state could not be saved: " + instance.error());
        if (!writeFileBytes(settings.saveStatePath, state, problem))
            return fail(problem);
    }
    return true;
}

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

long long ProcessRun::nonFiniteOutput() const
{
    long long total = 0;
    for (const ChannelLevel& level : outputLevels)
        total += level.nonFinite;
    return total;
}

} // namespace dravelhost
