#pragma once
// The base of the modules that measure a channel for the editor: it cuts the sample stream into
// visualisation frames and, at every frame end, has the derived module make a record that goes
// to the instance's visualisation collector under the node's full name, stamped with the centre
// of its frame. The frame rate is the "fps" attribute when set (30 when it is no number), else
// the environment's, followed at every frame end. A rate that is not positive and finite counts
// as 30 and is held to at most rate / 32, so a frame never has fewer than 32 samples.
//
// The module declares no outputs: its node is a sink. Audio thread only; the collector is
// entered once per record.
#include "CAudioModule.h"

#include <cstdint>

namespace lumo {

class CAudioViz;
class CAudioVizCollector;
class CAudioVizData;

class CModStatsModule : public CAudioModule {
public:
    static constexpr double DefaultFps = 30.0;

    // Reads "fps" and finds the source.
    long init() override;
    // Restarts the frame and the clock at the environment's time, then the statistics.
    void clear() override;

    virtual void resetStats() = 0;
    // Analyses chunkLength samples from chunkOffset of the current sub-block.
    virtual void processStats() = 0;
    // A new record with the module's own fields set; null when none can be made.
    virtual CAudioVizData* createVizData() = 0;

    // The node's block routine: one processStats per chunk, one record per frame end.
    void process();

    // Whether this module's frames run in step with other's: both prepared, at the same rate,
    // frame length and position, both following the environment's frame rate or neither, over
    // sub-blocks of one length.
    bool framesInStepWith(const CModStatsModule& other) const;
    // process() of this module and of other (framesInStepWith it) in one pass: analyse() covers
    // both modules' current chunk (chunkOffset, chunkLength, the same in both); each module
    // makes its records at its frame ends, as process() would.
    template <class TAnalyse>
    void processInStep(CModStatsModule& other, TAnalyse analyse);

    // Even, at least 32: rate / fps rounded half away from zero, made even.
    static int32_t frameLengthOf(double rate, double fps);

    double fps = DefaultFps;
    bool fixedRate = false;
    int32_t chunkLength = 0;
    int32_t chunkOffset = 0;
    CAudioViz* vizSource = nullptr;
    double time = 0.0;
    bool prepared = false;
    int32_t frameLength = 32;
    int32_t frameLeft = 32;

protected:
    // The next chunk of remaining samples, up to the frame end, with the clock moved past it;
    // true when the frame ends with it.
    bool nextChunk(int remaining);
    // The record of the frame that has just ended, and the next frame's length.
    void endFrame();
    // The environment's visualisation frame rate and time (defaults without one).
    double envVizRate() const;
    double envTime() const;
    CAudioVizCollector* vizCollector() const;
};

template <class TAnalyse>
void CModStatsModule::processInStep(CModStatsModule& other, TAnalyse analyse)
{
    chunkOffset = other.chunkOffset = 0;
    int remaining = blockLength;
    while (remaining > 0) {
        const bool ends = nextChunk(remaining);
        other.nextChunk(remaining);
        analyse();
        if (!ends)
            return;
        endFrame();
        other.endFrame();
        remaining -= chunkLength;
        chunkOffset += chunkLength;
        other.chunkOffset = chunkOffset;
    }
}

} // namespace lumo
