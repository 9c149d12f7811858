#include "PluckedString.h"

#include "Biquad.h"
#include "NoiseSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumo::guitar {

PluckedString::PluckedString(const PluckSettings& settings) : rate(settings.rate), hz(settings.hz)
{
    // The average delays by half a sample; the allpass takes a fraction in 0.1 .. 1.1, where
    // its phase delay stays flat enough and its pole well inside the circle.
    const double period = rate / hz;
    const auto length = static_cast<size_t>(std::max(2.0, std::floor(period - 0.5 - 0.1)));
    fraction = period - 0.5 - static_cast<double>(length);
    // Exact phase delay `fraction` at the fundamental.
    const double w = 2.0 * std::numbers::pi * hz / rate;
    allpassC = std::sin(w * (1.0 - fraction) / 2.0) / std::sin(w * (1.0 + fraction) / 2.0);
    gain = periodGain(settings.decayS);

    // The pluck: seeded noise, low-passed by the pick, with the harmonics that have a node at
    // the pick position taken out.
    line.assign(length, 0.0);
    generators::NoiseSource source(settings.seed);
    generators::Biquad pick = generators::Biquad::onePoleLowPass(rate, settings.brightnessHz);
    std::vector<double> noise(length);
    for (double& v : noise)
        v = pick.process(source.next());
    const auto pickLag = static_cast<size_t>(std::lround(settings.pickPosition * static_cast<double>(length)));
    double mean = 0.0;
    for (size_t i = 0; i < length; ++i) {
        line[i] = noise[i] - (i >= pickLag ? noise[i - pickLag] : 0.0);
        mean += line[i];
    }
    mean /= static_cast<double>(length);
    for (double& v : line)
        v = (v - mean) * settings.amplitude;

    const auto pickupLag = static_cast<size_t>(std::lround(settings.pickupPosition * period));
    heard.assign(std::max<size_t>(pickupLag, 1), 0.0);
}

double PluckedString::periodGain(double decayS) const
{
    return std::pow(10.0, -3.0 / (decayS * hz));
}

void PluckedString::damp(double decayS)
{
    gain = periodGain(decayS);
}

double PluckedString::next()
{
    const double y = line[pos];
    const double averaged = gain * 0.5 * (y + previous);
    previous = y;
    const double tuned = allpassC * averaged + allpassIn - allpassC * allpassOut;
    allpassIn = averaged;
    allpassOut = tuned;
    line[pos] = tuned;
    pos = pos + 1 == line.size() ? 0 : pos + 1;

    // The pickup hears the string's motion minus its reflection from the bridge.
    const double out = y - heard[heardPos];
    heard[heardPos] = y;
    heardPos = heardPos + 1 == heard.size() ? 0 : heardPos + 1;
    return out;
}

} // namespace lumo::guitar
