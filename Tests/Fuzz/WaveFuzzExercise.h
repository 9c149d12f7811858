#pragma once
// What both wave file fuzz targets do with a file that loaded: read every frame in block sizes
// taken from the input, skip, reposition and walk the metadata, trapping on anything a sound
// reader must never do (more frames than announced, a failing read of frames the load found
// present, a value outside the scale of an integer format).
#include "CWaveFile.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wavefuzz {

using lumo::CWaveFile;

// The first bytes of an input choose the block sizes; the rest is the file.
constexpr size_t ParamBytes = 4;

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Sums wrap: positions and loop ends are whatever the file holds, the whole 64-bit range.
inline unsigned long long touchText(const lumo::CString& text)
{
    unsigned long long sum = 0;
    for (int i = 0; i < text.getLength(); ++i)
        sum += text[i];
    return sum;
}

// Keeps the metadata walk from being optimised away.
inline volatile unsigned long long metadataSink = 0;

// The texts and records summed, so that every byte of them is read.
inline unsigned long long walkMetadata(const CWaveFile& wave)
{
    unsigned long long sum = touchText(wave.infoName) + touchText(wave.infoCopyright) + touchText(wave.infoComment);
    for (auto it = wave.infoTexts.begin(); it != wave.infoTexts.end(); ++it)
        sum += touchText(it.key()) + touchText(it.value());
    for (int i = 0; i < wave.cuePoints.getCount(); ++i)
        sum += touchText(wave.cuePoints[i].label) + wave.cuePoints[i].position;
    if (!wave.samplerData.isEmpty()) {
        for (int i = 0; i < wave.samplerData->loops.getCount(); ++i)
            sum += wave.samplerData->loops[i].end;
        const int n = wave.samplerData->data.getCapacity();
        for (int i = 0; i < n; ++i)
            sum += wave.samplerData->data[i];
    }
    if (!wave.bwfExtension.isEmpty())
        sum += touchText(wave.bwfExtension->description) + touchText(wave.bwfExtension->codingHistory);
    return sum;
}

// Reads from the current position to the end in blocks of 1 to maxBlock frames; returns the
// frames delivered.
inline long long readToEnd(CWaveFile& wave, const uint8_t* params, std::vector<std::vector<double>>& blocks)
{
    std::vector<double*> pointers;
    for (auto& b : blocks)
        pointers.push_back(b.data());
    const int maxBlock = static_cast<int>(blocks[0].size());
    long long total = 0;
    for (int step = 0;; ++step) {
        const int want = 1 + params[step % 2] * 61 % maxBlock;
        int delivered = 0;
        check(wave.readData(pointers.data(), want, delivered) == 0);
        if (delivered < 0)
            break;
        check(delivered >= 1 && delivered <= want);
        if (!wave.isFloat)
            for (int c = 0; c < wave.channelCount; ++c)
                for (int i = 0; i < delivered; ++i)
                    check(blocks[c][i] >= -1.0 && blocks[c][i] < 1.0);
        total += delivered;
        check(total <= wave.frameCount);
    }
    // At the end even a request for no frames reports the end.
    int delivered = 0;
    check(wave.readData(pointers.data(), 0, delivered) == 0 && delivered == -1);
    return total;
}

inline void exercise(CWaveFile& wave, const uint8_t* params)
{
    metadataSink = walkMetadata(wave);
    check(wave.channelCount >= 1 && wave.channelCount <= CWaveFile::MaxChannels);
    check(wave.frameCount >= 0);
    const int maxBlock = 1 + params[3] % 32 * 17;
    std::vector<std::vector<double>> blocks(static_cast<size_t>(wave.channelCount), std::vector<double>(maxBlock));
    const long long first = readToEnd(wave, params, blocks);
    check(first == wave.frameCount);

    int skipped = 0;
    check(wave.setSamplePos(wave.frameCount / 2) == 0);
    check(wave.skipData(params[2] * 97, skipped) == 0);
    check(skipped <= params[2] * 97);
    readToEnd(wave, params, blocks);
    check(wave.setSamplePos(wave.frameCount) == 0);
    check(wave.skipData(1, skipped) == 0 && skipped == -1);
    const long error = wave.setSamplePos(wave.frameCount + 1);
    check(error != 0);
    lumo::isError(error);
}

} // namespace wavefuzz
