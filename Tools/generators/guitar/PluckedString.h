#pragma once
// One plucked string: a delay-line loop whose two-point average damps the highs, whose loop
// gain sets the decay, and whose first-order allpass supplies the fraction of a sample that
// the integer delay cannot, so every note is in tune. The pick's position shapes the initial
// displacement (a comb), the pickup's position shapes what is heard (another comb).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::guitar {

struct PluckSettings {
    double rate = 48000.0;
    double hz = 110.0;
    double amplitude = 1.0;
    double decayS = 3.0;           // T60 while the note is held
    double brightnessHz = 4000.0;  // the pick's attack: the excitation's low-pass corner
    double pickPosition = 0.15;    // share of the string from the bridge
    double pickupPosition = 0.12;
    uint32_t seed = 1;
};

class PluckedString {
public:
    explicit PluckedString(const PluckSettings& settings);

    // The finger comes down: from now on the loop loses 60 dB in decayS.
    void damp(double decayS);
    double next();

    // The loop's length in samples, integer delay + average + allpass: rate / hz.
    double loopDelay() const { return static_cast<double>(line.size()) + 0.5 + fraction; }

private:
    double periodGain(double decayS) const;

    double rate;
    double hz;
    std::vector<double> line;
    size_t pos = 0;
    double fraction = 0.0;
    double allpassC = 0.0;
    double allpassIn = 0.0;
    double allpassOut = 0.0;
    double previous = 0.0;
    double gain = 1.0;
    std::vector<double> heard;  // the last outputs, for the pickup comb
    size_t heardPos = 0;
};

} // namespace lumo::guitar
