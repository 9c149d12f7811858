#pragma once
// The amplifier stages' settings the benchmarks run, in the slots' stored form: the tube's
// default slots, the saturation's "Medium" amp mode at the product's drive of 0 dB, and the
// product's gate for the transient compressor.
#include <cmath>
#include <vector>

namespace lumo::bench {

// The tube's default slots, with the feedback and monitor switches given.
inline std::vector<double> tubeSlots(bool feedback, bool monitor)
{
    const double knee1 = std::pow(10.0, 12.0 / 20.0), knee2 = std::pow(10.0, 3.0 / 20.0);
    const double xoverGain = std::pow(10.0, 10.0 / 20.0);
    return { 1, 0, knee1, 1, 0, knee2, 1, 5, feedback ? 1.0 : 0.0, 0, 21000, xoverGain, 0, 3000, 2, 1, 0,
        monitor ? 1.0 : 0.0, 1, 0, 0, 0, 0, 1 };
}

// "Medium" with the detector solo given.
inline std::vector<double> saturationSlots(bool solo)
{
    return { 1, 0.001, 0.58, 0.25197033045294004, 0.33, 10200, 300, 5150, 1, solo ? 1.0 : 0.0, -0.41899967281898276 };
}

// threshold, ratio, knee, attack, release, auto-gain, outgain1, outgain2, feedback, gate, mode
inline const double ProductGate[] = { -30, 0.05, 4, 0.0005, 0.2, 1, 1, 1, 1, 1, 0 };

} // namespace lumo::bench
