#pragma once
// The reverb node ("audio:modOSReverb"): 2 x op-count damped feedback delay lines
// (CModOSReverbDelay) in parallel, line 2s + k being stage s of channel k. Each channel's input
// is cross-fed with the other's (cross-gain); stage s delays it by a pre-delay and circulates it
// in a loop of its own length, both spreading geometrically from stage to stage, with a loop
// gain that makes every loop fall by 60 dB in 1.5 x time. The lines' outputs are summed with
// gains falling from line to line, normalised so that the 2n gains add up to
// 2 x (n/24 + 1) x makeup-gain. Only the reverberated signal comes out, each channel under the
// number and group of the input channel that feeds it, so that a channel group's reverb stays in
// its group; a mono input (or both channels found in one entry) feeds both channels and comes
// out as that channel alone (the first), and a node without any input channel sends two silent
// channels 0 and 1 of group 0.
//
// Slots 0 to 12, bound in this order, with the fallbacks an unbound slot reads: "op-count" 3,
// "vol-ramp" 0.5, "delay-ramp" 2, "len-ramp" 2, "damp-lo" 5 Hz, "damp-hi" 5000 Hz, "pre-delay"
// 0.01 s, "space" 0.01 s, "time" 1 s, "width" 0 (fraction), "cross-gain" 0.1, "ramp-type" 0
// (0 Log Up, else Log Down), "makeup-gain" 1. The op-count is rounded and held to 1 ... 60.
//
// update: lines are made anew only on a configuration change (rate or inputs); the ring block
// length (2000 samples at 44.1 kHz) and the tap crossfade (10 ms) of a line keep the rate of
// its creation. Other changes move the taps with the lines' crossfades, and a change of the
// op-count or a damping frequency (or a configuration change) fades the damping coefficients
// over 15 ms. Lowering the op-count keeps the first lines with what they hold.
//
// Threads: the graph's thread only. A sub-block takes five pooled blocks (two cross-fed, one
// scratch, two outputs) and allocates nothing else; update allocates only when lines are made.
// Steady lines run eight at a time (CModOSReverbDelay::processGroup), each with its own arithmetic.
#include "CAudioProcessBase.h"
#include "CBuffer.h"
#include "CModOSReverbDelay.h"
#include "CStructArray.h"

namespace lumo {

class CModOSReverb : public CAudioProcessBase {
public:
    enum Slot {
        OpCountSlot,
        VolRampSlot,
        DelayRampSlot,
        LenRampSlot,
        DampLoSlot,
        DampHiSlot,
        PreDelaySlot,
        SpaceSlot,
        TimeSlot,
        WidthSlot,
        CrossGainSlot,
        RampTypeSlot,
        MakeupGainSlot,
        SlotCount
    };
    static constexpr double Fallbacks[SlotCount] = { 3.0, 0.5, 2.0, 2.0, 5.0, 5000.0, 0.01, 0.01, 1.0, 0.0, 0.1, 0.0, 1.0 };
    static constexpr int MaxOpCount = 60;
    static constexpr int MaxLines = 2 * MaxOpCount;

    ~CModOSReverb() override;

    void clear() override;
    void update() override;
    void process() override;
    void regParam0() override;

    // The current value of a slot for this node.
    double slotValue(int slot) const;

    const CAudioParamStorage* slots[SlotCount] = {};
    int32_t slotChanged[SlotCount] = {};
    CAudioBlock** inputSlots = nullptr;
    int inIdx[2] = {};
    // False when input port 0 has no channel: the outputs are silent.
    bool hasInput = false;
    // Set once the outputs have been announced.
    bool configured = false;
    CAudioBlock outputs[2];
    int opCount = 0;
    CStructArray<CModOSReverbDelay, 32> lines;
    CBuffer<double, MaxLines * sizeof(double)> lineGains;
    double crossGain = 0.0;

private:
    void configure();
    void publishSilence();
};

} // namespace lumo
