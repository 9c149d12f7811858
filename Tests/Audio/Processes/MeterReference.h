/*
 * Runs a scalar level meter one sample at a time, giving tests a value and a peak to compare
 * against. Each call to sample smooths squared input and tracks an envelope and the running
 * window's extreme; every w samples windowEnd moves that extreme into a ring covering the last n
 * windows. A readout can be taken between any two samples, since it changes no state. The kind
 * without bias that takes a difference skips the envelope and the windows altogether.
 */
#pragma once
// The level meter's plain loop, in long double, written from the kernel's formulas alone: the
// kernel's tests and the meter node's tests compare with it.
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumo::meterref {

using LD = long double;

struct CKind {
    const char* name;
    bool difference, compression, useBias;
};
inline const CKind Kinds[] = {
    { "level", false, false, false },
    { "compression", false, true, false },
    { "compression with bias", false, true, true },
    { "difference", true, false, false },
    { "difference with bias", true, false, true },
};

struct CTimes {
    double fps = 40.0, peak = 1.0, integration = 0.01, release = 0.0, bias = 1.0;
};

// ---- The plain loop --------------------------------------------------------------

class CRefMeter {
public:
    CRefMeter(const CKind& kind, double rate, const CTimes& t) : kind(kind)
    {
        // Window length in samples, then windows per peak hold, both rounded: at 48000 Hz with the
        // defaults, w = 1200 and n = 40.
        w = static_cast<int>(std::floor(rate / t.fps + 0.5));
        n = std::max(1, static_cast<int>(std::floor(rate * t.peak / w + 0.5)));
        // Coefficients as the product evaluates them, in double: for long times 1 - d and
        // d^2 - 1 cancel, and the double result is what defines the meter's smoothing.
        auto a = [rate](double time) {
            const double om = (6.283185307179586 / rate) / (time * 1.362);
            const double d = 2.0 - std::cos(om);
            return 1.0 - d + std::sqrt(d * d - 1.0);
        };
        ki = a(t.integration);
        kr = t.release < 0.0001 ? 1.0L : a(t.release);
        kb = a(t.bias > 0.0 ? t.bias : 0.001);
        maxKind = !kind.difference && !kind.compression;
        // Kinds that track minima start from a ratio of 1, the maximum kind from silence.
        const LD init = maxKind ? 0.0L : 1.0L;
        ms1 = ms2 = env = avg = holdOut = ext = held = init;
        ring.assign(static_cast<size_t>(n), init);
        count = n;
        pos = n - 1;
        left = w;
    }

    bool better(LD a, LD b) const { return maxKind ? a >= b : a <= b; }

    void sample(LD x, LD y)
    {
        if (kind.difference && !kind.useBias) {
            ms1 += (x * x - ms1) * ki;
            ms2 += (y * y - ms2) * ki;
            return;
        }
        const LD s = x * x;
        if (kind.difference) {
            ms1 += (s - ms1) * ki;
            ms2 += (y * y - ms2) * ki;
            // The small offsets keep the ratio at 1 when both inputs are silent.
            const LD r = (1e-15L + ms1) / (1e-15L + ms2);
            // The average takes in r before dividing it, whereas the compression branch divides by
            // the average from before this sample.
            avg += (r - avg) * kb;
            env = r / avg;
            ext = std::min(env, ext);
        } else if (kind.compression) {
            LD v = s;
            if (kind.useBias) {
                v = s / avg;
                avg += (s - avg) * kb;
            }
            ms1 += (v - ms1) * ki;
            env = env > ms1 ? ms1 : env + (ms1 - env) * kr;
            // The unsmoothed v counts too, so a single-sample dip reaches the peak.
            ext = std::min(env, std::min(v, ext));
        } else {
            ms1 += (s - ms1) * ki;
            env = ms1 > env ? ms1 : env + (ms1 - env) * kr;
            ext = std::max(env, std::max(s, ext));
        }
        if (--left == 0)
            windowEnd();
    }

    void windowEnd()
    {
        ring[static_cast<size_t>(pos)] = ext;
        // Writing runs downwards, so pos now names the oldest entry, the next to be overwritten.
        pos = pos == 0 ? n - 1 : pos - 1;
        if (better(ext, held)) {
            held = ext;
            count = n - 1;
        } else if (count > 0) {
            --count;
        } else {
            // The held extreme is about to leave the ring: scan from oldest to newest. Ties go to
            // the newer entry, and its distance is how many windows it survives before another
            // scan.
            int i = pos, best = pos, dist = 0;
            for (int step = 1; step < n; ++step) {
                i = i == 0 ? n - 1 : i - 1;
                if (better(ring[static_cast<size_t>(i)], ring[static_cast<size_t>(best)])) {
                    best = i;
                    dist = step;
                }
            }
            held = ring[static_cast<size_t>(best)];
            count = dist;
        }
        holdOut = held;
        // The next window starts from the current envelope, not from a neutral value.
        ext = env;
        left = w;
        ++windowsEnded;
    }

    void readout(LD gain, LD peakGain, LD& value, LD& peak) const
    {
        if (kind.difference && !kind.useBias) {
            value = std::sqrt((ms1 + 1e-15L) / (1e-15L + ms2)) * gain;
            peak = value * peakGain;
        } else {
            value = std::sqrt(env) * gain;
            // The unfinished window's extreme is included, so a new peak shows before its window
            // ends.
            peak = std::sqrt(maxKind ? std::max(ext, holdOut) : std::min(ext, holdOut)) * gain * peakGain;
        }
    }

    int windowsEnded = 0;

private:
    CKind kind;
    bool maxKind;
    int w, n, count, pos, left;
    LD ki, kr, kb, ms1, ms2, env, avg, holdOut, ext, held;
    std::vector<LD> ring;
};

inline bool within(double got, LD expected, double tolerance)
{
    // Equality first lets matching infinities pass; an expected zero accepts only zero.
    if (static_cast<LD>(got) == expected)
        return true;
    return std::fabs(static_cast<LD>(got) - expected) <= tolerance * std::fabs(expected);
}

} // namespace lumo::meterref
