#pragma once
// The audio environment of one plug-in instance ("audio:audio-env", "plugin.audio-env"): what the
// audio thread and the other threads exchange about the instance, under one spin lock. The lock
// also guards the parameter collector's pending events. Every access from a thread other than
// the audio thread, and the wrapper's updates at the first sub-block of a host block, hold
// envLock, and only for a few field reads and writes; on the audio thread the wrapper advances
// timePosition and the nodes read and write the fields without it.
#include "CObject.h"
#include "SpinLock.h"

#include <atomic>
#include <cstdint>

namespace lumo {

class CAudioEnv : public CObject {
public:
    static constexpr double DefaultSampleRate = 44100.0;
    static constexpr double DefaultVizRate = 30.0;

    static CObject* create();

    // Seed of the next noise generator (anti-denormal noise, bypass silence, muted gain), set
    // from the clock when the program is loaded and shared by every instance.
    static std::atomic<int32_t> rndinit;
    // The current seed, advancing rndinit by one in the same step: modules of several instances
    // initialise on several threads, and no two of them may get one seed.
    static int32_t takeSeed() { return rndinit.fetch_add(1, std::memory_order_relaxed); }

    SpinLock envLock;
    // Set while the instance processes audio; while clear, the collector folds a new event into
    // a waiting one instead of queueing both.
    bool isProcessing = false;
    double sampleRate = DefaultSampleRate;
    // The graph's latency in samples, reported to the host.
    int latency = 0;
    // Seconds of audio processed so far.
    double timePosition = 0.0;
    // timePosition plus the first sub-block of the current host block.
    double blockEndTime = 0.0;
    // Visualisation frames per second in effect on the audio thread, and as last asked for by
    // the editor; the wrapper copies the second into the first at each host block.
    double vizRate = DefaultVizRate;
    double requestedVizRate = DefaultVizRate;
};

} // namespace lumo
