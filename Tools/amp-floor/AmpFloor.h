#pragma once
// The dependency floors of the amplifier stages' sample loops: how long a sample takes, in steady
// state, on a processor with unlimited units and perfectly predicted branches, so that only the
// chains from one sample's state to the next bound it. Each loop runs its own arithmetic in
// CTracedValue, so the floor follows the code as it stands; a loop can run no faster than its
// floor, and how far above it it runs tells what scheduling and throughput cost.
#include "CTracedValue.h"

#include <vector>

namespace lumo::ampfloor {

struct CFloor {
    // Time per sample (per channel-sample for lanes) in steady state, in the latencies' unit; 0 for
    // fewer than 2 samples.
    double perSample = 0.0;
    // The traced outputs are, bit for bit, what the processor gives for the same input.
    bool matches = false;
};

// The tube stage's loop of one channel, with slots in stored form; the kernel (high-pass path,
// feedback path, monitor) is the one the slots select.
CFloor tubeFloor(const std::vector<double>& slots, const std::vector<double>& in, const CLatencies& latencies,
    double sampleRate);

// The tube stage's loop of two channels in lanes, as the node runs it, per channel-sample: a lane's
// clipped sample makes both lanes form the clipped part and select, so the pair's floor can exceed
// half its lanes' larger one.
CFloor tubePairFloor(const std::vector<double>& slots, const std::vector<double>& inA, const std::vector<double>& inB,
    const CLatencies& latencies, double sampleRate);

// The saturation stage's loop of one channel without a multiplying input.
CFloor saturationFloor(const std::vector<double>& slots, const std::vector<double>& in, const CLatencies& latencies,
    double sampleRate);

// The saturation stage's loop of two channels in lanes, as the node runs it, per channel-sample:
// where the lanes' drive points lie on either side of 0, both form both sides and select, and
// whether a lane is past its knee is always a select.
CFloor saturationPairFloor(const std::vector<double>& slots, const std::vector<double>& inA,
    const std::vector<double>& inB, const CLatencies& latencies, double sampleRate);

} // namespace lumo::ampfloor
