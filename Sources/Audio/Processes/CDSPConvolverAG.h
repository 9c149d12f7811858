#pragma once
// The gain that levels a cabinet impulse: how much the impulse changes the level of a fixed
// test noise (4096 samples of triangular noise low-passed at 1 kHz), inverted and limited to
// +-30 dB, so that switching impulses keeps the loudness. The noise depends on the sample rate
// only, so an impulse at a rate always gives the same gain.
//
// Channels are measured separately and their power ratios averaged. Impulses longer than
// NoiseLen samples are folded modulo NoiseLen, so a measurement costs one 8192-point transform
// for the noise and three per channel whatever the impulse length. A calculation allocates
// its two work buffers from the pool allocator and frees them before it returns.
//
// Above SpanRate the burst, the fold and the transform grow by powers of two (spanOf), so that
// they cover about the same stretch of time at every rate: 4096 samples fold a 384 kHz impulse
// into its first 11 ms and sample its response at a handful of bins below 1 kHz, which misjudged
// long cabinets by several dB against the same impulse at 48 kHz. The larger transforms are
// taken for the call only (on the loader's thread, never on the audio thread).
#include "CDSPRealFFT.h"

#include "CBuffer.h"
#include "CLumoMemAllocator.h"
#include "CRanmarGen.h"
#include "CStructArray.h"

#include <cstdint>

namespace lumo {

class CDSPConvolverAG : public CCheckedObject {
public:
    static constexpr int Order = 13;
    static constexpr int FFTLen = 1 << Order;
    static constexpr int NoiseLen = FFTLen / 2;
    static constexpr double MinDB = -30.0;
    static constexpr double MaxDB = 30.0;
    // Rates up to SpanRate measure with NoiseLen samples; each doubling above it doubles them,
    // up to MaxSpan times.
    static constexpr double SpanRate = 67882.0;  // 48 kHz times the square root of 2
    static constexpr int MaxSpan = 16;

    using CChannels = CStructArray<CBuffer<double, 48, CLumoMemAllocator>, 32>;

    // Marsaglia's universal generator; the default state is the one seeds 0 and 0 give.
    using CRandom = CRanmarGen;

    // Takes its real-FFT object of order 13 for its whole life.
    CDSPConvolverAG();
    CDSPConvolverAG(const CDSPConvolverAG&) = delete;
    CDSPConvolverAG& operator=(const CDSPConvolverAG&) = delete;

    // The linear gain for the impulse, one channel per item (each at least one sample) at
    // sampleRate, within 10^(MinDB/20) .. 10^(MaxDB/20): a silent channel gives the upper
    // limit, a non-finite sample the lower one. 0 when there is no real-FFT object or no
    // channel, which no measurement gives.
    double calculate(CChannels& channels, double sampleRate);

    static double minGain();
    static double maxGain();
    // The factor (a power of two, 1 to MaxSpan) by which the burst and the transform grow at
    // sampleRate; 1 for a rate that is no number.
    static int spanOf(double sampleRate);

private:
    CDSPRealFFTKeeper fft;
};

} // namespace lumo
