#include "ProcessRun.h"

#include "CBuffer.h"
#include "CString.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"
#include "HostedInstance.h"

#include <cerrno>
#include <cmath>
#include <cstring>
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

std::string temporaryBeside(const std::string& path)
{
    return path + ".tmp-" + std::to_string(static_cast<long>(getpid()));
}

double decibels(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

} // namespace

bool readFileBytes(const std::string& path, size_t maxBytes, std::vector<unsigned char>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> content;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        const size_t got = static_cast<size_t>(in.gcount());
        if (content.size() + got > maxBytes) {
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        content.insert(content.end(), chunk, chunk + got);
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    bytes = std::move(content);
    return true;
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    const std::string temporary = temporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            error = "cannot write " + path;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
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
    if (settings.blockSize < 1 || settings.blockSize > MaxBlockSize)
        return fail("the block size must be from 1 to " + std::to_string(MaxBlockSize));
    CWaveFile in;
    if (const long error = in.loadFile(pathText(settings.inputPath)))
        return fail("cannot read " + settings.inputPath + ":\n" + errorText(error));
    const int channels = in.channelCount;
    const double rate = in.sampleRate;
    if (!(rate > 0.0) || !std::isfinite(rate))
        return fail(settings.inputPath + " has no usable sample rate");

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
    for (const AutomationEvent& event : settings.events) {
        double current = 0.0;
        if (parameters->GetParameterNormalizedValue(event.identifier.c_str(), &current) != 0)
            return fail("the instance has no parameter \"" + event.identifier + "\"");
    }

    const int outputs = component->outputChannels();
    CWaveFile out;
    out.isFloat = true;
    out.sampleRate = rate;
    out.channelCount = outputs;
    out.physicalBitDepth = 32;
    out.realBitDepth = 32;
    out.blockAlign = outputs * 4;
    const std::string temporary = temporaryBeside(settings.outputPath);
    if (const long error = out.saveFile(pathText(temporary)))
        return fail("cannot write " + settings.outputPath + ":\n" + errorText(error));
    // From here on every failure removes the partial output.
    auto abandon = [&](const std::string& message) {
        out.finalize();
        std::remove(temporary.c_str());
        return fail(message);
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
    size_t next = 0;
    applied = 0;
    framesDone = 0;
    for (;;) {
        int delivered = 0;
        if (const long error = in.readData(wideInPtr.data(), settings.blockSize, delivered))
            return abandon("cannot read " + settings.inputPath + ":\n" + errorText(error));
        if (delivered <= 0)
            break;
        // Changes due at or before this boundary.
        while (next < settings.events.size() &&
               std::ceil(settings.events[next].seconds * rate) <= static_cast<double>(framesDone)) {
            const AutomationEvent& event = settings.events[next++];
            double value = event.value;
            if (event.isText &&
                parameters->GetParameterValueFromString(event.identifier.c_str(), &value, event.text.c_str()) != 0)
                return abandon("\"" + event.text + "\" is no value of " + event.identifier);
            parameters->UpdateParameterNormalizedValue(event.identifier.c_str(), value, UpdateSourceAutomation);
            ++applied;
        }
        const size_t frames = static_cast<size_t>(delivered);
        for (size_t c = 0; c < floatIn.size(); ++c)
            for (size_t i = 0; i < frames; ++i)
                floatIn[c][i] = static_cast<float>(wideIn[c][i]);
        for (auto& b : floatOut)
            std::fill(b.begin(), b.end(), 0.0f);
        instance.process(floatInPtr.data(), floatOutPtr.data(), delivered);
        for (size_t c = 0; c < floatOut.size(); ++c)
            for (size_t i = 0; i < frames; ++i) {
                const double v = floatOut[c][i];
                wideOut[c][i] = v;
                peaks[c] = std::max(peaks[c], std::fabs(v));
                squares[c] += v * v;
            }
        if (const long error = out.writeData(wideOutPtr.data(), delivered))
            return abandon("cannot write " + settings.outputPath + ":\n" + errorText(error));
        framesDone += delivered;
    }
    if (const long error = out.finalize()) {
        std::remove(temporary.c_str());
        return fail("cannot write " + settings.outputPath + ":\n" + errorText(error));
    }
    if (std::rename(temporary.c_str(), settings.outputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail("cannot replace " + settings.outputPath + ": " + std::strerror(errno));
    }
    outputLevels.assign(static_cast<size_t>(outputs), ChannelLevel());
    for (size_t c = 0; c < outputLevels.size(); ++c) {
        outputLevels[c].peak = peaks[c];
        outputLevels[c].rms = framesDone > 0 ? std::sqrt(squares[c] / static_cast<double>(framesDone)) : 0.0;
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
    std::fprintf(out, "Parameter changes applied: %d\n", applied);
    if (reportedLatency < 0)
        std::fprintf(out, "Latency: not reported\n");
    else
        std::fprintf(out, "Latency: %d samples\n", reportedLatency);
    for (size_t c = 0; c < outputLevels.size(); ++c)
        std::fprintf(out, "Output %zu: peak %.2f dBFS, RMS %.2f dBFS\n", c + 1, decibels(outputLevels[c].peak),
                     decibels(outputLevels[c].rms));
}

} // namespace dravelhost
