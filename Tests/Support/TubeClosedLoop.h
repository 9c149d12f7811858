#pragma once
// The tube kernel's control loop at rest, closed over open, at every frequency: 1 / |1 - L| for
// the loop L = K z^-1 LP(z) HP(z) the kernel runs after init (its rest's gain K with the crossover
// gain as bounded, the crossover low-pass, and the DC removal: two output high-passes, or one
// integrator around the clip in the feedback mode), on a dense grid of 1/1000 octave from 5 Hz to
// 0.45 of the rate. What a small sine at that frequency comes out louder by with the loop than
// without it, before the kernel takes the loop's mean level back.
#include "CDSPModREZuze.h"
#include "DSPTubeLoopLevel.h"

#include <cmath>
#include <complex>

namespace lumo::testsupport {

struct CTubeClosedLoopPeak {
    double db = 0.0;   // the largest closed loop's gain over the open one, in dB
    double freq = 0.0; // where, in Hz
};

inline CTubeClosedLoopPeak tubeClosedLoopPeak(const CDSPModREZuze& kernel)
{
    using C = std::complex<double>;
    const CTubeLoop& l = kernel.getLoop();
    const double k = tubeRestLoopGain(l, kernel.getLoopGain());
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
    const double h = l.feedback ? l.hpCoeff * (l.gain + l.gainDiff * k0) : l.hpCoeff;
    // The low-pass from its coefficients around z = 1: (gamma / 4) (z + 1)^2 / ((z - 1)^2 +
    // beta (z - 1) + gamma); a high-pass (1 - h)(1 - z^-1) / (1 - (1 - h) z^-1); the integrator
    // (1 - z^-1) / (1 - (1 - h g) z^-1).
    CTubeClosedLoopPeak peak;
    for (double f = 5.0; f < 0.45 * l.sampleRate; f *= 1.0006933874625807) {
        const C z = std::polar(1.0, 6.283185307179586 * f / l.sampleRate);
        const C lowPass = 0.25 * l.lpGamma * (z + 1.0) * (z + 1.0) / ((z - 1.0) * (z - 1.0) + l.lpBeta * (z - 1.0) + l.lpGamma);
        const C dc = l.feedback ? (1.0 - 1.0 / z) / (1.0 - (1.0 - h) / z)
                                : std::pow((1.0 - h) * (1.0 - 1.0 / z) / (1.0 - (1.0 - h) / z), 2.0);
        const double db = -20.0 * std::log10(std::abs(1.0 - k * lowPass * dc / z));
        if (db > peak.db)
            peak = { db, f };
    }
    return peak;
}

} // namespace lumo::testsupport
