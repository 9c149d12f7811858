/*
 * Cuts a channel's sample stream into frames that can span several blocks, and turns each finished
 * frame into a timestamped record for the collector. process splits a block at the frame ends:
 * nextChunk advances the clock and the frame position, the derived processStats measures the
 * chunk, and endFrame submits the record and starts the next frame. init must come before clear,
 * and until prepared is set both clear and process do nothing.
 */
#include "CModStatsModule.h"

#include "CAudioEnv.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessTerminalBase.h"
#include "CAudioVizCollector.h"
#include "CDSPModMeter.h"
#include "NumericHelpers.h"

namespace lumo {

int32_t CModStatsModule::frameLengthOf(double rate, double fps)
{
    // At 44100 Hz and 60 fps this gives 735, made even as 736; at 30 fps it gives 1470, which
    // stays.
    int32_t length = roundToIntSaturated(rate / CDSPModMeter::usableFps(fps, rate));
    if (length % 2 != 0)
        ++length;
    return length < CDSPModMeter::MinFrameSamples ? CDSPModMeter::MinFrameSamples : length;
}

CAudioVizCollector* CModStatsModule::vizCollector() const
{
    return node != nullptr && node->env != nullptr ? node->env->vizCollector : nullptr;
}

double CModStatsModule::envVizRate() const
{
    const CAudioEnv* env = node != nullptr && node->env != nullptr ? node->env->audioEnv : nullptr;
    return env != nullptr ? env->vizRate : CAudioEnv::DefaultVizRate;
}

double CModStatsModule::envTime() const
{
    const CAudioEnv* env = node != nullptr && node->env != nullptr ? node->env->audioEnv : nullptr;
    return env != nullptr ? env->timePosition : 0.0;
}

long CModStatsModule::init()
{
    const CString& text = node->def->getStringAttribute(CString("fps"));
    if (text.isEmpty()) {
        fps = envVizRate();
        fixedRate = false;
    } else {
        bool ok = false;
        const double v = text.stof(&ok);
        fps = ok ? v : DefaultFps;
        fixedRate = true;
    }
    CAudioVizCollector* collector = vizCollector();
    // Without a collector or a node name the source is null: frames still run, but endFrame makes
    // no records.
    vizSource = collector != nullptr && node->name != nullptr ? collector->getViz(*node->name) : nullptr;
    prepared = false;
    return 0;
}

void CModStatsModule::clear()
{
    if (!prepared)
        return;
    frameLength = frameLeft = frameLengthOf(sampleRate, fps);
    time = envTime();
    resetStats();
}

bool CModStatsModule::nextChunk(int remaining)
{
    // With 100 samples left in the frame, 64 remaining leaves 36 for the next block, while exactly
    // 100 ends the frame here. frameLeft is not lowered in that case, because endFrame reloads it.
    if (remaining < frameLeft) {
        chunkLength = remaining;
        frameLeft -= remaining;
        time += remaining / sampleRate;
        return false;
    }
    chunkLength = frameLeft;
    time += chunkLength / sampleRate;
    return true;
}

void CModStatsModule::endFrame()
{
    CAudioVizCollector* collector = vizCollector();
    if (collector != nullptr && vizSource != nullptr) {
        if (CAudioVizData* record = createVizData()) {
            record->channel = channel < 0 ? 0 : channel;
            record->group = group;
            record->band = element;
            // The clock already stands at the frame end, so half a frame back is its centre. This
            // needs the old frameLength, so it must come before the length is renewed below.
            record->time = time - frameLength * 0.5 / sampleRate;
            collector->submitVizData(vizSource, record);
        }
    }
    if (!fixedRate) {
        fps = envVizRate();
        frameLength = frameLengthOf(sampleRate, fps);
    }
    frameLeft = frameLength;
}

void CModStatsModule::process()
{
    if (!prepared)
        return;
    chunkOffset = 0;
    int remaining = blockLength;
    while (remaining > 0) {
        const bool ends = nextChunk(remaining);
        processStats();
        if (!ends)
            return;
        endFrame();
        remaining -= chunkLength;
        chunkOffset += chunkLength;
    }
}

bool CModStatsModule::framesInStepWith(const CModStatsModule& other) const
{
    // fixedRate must match too: a module that follows the environment may change its length at the
    // next frame end while a fixed one keeps its own.
    return prepared && other.prepared && blockLength == other.blockLength && sampleRate == other.sampleRate &&
        frameLeft == other.frameLeft && frameLength == other.frameLength && fixedRate == other.fixedRate;
}

} // namespace lumo
