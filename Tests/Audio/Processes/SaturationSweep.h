#pragma once
// A seeded sweep of the saturation stage's settings over the ranges the product lets a user reach
// (Drive -10 to +60 dB, the three hardnesses 0.001 to 0.999, Bias 0 to 1, Low-pass 1 to 22 kHz,
// the detector's band 1 Hz to 22 kHz, its gain 0 to +24 dB, Drive level -0.75 to 0.2), in the
// slots' stored form, at 44.1, 48 and 96 kHz. Each value is at one of its ends a quarter of the
// time and otherwise anywhere on its taper (decibels, octaves or linear), so that corners where
// several values sit at their ends together come up often. Shared by the update's cost tool and
// the test that the update's results stay what they are.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lumo::bench {

struct CSaturationSetting {
    double rate = 48000.0;
    // drive, hardness1, hardness2, hardnessN, bias1, lp-freq, x-hp-freq, x-lp-freq, x-gain, x-solo,
    // out-gain-corr
    std::vector<double> slots;
};

inline constexpr double SweepRates[] = { 44100.0, 48000.0, 96000.0 };

class CSaturationSweep {
public:
    explicit CSaturationSweep(uint64_t seed) : random(seed) {}

    CSaturationSetting next()
    {
        CSaturationSetting s;
        s.rate = SweepRates[std::uniform_int_distribution<int>(0, 2)(random)];
        const auto linear = [this](double low, double high) {
            const double f = fraction();
            return f < 1.0 ? low + f * (high - low) : high;
        };
        const auto ratio = [&](double lowDb, double highDb) { return std::pow(10.0, linear(lowDb, highDb) / 20.0); };
        const auto octaves = [this](double low, double high) { return low * std::pow(high / low, fraction()); };
        s.slots = { ratio(-10.0, 60.0), linear(0.001, 0.999), linear(0.001, 0.999), linear(0.001, 0.999),
            linear(0.0, 1.0), octaves(1000.0, 22000.0), octaves(1.0, 22000.0), octaves(1.0, 22000.0), ratio(0.0, 24.0),
            0.0, linear(-0.75, 0.2) };
        return s;
    }

private:
    // Where a value lies between its ends on its taper: at either end an eighth of the time each,
    // otherwise anywhere.
    double fraction()
    {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        if (u < 0.125)
            return 0.0;
        if (u < 0.25)
            return 1.0;
        return (u - 0.25) / 0.75;
    }

    std::mt19937_64 random;
};

} // namespace lumo::bench
