#include "CabinetModel.h"

#include "Biquad.h"
#include "NoiseSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace lumo::impulses {

using generators::Biquad;
using generators::NoiseSource;

namespace {

constexpr double Rate = ImpulseRate;
constexpr double PeakLevel = 0.8912509381337456; // -1 dBFS
// Below about a cone's size the microphone hears the cone as a surface, not a point: direct
// level stops growing, so reflections keep their weight on a close microphone.
constexpr double NearFieldM = 0.1;

// Adds a reflection: gain at a (fractional) delay, through the absorption of its surface.
void addReflection(std::vector<double>& out, double delaySamples, double gain, double absorptionHz)
{
    const auto at = static_cast<size_t>(delaySamples);
    const double frac = delaySamples - static_cast<double>(at);
    Biquad absorption = Biquad::onePoleLowPass(Rate, absorptionHz);
    for (size_t i = at; i < out.size(); ++i)
        out[i] += absorption.process(i == at ? gain * (1.0 - frac) : i == at + 1 ? gain * frac : 0.0);
}

// The excitation of the chain: the direct sound after the pre-delay, the early reflections
// of floor, rear wall and front wall, and the room's decaying tail.
std::vector<double> excitation(const ImpulseEntry& entry, int frames)
{
    const Cabinet& cab = *entry.cabinet;
    std::vector<double> out(static_cast<size_t>(frames), 0.0);
    const double d = entry.placement.distanceCm / 100.0;
    const double dEff = std::max(d, NearFieldM);
    const double pre = d / SpeedOfSound * Rate;
    const auto direct = static_cast<size_t>(std::lround(pre));
    if (direct < out.size())
        out[direct] = 1.0;

    // Floor: speaker and microphone at the same height above it.
    const double floorPath = std::hypot(dEff, 2.0 * cab.speakerHeightM);
    addReflection(out, pre + (floorPath - dEff) / SpeedOfSound * Rate, 0.7 * dEff / floorPath, 6000.0);
    // Rear wave: leaves the back of the cone inverted, reaches the wall behind the box and comes
    // round it; a closed back lets only a little of it through.
    const double rearPath = dEff + cab.depthM + 2.0 * cab.rearWallM;
    addReflection(out, pre + (rearPath - dEff) / SpeedOfSound * Rate,
                  -(cab.openBack ? 0.9 : 0.15) * dEff / rearPath, 2500.0);
    // The wall the speaker faces, three metres away.
    const double frontPath = dEff + 6.0;
    addReflection(out, pre + (frontPath - dEff) / SpeedOfSound * Rate, 0.5 * dEff / frontPath, 4000.0);

    // The diffuse tail begins after the floor reflection and decays by 60 dB in roomDecayS.
    NoiseSource noise(static_cast<uint32_t>(entry.id));
    const auto tailStart = direct + static_cast<size_t>((floorPath - dEff) / SpeedOfSound * Rate) + 44;
    const double level = 0.004 * (1.0 + entry.placement.distanceCm / 10.0);
    const double decayPerSample = std::pow(10.0, -3.0 / (cab.roomDecayS * Rate));
    double envelope = level;
    for (size_t i = tailStart; i < out.size(); ++i) {
        out[i] += envelope * noise.next();
        envelope *= decayPerSample;
    }
    return out;
}

void run(Biquad filter, std::vector<double>& samples)
{
    filter.processInPlace(samples.data(), static_cast<int>(samples.size()));
}

void speakerAndCabinet(const ImpulseEntry& entry, std::vector<double>& x)
{
    const Cabinet& cab = *entry.cabinet;
    const Speaker& s = cab.speaker;
    const Placement& p = entry.placement;
    run(Biquad::highPass(Rate, s.resonanceHz, s.resonanceQ), x);
    if (cab.openBack) {
        // The front and rear waves cancel below the frequency whose half wavelength is the
        // path round the box.
        const double dipoleHz = SpeedOfSound / (2.0 * std::numbers::pi * (cab.depthM + 0.3));
        run(Biquad::onePoleHighPass(Rate, dipoleHz), x);
        run(Biquad::onePoleHighPass(Rate, dipoleHz), x);
    } else {
        // The enclosed air stiffens the cone: a second slope below the resonance.
        run(Biquad::highPass(Rate, 0.8 * s.resonanceHz, 0.7), x);
    }
    run(Biquad::peak(Rate, s.dipHz, 2.0, s.dipDb), x);
    // The breakup is strongest on the dust cap and fades towards the cone's edge.
    run(Biquad::peak(Rate, s.breakupHz, s.breakupQ, s.breakupDb * (1.0 - 0.5 * p.offset)), x);
    run(Biquad::lowPass(Rate, s.rollOffHz, 0.9), x);
    run(Biquad::lowPass(Rate, s.rollOffHz * 1.15, 0.6), x);
    // Standing waves between the walls of the box; an open back damps the front-to-back one.
    run(Biquad::peak(Rate, SpeedOfSound / (2.0 * cab.widthM), 5.0, cab.modeDb), x);
    run(Biquad::peak(Rate, SpeedOfSound / (2.0 * cab.heightM), 5.0, cab.modeDb * 0.8), x);
    run(Biquad::peak(Rate, SpeedOfSound / (2.0 * cab.depthM), 4.0, cab.modeDb * (cab.openBack ? 0.4 : 1.0)), x);
}

void microphoneAndPlacement(const ImpulseEntry& entry, std::vector<double>& x)
{
    const Microphone& m = *entry.microphone;
    const Placement& p = entry.placement;
    run(Biquad::highPass(Rate, m.lowCutHz, 0.7), x);
    // The proximity effect fades with distance from its value at 2.5 cm.
    run(Biquad::lowShelf(Rate, 220.0, m.proximityDb * 5.0 / (p.distanceCm + 2.5)), x);
    run(Biquad::peak(Rate, m.presenceHz, m.presenceQ, m.presenceDb), x);
    if (m.colourQ > 0.0)
        run(Biquad::peak(Rate, m.colourHz, m.colourQ, m.colourDb), x);
    else
        run(Biquad::highShelf(Rate, m.colourHz, m.colourDb), x);
    run(Biquad::lowPass(Rate, m.topHz, 0.7), x);

    // The dust cap beams its highs straight ahead; off it they pass the microphone by, and the
    // cone's edge adds warmth.
    if (p.offset < 0.5)
        run(Biquad::highShelf(Rate, 4500.0, 10.0 * (1.0 - 2.0 * p.offset)), x);
    run(Biquad::onePoleLowPass(Rate, 16000.0 * (1.0 - 0.8 * p.offset)), x);
    if (p.offset > 0.0)
        run(Biquad::peak(Rate, 350.0, 1.0, 8.0 * p.offset), x);
    if (p.angleDeg > 0.0) {
        const double s = std::sin(p.angleDeg * std::numbers::pi / 180.0);
        run(Biquad::onePoleLowPass(Rate, 18000.0 / (1.0 + 5.0 * s)), x);
        // Near and far sides of a 25 cm cone reach an angled capsule at different times.
        const auto lag = static_cast<size_t>(std::lround(0.25 * s / SpeedOfSound * Rate));
        for (size_t i = x.size(); i-- > lag;)
            x[i] += 0.5 * x[i - lag];
    }
}

} // namespace

int impulseFrames(const ImpulseEntry& entry)
{
    const double extra = (entry.cabinet->roomDecayS - 0.15) * 60000.0 + entry.placement.distanceCm * 200.0;
    const int frames = MinFrames + 64 * static_cast<int>(std::lround(std::max(extra, 0.0) / 64.0));
    return std::min(frames, MaxFrames);
}

std::vector<double> renderImpulse(const ImpulseEntry& entry)
{
    const int frames = impulseFrames(entry);
    std::vector<double> x = excitation(entry, frames);
    speakerAndCabinet(entry, x);
    microphoneAndPlacement(entry, x);

    // The last quarter fades to exactly zero along a raised cosine.
    const int fade = frames / 4;
    for (int i = 0; i < fade; ++i) {
        const double t = static_cast<double>(i + 1) / fade;
        x[static_cast<size_t>(frames - fade + i)] *= 0.5 + 0.5 * std::cos(std::numbers::pi * t);
    }
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    if (peak > 0.0)
        for (double& v : x)
            v *= PeakLevel / peak;
    return x;
}

} // namespace lumo::impulses
