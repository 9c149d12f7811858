/*
 * Follows the squared samples of one channel with one-pole averages, one per-sample loop for each
 * kind of meter, and cuts every incoming block at window ends, where the window's extreme goes
 * into a ring that supplies the held peak. Setup has to come first, because it picks the loop, the
 * coefficients and the starting state that all later blocks carry on from. Two meters of the same
 * kind can also go through one loop, each keeping its own windows and ring. Readout changes no
 * state: it takes square roots of the squared quantities and applies the gains.
 */
#include "CDSPModMeter.h"

#include "DSPOnePole.h"
#include "NumericHelpers.h"

#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumo {

namespace {

// The one-pole coefficient whose -3 dB point lies at 1 / (1.362 T) Hz.
double smoothingCoeff(double t, double rate)
{
    // The inner quotient is 2 pi / rate and the outer one divides it by 1.362 t, giving radians
    // per sample: t = 0.1 s at 48000 Hz is about 7.34 Hz, or 0.00096.
    return DSP_onePoleCoeff((6.283185307179586 / rate) / (t * 1.362));
}

} // namespace

double CDSPModMeter::usableFps(double fps, double rate)
{
    // A zero, negative or non-finite rate would divide by zero, and a zero window never ends.
    if (!(fps > 0.0) || !std::isfinite(fps))
        fps = DefaultFps;
    // At 48000 Hz the ceiling is 1500 frames per second: a request for 2000 becomes 1500, which
    // makes a window of 32 samples.
    const double highest = rate / MinFrameSamples;
    return fps > highest ? highest : fps;
}

// At 48000 Hz and 30 frames per second a window is 1600 samples. The floor of 1 is what the window
// loops rely on: with a length of 0 they would take pieces of no samples and never advance.
int CDSPModMeter::windowLength(double rate, double fps)
{
    const int w = roundToIntSaturated(rate / usableFps(fps, rate));
    return w < 1 ? 1 : w;
}

int CDSPModMeter::holdLength(double rate, double fps, double peakTime)
{
    // The hold is counted in windows, not samples: 3 s at 48000 Hz with windows of 1600 gives 90
    // entries. A peak time of 0 still gets one entry, since each window end writes to the ring.
    const int n = roundToIntSaturated(rate * peakTime / windowLength(rate, fps));
    return n < 1 ? 1 : n;
}

// The kind flags must be set before this call, as they choose the analysis and the starting value;
// difference wins if both are set. The ring is borrowed, not allocated, and its first holdLen
// entries are overwritten here.
void CDSPModMeter::setup(double rate, double fps, double peakTime, double integration, double release,
    double bias, bool withBias, double* ringStorage)
{
    windowLen = windowLength(rate, fps);
    holdLen = holdLength(rate, fps, peakTime);
    integrationTime = integration;
    releaseTime = release;
    biasTime = bias > 0.0 ? bias : MinBiasTime; // NaN too
    useBias = withBias;
    integrationCoeff = smoothingCoeff(integrationTime, rate);
    // A release under 0.1 ms gets the coefficient 1, with which the released envelope lands on the
    // mean square at once, and no near-zero time reaches the division in smoothingCoeff.
    releaseCoeff = releaseTime < 0.0001 ? 1.0 : smoothingCoeff(releaseTime, rate);
    biasCoeff = smoothingCoeff(biasTime, rate);

    if (difference)
        analysis = &CDSPModMeter::analyseDifference;
    else if (compression)
        analysis = &CDSPModMeter::analyseCompression;
    else
        analysis = &CDSPModMeter::analyseLevel;

    // The kinds that track ratios or gains start at 1, meaning no change, which also gives the
    // bias division a nonzero average from the first sample. The level kind starts from silence.
    initialValue = difference || compression ? 1.0 : 0.0;
    meanSquare1 = meanSquare2 = envelope = biasAverage = holdOutput = windowExtreme = initialValue;
    ring = ringStorage;
    // A rescan in windowEnd reads the whole ring, so entries no window has written yet must
    // already hold the neutral value.
    for (int i = 0; i < holdLen; ++i)
        ring[i] = initialValue;
    heldExtreme = initialValue;
    holdCount = holdLen;
    // The ring is filled from the top downwards, wrapping from 0 back to lastIndex.
    writePos = holdLen - 1;
    lastIndex = holdLen - 1;
    samplesLeft = windowLen;
}

// The step must store its locals back into the members before it returns, because the window end
// reads them. A window may span calls: with windows of 1600 and blocks of 1024, the first block
// leaves 576, and the second runs 576 samples, ends the window, then runs 448 and leaves 1152. On
// entry samplesLeft is at least 1.
template <class TStep>
inline void CDSPModMeter::runWindows(const double* x, const double* y, int count, TStep step)
{
    int at = 0;
    while (at < count) {
        const int n = count - at < samplesLeft ? count - at : samplesLeft;
        samplesLeft -= n;
        step(x + at, y + at, n);
        at += n;
        if (samplesLeft == 0)
            windowEndOfKind();
    }
}

// The flags are read here at every window end, while the analysis was fixed in setup, so changing
// a flag calls for a new setup to keep the two in agreement.
void CDSPModMeter::windowEndOfKind()
{
    if (difference || compression)
        windowEnd<false>();
    else
        windowEnd<true>();
}

// Each piece stops at the nearer of the two window ends. With 100 samples left in a, 300 in b,
// windows of 1600 and a count of 512, the pieces are 100, 200 and 212, with a's window ending
// after the first and b's after the second.
template <class TStep>
inline void CDSPModMeter::runWindowsPair(CDSPModMeter& a, CDSPModMeter& b, int count, TStep step)
{
    int at = 0;
    while (at < count) {
        int n = count - at;
        n = n < a.samplesLeft ? n : a.samplesLeft;
        n = n < b.samplesLeft ? n : b.samplesLeft;
        a.samplesLeft -= n;
        b.samplesLeft -= n;
        step(at, n);
        at += n;
        if (a.samplesLeft == 0)
            a.windowEndOfKind();
        if (b.samplesLeft == 0)
            b.windowEndOfKind();
    }
}

// Keeps heldExtreme equal to the best of the ring without scanning it each time; holdCount is the
// number of further window ends before the held entry is overwritten.
template <bool Max>
void CDSPModMeter::windowEnd()
{
    auto atLeastAsGood = [](double a, double b) { return Max ? a >= b : a <= b; };
    ring[writePos] = windowExtreme;
    writePos = writePos == 0 ? lastIndex : writePos - 1;
    // A tie counts as a win, so that the newer entry restarts the hold. With three entries
    // lastIndex is 2: the next two window ends count down to 0, and the third overwrites the entry
    // and has to rescan.
    if (atLeastAsGood(windowExtreme, heldExtreme)) {
        heldExtreme = windowExtreme;
        holdCount = lastIndex;
    } else if (holdCount > 0) {
        --holdCount;
    } else {
        // The held entry has just been overwritten: the best of the ring, oldest to newest, a
        // newer entry winning a tie; it stays valid until its own entry is overwritten.
        int i = writePos;
        // After the move above, writePos is on the oldest entry, the next to be overwritten.
        // Walking down from it goes towards newer ones, so an entry at distance d survives d more
        // window ends, which is exactly the new holdCount.
        double best = ring[i];
        int distance = 0;
        for (int step = 1; step <= lastIndex; ++step) {
            i = i == 0 ? lastIndex : i - 1;
            if (atLeastAsGood(ring[i], best)) {
                best = ring[i];
                distance = step;
            }
        }
        heldExtreme = best;
        holdCount = distance;
    }
    holdOutput = heldExtreme;
    // The next window starts from the envelope as it stands, not from the neutral value, so its
    // extreme is meaningful even before its first sample.
    windowExtreme = envelope;
    samplesLeft = windowLen;
}

// The envelope jumps up to a higher mean square and falls towards a lower one at the release rate:
// from 0.5 with a mean square of 0.3 and kr = 0.1 it goes to 0.48.
void CDSPModMeter::analyseLevel(const double* x, const double* y, int count)
{
    runWindows(x, y, count, [this](const double* in, const double*, int n) {
        const double ki = integrationCoeff, kr = releaseCoeff;
        double ms = meanSquare1, env = envelope, ext = windowExtreme;
        for (int i = 0; i < n; ++i) {
            const double s = in[i] * in[i];
            ms += (s - ms) * ki;
            // Both ways computed and one selected: a rising or falling level is not a
            // predictable branch on music.
            const double released = env + (ms - env) * kr;
            env = ms > env ? ms : released;
            // The raw squared sample competes too, so a transient too short to move the mean
            // square still reaches the peak.
            const double m = s > ext ? s : ext;
            ext = env > m ? env : m;
        }
        meanSquare1 = ms;
        envelope = env;
        windowExtreme = ext;
    });
}

// The mirror image of the level loop, on a gain signal: the envelope drops at once to a lower mean
// square and recovers upwards at the release rate, and the extreme is the smallest value seen.
template <bool Bias>
inline void CDSPModMeter::compressionSteps(const double* in, int n)
{
    const double ki = integrationCoeff, kr = releaseCoeff, kb = biasCoeff;
    double ms = meanSquare1, env = envelope, ext = windowExtreme, avg = biasAverage;
    for (int i = 0; i < n; ++i) {
        const double s = in[i] * in[i];
        double r = s;
        if constexpr (Bias) {
            // Relative to the gain's long-term average before this sample.
            r = s / avg;
            // Updated after the division, so a sample is not compared with an average it has
            // already moved. With avg = 0.5, s = 0.25 and kb = 0.01, r is 0.5 and avg then becomes
            // 0.4975.
            avg += (s - avg) * kb;
        }
        ms += (r - ms) * ki;
        const double released = env + (ms - env) * kr;
        env = env > ms ? ms : released;
        const double m = r < ext ? r : ext;
        ext = env < m ? env : m;
    }
    meanSquare1 = ms;
    envelope = env;
    windowExtreme = ext;
    biasAverage = avg;
}

void CDSPModMeter::analyseCompression(const double* x, const double* y, int count)
{
    // The switch is tested once per block and passed on as a template argument, which keeps it out
    // of the per-sample loop.
    if (useBias)
        runWindows(x, y, count, [this](const double* in, const double*, int n) { compressionSteps<true>(in, n); });
    else
        runWindows(x, y, count, [this](const double* in, const double*, int n) { compressionSteps<false>(in, n); });
}

void CDSPModMeter::analyseDifference(const double* x, const double* y, int count)
{
    if (!useBias) {
        // No windows and no hold: the readout is the ratio of the two mean squares.
        const double ki = integrationCoeff;
        double ms1 = meanSquare1, ms2 = meanSquare2;
        for (int i = 0; i < count; ++i) {
            ms1 += (x[i] * x[i] - ms1) * ki;
            ms2 += (y[i] * y[i] - ms2) * ki;
        }
        meanSquare1 = ms1;
        meanSquare2 = ms2;
        return;
    }
    // There is no release in this kind: the envelope is simply the current ratio over its average.
    runWindows(x, y, count, [this](const double* in1, const double* in2, int n) {
        const double ki = integrationCoeff, kb = biasCoeff;
        double ms1 = meanSquare1, ms2 = meanSquare2, env = envelope, ext = windowExtreme, avg = biasAverage;
        for (int i = 0; i < n; ++i) {
            ms1 += (in1[i] * in1[i] - ms1) * ki;
            ms2 += (in2[i] * in2[i] - ms2) * ki;
            // The small term keeps the ratio at 1 when both inputs have decayed to nothing,
            // instead of 0 / 0.
            const double r = (1e-15 + ms1) / (1e-15 + ms2);
            // Here the average takes in the current ratio before dividing, unlike
            // compressionSteps. A ratio that stays at 4 pulls the average towards 4, so the
            // envelope settles back to 1.
            avg += (r - avg) * kb;
            env = r / avg;
            ext = env < ext ? env : ext;
        }
        meanSquare1 = ms1;
        meanSquare2 = ms2;
        envelope = env;
        windowExtreme = ext;
        biasAverage = avg;
    });
}

// The flags are compared as well as the analysis because the window ends and the readout go by
// them. Coefficients, window lengths and hold lengths may differ, as each lane or meter carries
// its own.
bool CDSPModMeter::canPair(const CDSPModMeter& a, const CDSPModMeter& b)
{
    return a.analysis == b.analysis && a.analysis != &CDSPModMeter::analyseNothing && a.useBias == b.useBias &&
        a.difference == b.difference && a.compression == b.compression;
}

#if defined(__SSE2__)

namespace {

// Lane 0 holds the first meter, lane 1 the second.
inline __m128d lanes(double first, double second)
{
    // The intrinsic takes the high lane first, hence the swapped order.
    return _mm_set_pd(second, first);
}

inline void split(__m128d v, double& first, double& second)
{
    first = _mm_cvtsd_f64(v);
    second = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// mask ? yes : no, lane by lane.
inline __m128d select(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// mask ? level : released, lane by lane, for the envelopes' step. A smoothed level rises or
// falls for long runs, so branching on the lanes agreeing is well predicted and, unlike the
// blend, leaves the level's own recursion as the only one the next sample waits for.
inline __m128d follow(__m128d mask, __m128d level, __m128d released)
{
    // Bit 0 is lane 0 and bit 1 lane 1: 3 means both take the level, while 1 or 2 means they
    // differ and need the blend.
    const int rising = _mm_movemask_pd(mask);
    if (rising == 0)
        return released;
    if (rising == 3)
        return level;
    return select(mask, level, released);
}

// The lanes' samples at i: the scalar loops' in[i] of each meter.
inline __m128d sampleAt(const double* first, const double* second, int i)
{
    return _mm_set_pd(second[i], first[i]);
}

} // namespace

// Each lane below is the matching scalar loop above, operation for operation; MAXPD(a, b) and
// MINPD(a, b) are exactly a > b ? a : b and a < b ? a : b, NaNs included.
void CDSPModMeter::analysePair(CDSPModMeter& a, const double* xa, const double* ya, CDSPModMeter& b,
    const double* xb, const double* yb, int count)
{
    const __m128d ki = lanes(a.integrationCoeff, b.integrationCoeff);
    const __m128d kr = lanes(a.releaseCoeff, b.releaseCoeff);
    const __m128d kb = lanes(a.biasCoeff, b.biasCoeff);
    // Only a is asked for its kind and bias switch; canPair has to have established that b
    // matches.
    if (a.analysis == &CDSPModMeter::analyseDifference && !a.useBias) {
        __m128d ms1 = lanes(a.meanSquare1, b.meanSquare1), ms2 = lanes(a.meanSquare2, b.meanSquare2);
        for (int i = 0; i < count; ++i) {
            const __m128d x = sampleAt(xa, xb, i), y = sampleAt(ya, yb, i);
            ms1 = _mm_add_pd(ms1, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(x, x), ms1), ki));
            ms2 = _mm_add_pd(ms2, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(y, y), ms2), ki));
        }
        split(ms1, a.meanSquare1, b.meanSquare1);
        split(ms2, a.meanSquare2, b.meanSquare2);
        return;
    }
    if (a.analysis == &CDSPModMeter::analyseDifference) {
        const __m128d tiny = _mm_set1_pd(1e-15);
        runWindowsPair(a, b, count, [&](int at, int n) {
            // State is loaded afresh for each piece and split back after it, since a window end
            // between pieces reads the members and restarts windowExtreme.
            __m128d ms1 = lanes(a.meanSquare1, b.meanSquare1), ms2 = lanes(a.meanSquare2, b.meanSquare2);
            __m128d env = lanes(a.envelope, b.envelope), ext = lanes(a.windowExtreme, b.windowExtreme);
            __m128d avg = lanes(a.biasAverage, b.biasAverage);
            for (int i = at; i < at + n; ++i) {
                const __m128d x = sampleAt(xa, xb, i), y = sampleAt(ya, yb, i);
                ms1 = _mm_add_pd(ms1, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(x, x), ms1), ki));
                ms2 = _mm_add_pd(ms2, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(y, y), ms2), ki));
                const __m128d r = _mm_div_pd(_mm_add_pd(tiny, ms1), _mm_add_pd(tiny, ms2));
                avg = _mm_add_pd(avg, _mm_mul_pd(_mm_sub_pd(r, avg), kb));
                env = _mm_div_pd(r, avg);
                // The operand order matters: if either is a NaN the instruction returns the
                // second, just as the scalar comparison falls through to ext.
                ext = _mm_min_pd(env, ext);
            }
            split(ms1, a.meanSquare1, b.meanSquare1);
            split(ms2, a.meanSquare2, b.meanSquare2);
            split(env, a.envelope, b.envelope);
            split(ext, a.windowExtreme, b.windowExtreme);
            split(avg, a.biasAverage, b.biasAverage);
        });
        return;
    }
    if (a.analysis == &CDSPModMeter::analyseCompression) {
        // The bias switch arrives as a type, so that if constexpr can read it inside the nested
        // lambda and each version is built without the test.
        const auto compression = [&](auto withBias) {
            runWindowsPair(a, b, count, [&](int at, int n) {
                __m128d ms = lanes(a.meanSquare1, b.meanSquare1), env = lanes(a.envelope, b.envelope);
                __m128d ext = lanes(a.windowExtreme, b.windowExtreme), avg = lanes(a.biasAverage, b.biasAverage);
                for (int i = at; i < at + n; ++i) {
                    const __m128d x = sampleAt(xa, xb, i);
                    const __m128d s = _mm_mul_pd(x, x);
                    __m128d r = s;
                    if constexpr (decltype(withBias)::value) {
                        r = _mm_div_pd(s, avg);
                        avg = _mm_add_pd(avg, _mm_mul_pd(_mm_sub_pd(s, avg), kb));
                    }
                    ms = _mm_add_pd(ms, _mm_mul_pd(_mm_sub_pd(r, ms), ki));
                    const __m128d released = _mm_add_pd(env, _mm_mul_pd(_mm_sub_pd(ms, env), kr));
                    env = follow(_mm_cmpgt_pd(env, ms), ms, released);
                    ext = _mm_min_pd(env, _mm_min_pd(r, ext));
                }
                split(ms, a.meanSquare1, b.meanSquare1);
                split(env, a.envelope, b.envelope);
                split(ext, a.windowExtreme, b.windowExtreme);
                split(avg, a.biasAverage, b.biasAverage);
            });
        };
        if (a.useBias)
            compression(std::true_type{});
        else
            compression(std::false_type{});
        return;
    }
    // What remains is the level kind, the only other one canPair lets through.
    runWindowsPair(a, b, count, [&](int at, int n) {
        __m128d ms = lanes(a.meanSquare1, b.meanSquare1), env = lanes(a.envelope, b.envelope);
        __m128d ext = lanes(a.windowExtreme, b.windowExtreme);
        for (int i = at; i < at + n; ++i) {
            const __m128d x = sampleAt(xa, xb, i);
            const __m128d s = _mm_mul_pd(x, x);
            ms = _mm_add_pd(ms, _mm_mul_pd(_mm_sub_pd(s, ms), ki));
            const __m128d released = _mm_add_pd(env, _mm_mul_pd(_mm_sub_pd(ms, env), kr));
            env = follow(_mm_cmpgt_pd(ms, env), ms, released);
            ext = _mm_max_pd(env, _mm_max_pd(s, ext));
        }
        split(ms, a.meanSquare1, b.meanSquare1);
        split(env, a.envelope, b.envelope);
        split(ext, a.windowExtreme, b.windowExtreme);
    });
}

#else

void CDSPModMeter::analysePair(CDSPModMeter& a, const double* xa, const double* ya, CDSPModMeter& b,
    const double* xb, const double* yb, int count)
{
    a.analyse(xa, ya, count);
    b.analyse(xb, yb, count);
}

#endif

void CDSPModMeter::readout(double& value, double& peak) const
{
    if (difference && !useBias) {
        value = std::sqrt((meanSquare1 + 1e-15) / (1e-15 + meanSquare2)) * gain;
        // Without windows there is no held extreme, so the peak is the value itself with its extra
        // gain.
        peak = value * peakGain;
    } else if (difference || compression) {
        value = std::sqrt(envelope) * gain;
        // holdOutput changes only at window ends; including the running window's extreme lets a
        // new peak show without waiting for one.
        const double m = windowExtreme < holdOutput ? windowExtreme : holdOutput;
        peak = std::sqrt(m) * gain * peakGain;
    } else {
        value = std::sqrt(envelope) * gain;
        const double m = windowExtreme > holdOutput ? windowExtreme : holdOutput;
        peak = std::sqrt(m) * gain * peakGain;
    }
    // Inverted last, with the gains already in: at unit gains a compression envelope of 0.25 reads
    // as 0.5, and inverted as 2. A held minimum thereby becomes a held maximum.
    if (inverted) {
        value = 1.0 / value;
        peak = 1.0 / peak;
    }
}

} // namespace lumo
