#pragma once
// A plain long-double model of the reverb node, written from its formulas and sharing no code
// with it: one ring per line holding every stored sample, the damping's one-pole pair with its
// raised-cosine coefficient fades (a change during a fade waits, the latest one kept), the
// feedback gain's fade of the delay line when the time changes, the pre-delay taps and the
// normalised output gains. Slot changes are given as events at sample times; the model covers
// changes of "damp-lo", "damp-hi" and "time", which move no tap.
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace lumo::reverbtest {

using RefSignal = std::vector<long double>;

// The slot values of the product (op-count 12, vol-ramp -4 dB, delay-ramp 2.5, len-ramp 2,
// damping 100 Hz and 5500 Hz, pre-delay 50 ms, space 70 ms, time 2 s, width 75 %,
// cross-gain -18 dB, Log Up, makeup 0 dB), in the node's units.
inline std::vector<double> productSlots()
{
    return { 12.0, std::pow(10.0, -4.0 / 20.0), 2.5, 2.0, 100.0, 5500.0, 0.05, 0.07, 2.0, 0.75,
             std::pow(10.0, -18.0 / 20.0), 0.0, 1.0 };
}

inline std::vector<double> fallbackSlots()
{
    return { 3.0, 0.5, 2.0, 2.0, 5.0, 5000.0, 0.01, 0.01, 1.0, 0.0, 0.1, 0.0, 1.0 };
}

struct CEvent {
    int at;
    int slot;
    double value;
};

// nint: add one half (subtract for negatives) and truncate.
inline long nint(long double v)
{
    return static_cast<long>(v < 0 ? v - 0.5L : v + 0.5L);
}

class CRefReverb {
public:
    CRefReverb(std::vector<double> slots, double rate) : v(std::move(slots)), rate(rate)
    {
        n = static_cast<int>(nint(v[0]));
        fadeLen = static_cast<int>(nint(0.015L * rate));
        xfadeLen = static_cast<int>(nint(0.01L * rate));
        lines.resize(static_cast<size_t>(2 * n));
        compute(true);
    }

    // The two output channels for inputs in (one channel: a mono input feeding both) over
    // length samples, the events applied before the sample they name.
    std::array<RefSignal, 2> run(const std::vector<std::vector<double>>& in, int length,
                                 const std::vector<CEvent>& events = {})
    {
        for (Line& line : lines)
            line.stored.assign(static_cast<size_t>(length), 0.0L);
        std::array<RefSignal, 2> out{ RefSignal(static_cast<size_t>(length), 0.0L),
                                      RefSignal(static_cast<size_t>(length), 0.0L) };
        size_t next = 0;
        for (int t = 0; t < length; ++t) {
            bool damping = false;
            while (next < events.size() && events[next].at == t) {
                const CEvent& e = events[next++];
                if (e.slot != 4 && e.slot != 5 && e.slot != 8)
                    throw std::logic_error("the model covers damp-lo, damp-hi and time only");
                v[static_cast<size_t>(e.slot)] = e.value;
                damping = damping || e.slot != 8;
            }
            if (next > 0 && events[next - 1].at == t)
                change(damping);
            long double x[2];
            for (int k = 0; k < 2; ++k) {
                const auto& own = in[static_cast<size_t>(k) % in.size()];
                const auto& other = in[static_cast<size_t>(1 - k) % in.size()];
                x[k] = static_cast<long double>(own[static_cast<size_t>(t)])
                    + crossGain * static_cast<long double>(other[static_cast<size_t>(t)]);
            }
            for (size_t m = 0; m < lines.size(); ++m) {
                Line& line = lines[m];
                const int k = static_cast<int>(m % 2);
                const long double tap = t >= line.loop ? line.stored[static_cast<size_t>(t - line.loop)] : 0.0L;
                const long double fb = line.fbFade.weight(line.fb);
                const long double in = x[k] + fb * tap;
                const long double a1 = line.lpFade.weight(line.lp);
                const long double a2 = line.hpFade.weight(line.hp);
                line.lpState += a1 * (in - line.lpState);
                line.hpState += a2 * (line.lpState - line.hpState);
                line.stored[static_cast<size_t>(t)] = line.lpState - line.hpState;
                const long double y = t >= line.pre ? line.stored[static_cast<size_t>(t - line.pre)] : 0.0L;
                out[static_cast<size_t>(k)][static_cast<size_t>(t)] += line.gain * y;
                line.advance(fadeLen, xfadeLen);
            }
        }
        return out;
    }

    // What the model computed for line m, for the tables.
    int preDelay(int m) const { return lines[static_cast<size_t>(m)].pre; }
    int loop(int m) const { return lines[static_cast<size_t>(m)].loop; }
    long double gain(int m) const { return lines[static_cast<size_t>(m)].gain; }

private:
    // A value that fades from old to target over len samples (s = 0.5 cos(j pi / len) at
    // sample j), the next change waiting in queued.
    struct Fade {
        bool active = false;
        int j = 0;
        long double old = 0.0L;
        long double target = 0.0L;
        bool hasQueued = false;
        long double queued = 0.0L;

        long double weight(long double steady) const
        {
            if (!active)
                return steady;
            return (0.5L - s()) * target + (0.5L + s()) * old;
        }
        long double s() const { return 0.5L * std::cos(std::numbers::pi_v<long double> * j / len); }
        // After a sample: the fade's end makes target the steady value, or fades on to the
        // queued one.
        void step(long double& steady)
        {
            if (!active || ++j < len)
                return;
            if (hasQueued) {
                old = target;
                target = queued;
                hasQueued = false;
                j = 0;
            } else {
                steady = target;
                active = false;
            }
        }
        void request(long double& steady, long double value)
        {
            if (active) {
                hasQueued = true;
                queued = value;
            } else {
                active = true;
                j = 0;
                old = steady;
                target = value;
            }
        }
        int len = 0;
    };

    struct Line {
        int pre = 0;
        int loop = 0;
        long double fb = 0.0L;
        long double gain = 0.0L;
        long double lp = 0.0L;
        long double hp = 0.0L;
        long double lpState = 0.0L;
        long double hpState = 0.0L;
        Fade lpFade;
        Fade hpFade;
        Fade fbFade;
        std::vector<long double> stored;

        void advance(int fadeLen, int xfadeLen)
        {
            lpFade.len = hpFade.len = fadeLen;
            fbFade.len = xfadeLen;
            lpFade.step(lp);
            hpFade.step(hp);
            fbFade.step(fb);
        }
    };

    static long double coef(long double f, long double rate)
    {
        const long double c = 2.0L - std::cos(2.0L * std::numbers::pi_v<long double> * f / rate);
        return 1.0L - c + std::sqrt(c * c - 1.0L);
    }

    // The lines' values from the slots; at first everything at once.
    void compute(bool first)
    {
        const long double volStep = std::pow(static_cast<long double>(v[1]), 1.0L / (2 * n));
        const long double r = std::pow(static_cast<long double>(v[2]), 1.0L / n);
        const bool logUp = nint(v[11]) == 0;
        const long double step = logUp ? r : 1.0L / r;
        const long double p0 = logUp ? v[6] : v[6] * static_cast<long double>(v[2]) / r;
        const long double q = std::pow(static_cast<long double>(v[3]), 1.0L / n);
        const long double t60 = 1.5L * v[8];
        const long double w[2] = { 1.0L, 1.0L + 0.02L * v[9] * v[9] };
        crossGain = v[10];
        long double sum = 0.0L;
        for (int s = 0; s < n; ++s) {
            const long double ps = p0 * std::pow(step, static_cast<long double>(s));
            const long double ss = v[7] * std::pow(q, static_cast<long double>(s));
            const long double fb = std::pow(0.001L, ss / t60);
            for (int k = 0; k < 2; ++k) {
                Line& line = lines[static_cast<size_t>(2 * s + k)];
                line.pre = static_cast<int>(nint(ps * rate * w[(s + k) % 2]));
                line.loop = std::max(32, static_cast<int>(nint(rate * ss)));
                if (first)
                    line.fb = fb;
                else if (line.fbFade.active) {
                    // A request equal to the running target empties the queue.
                    line.fbFade.hasQueued = fb != line.fbFade.target;
                    line.fbFade.queued = fb;
                } else if (fb != line.fb)
                    line.fbFade.request(line.fb, fb);
                line.gain = std::pow(volStep, static_cast<long double>(2 * s + k));
                sum += line.gain / 2;
            }
        }
        for (Line& line : lines)
            line.gain *= 2.0L * (n / 48.0L + 0.5L) * v[12] / sum;
        if (first)
            for (Line& line : lines) {
                line.lp = coef(v[5], rate);
                line.hp = coef(v[4], rate);
            }
    }

    void change(bool damping)
    {
        compute(false);
        if (damping)
            for (Line& line : lines) {
                line.lpFade.request(line.lp, coef(v[5], rate));
                line.hpFade.request(line.hp, coef(v[4], rate));
            }
    }

    std::vector<double> v;
    long double rate;
    int n = 0;
    int fadeLen = 0;
    int xfadeLen = 0;
    long double crossGain = 0.0L;
    std::vector<Line> lines;
};

} // namespace lumo::reverbtest
