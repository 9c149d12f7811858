// The amplifier and metering kernels alone, per channel, on 512-sample blocks at 48 kHz: each
// tube kernel, each saturation loop, the transient compressor's gain computer (the product's gate,
// on one channel and on two in one pass, and the legacy detectors), one compressor update (its
// calibration run included), and each level meter kind.
// The signal is a guitar-like level: noise shaped by a decaying envelope, repeated.
//
// Each run reports "time/sample". There is no library doing the same work to run beside them:
// the figures are read against the budgets of the modules through the graph (tube 8 ns,
// saturation 15 ns, compressor 18 ns, meter 3 ns per channel-sample), which also carry the graph's own cost.
#include "AmpBenchSignals.h"
#include "AmpBenchSlots.h"
#include "CDSPModMeter.h"
#include "CDSPModREZuze.h"
#include "CDSPModTransComp.h"
#include "CDSPModVizUvez.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace lumo;
using bench::ProductGate;
using bench::guitarLikeSignal;
using bench::saturationSlots;
using bench::tubeSlots;

namespace {

constexpr int AmpKernelsBlockLength = 512;
constexpr double AmpKernelsRate = 48000.0;

void ampKernelsPerSample(benchmark::State& state)
{
    state.counters["time/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * AmpKernelsBlockLength,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TubeKernel(benchmark::State& state, bool feedback, bool monitor)
{
    CDSPModREZuze k;
    const std::vector<double> slots = tubeSlots(feedback, monitor);
    k.applySlots(slots.data(), AmpKernelsRate);
    const std::vector<double> in = guitarLikeSignal(1.0);
    std::vector<double> out(AmpKernelsBlockLength);
    size_t at = 0;
    for (auto _ : state) {
        k.process(in.data() + at, out.data(), AmpKernelsBlockLength);
        at = (at + AmpKernelsBlockLength) % in.size();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ampKernelsPerSample(state);
}

BENCHMARK_CAPTURE(BM_TubeKernel, highpass, false, false);
BENCHMARK_CAPTURE(BM_TubeKernel, feedback, true, false);
BENCHMARK_CAPTURE(BM_TubeKernel, monitor, false, true);

// Two channels in one pass, as the nodes run them: run(inLeft, outLeft, inRight, outRight) on
// blocks three apart; "time/sample" is per channel-sample.
template <class TRun>
void pairLoop(benchmark::State& state, TRun run, const std::vector<double>& in = guitarLikeSignal(1.0))
{
    std::vector<double> outLeft(AmpKernelsBlockLength), outRight(AmpKernelsBlockLength);
    size_t at = 0;
    for (auto _ : state) {
        run(in.data() + at, outLeft.data(), in.data() + (at + 3 * AmpKernelsBlockLength) % in.size(), outRight.data());
        at = (at + AmpKernelsBlockLength) % in.size();
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    state.counters["time/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * AmpKernelsBlockLength * 2,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TubeKernelPair(benchmark::State& state, bool feedback, bool monitor)
{
    CDSPModREZuze left, right;
    const std::vector<double> slots = tubeSlots(feedback, monitor);
    left.applySlots(slots.data(), AmpKernelsRate);
    right.applySlots(slots.data(), AmpKernelsRate);
    pairLoop(state, [&](const double* inL, double* outL, const double* inR, double* outR) {
        CDSPModREZuze::processPair(left, inL, outL, right, inR, outR, AmpKernelsBlockLength);
    });
}

BENCHMARK_CAPTURE(BM_TubeKernelPair, highpass, false, false);
BENCHMARK_CAPTURE(BM_TubeKernelPair, feedback, true, false);
BENCHMARK_CAPTURE(BM_TubeKernelPair, monitor, false, true);

// The "Medium" amp mode at the product's drive of 0 dB, with the detector solo given; the
// multiplying input, when there is one, is a constant 1.
void BM_SatKernel(benchmark::State& state, bool factor, bool solo)
{
    const std::vector<double> slots = saturationSlots(solo);
    CDSPModVizUvez s;
    s.applySlots(slots.data(), AmpKernelsRate);
    const std::vector<double> in = guitarLikeSignal(1.0);
    const std::vector<double> ones(AmpKernelsBlockLength, 1.0);
    std::vector<double> out(AmpKernelsBlockLength);
    size_t at = 0;
    for (auto _ : state) {
        s.process(in.data() + at, factor ? ones.data() : nullptr, out.data(), AmpKernelsBlockLength);
        at = (at + AmpKernelsBlockLength) % in.size();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ampKernelsPerSample(state);
}
BENCHMARK_CAPTURE(BM_SatKernel, plain, false, false);
BENCHMARK_CAPTURE(BM_SatKernel, solo, false, true);
BENCHMARK_CAPTURE(BM_SatKernel, factor, true, false);
BENCHMARK_CAPTURE(BM_SatKernel, factor_solo, true, true);

// The saturation loops two channels at a time, in lanes or (the path the lanes replaced) with
// their scalar steps interleaved.
void BM_SatKernelPair(benchmark::State& state, bool factor, bool solo, bool lanes)
{
    const std::vector<double> slots = saturationSlots(solo);
    CDSPModVizUvez left, right;
    left.applySlots(slots.data(), AmpKernelsRate);
    right.applySlots(slots.data(), AmpKernelsRate);
    const std::vector<double> ones(AmpKernelsBlockLength, 1.0);
    const double* f = factor ? ones.data() : nullptr;
    const auto run = lanes ? &CDSPModVizUvez::processPair : &CDSPModVizUvez::processPairScalar;
    pairLoop(state, [&](const double* inL, double* outL, const double* inR, double* outR) {
        run(left, inL, f, outL, right, inR, f, outR, AmpKernelsBlockLength);
    });
}
BENCHMARK_CAPTURE(BM_SatKernelPair, plain, false, false, true);
BENCHMARK_CAPTURE(BM_SatKernelPair, solo, false, true, true);
BENCHMARK_CAPTURE(BM_SatKernelPair, factor, true, false, true);
BENCHMARK_CAPTURE(BM_SatKernelPair, factor_solo, true, true, true);
BENCHMARK_CAPTURE(BM_SatKernelPair, plain_scalar, false, false, false);
BENCHMARK_CAPTURE(BM_SatKernelPair, solo_scalar, false, true, false);
BENCHMARK_CAPTURE(BM_SatKernelPair, factor_scalar, true, false, false);
BENCHMARK_CAPTURE(BM_SatKernelPair, factor_solo_scalar, true, true, false);


// The gate's input: the guitar-like level, or with tone BM_Chain's steady tone (0.3 sin 0.0131 n
// over each block), which keeps the gate open but near the zero crossings.
std::vector<double> gateInput(bool tone)
{
    if (!tone)
        return guitarLikeSignal(0.5);
    std::vector<double> v(AmpKernelsBlockLength * 16);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.3 * std::sin(0.0131 * static_cast<double>(i % AmpKernelsBlockLength + 1));
    return v;
}

// mode < 0 is the product's gate; perSampleCalls runs it through process, one sample at a time,
// as blocks ran before they computed the static curve ahead of the envelope.
void BM_TransComp(benchmark::State& state, int mode, bool perSampleCalls = false, bool tone = false)
{
    double slots[CDSPModTransComp::SlotCount];
    std::copy(std::begin(ProductGate), std::end(ProductGate), slots);
    if (mode >= 0) { // a compressor with feedback, gate off
        slots[0] = -24;
        slots[1] = 0.25;
        slots[9] = 0;
        slots[10] = mode;
    }
    CDSPModTransComp c;
    c.applySlots(slots, AmpKernelsRate, true);
    std::vector<double> in = gateInput(tone);
    for (double& x : in)
        x = std::fabs(x);
    std::vector<double> out(AmpKernelsBlockLength);
    size_t at = 0;
    for (auto _ : state) {
        if (perSampleCalls) {
            for (int i = 0; i < AmpKernelsBlockLength; ++i)
                out[i] = c.process(in[at + i]);
        } else {
            c.processBlock(in.data() + at, out.data(), AmpKernelsBlockLength);
        }
        at = (at + AmpKernelsBlockLength) % in.size();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ampKernelsPerSample(state);
}
BENCHMARK_CAPTURE(BM_TransComp, product_gate, -1);
BENCHMARK_CAPTURE(BM_TransComp, product_gate_tone, -1, false, true);
BENCHMARK_CAPTURE(BM_TransComp, product_gate_per_sample_calls, -1, true);
BENCHMARK_CAPTURE(BM_TransComp, legacy_t1, 1);
BENCHMARK_CAPTURE(BM_TransComp, legacy_t3, 2);

// The product's gate on two channels in one pass, as its node runs them; the tone gives both
// channels the same input, so that the lanes take the same side of the envelope.
void BM_TransCompPair(benchmark::State& state, bool tone)
{
    CDSPModTransComp left, right;
    left.applySlots(ProductGate, AmpKernelsRate, true);
    right.applySlots(ProductGate, AmpKernelsRate, true);
    pairLoop(
        state,
        [&](const double* inL, double* outL, const double* inR, double* outR) {
            CDSPModTransComp::processPair(left, inL, outL, right, inR, outR, AmpKernelsBlockLength);
        },
        gateInput(tone));
}
BENCHMARK_CAPTURE(BM_TransCompPair, noise, false);
BENCHMARK_CAPTURE(BM_TransCompPair, tone, true);

// One update with a changed threshold: the calibration's 90 samples and both coefficient sets.
void BM_TransCompUpdate(benchmark::State& state)
{
    double slots[CDSPModTransComp::SlotCount];
    std::copy(std::begin(ProductGate), std::end(ProductGate), slots);
    CDSPModTransComp c;
    c.applySlots(slots, AmpKernelsRate, true);
    for (auto _ : state) {
        slots[0] = slots[0] == -30 ? -31 : -30;
        c.applySlots(slots, AmpKernelsRate, false);
        benchmark::DoNotOptimize(c.getOutTarget());
    }
}
BENCHMARK(BM_TransCompUpdate);

void BM_Meter(benchmark::State& state, bool difference, bool compression, bool useBias)
{
    CDSPModMeter m;
    m.difference = difference;
    m.compression = compression;
    std::vector<double> ring(static_cast<size_t>(CDSPModMeter::holdLength(AmpKernelsRate, 30, 1.0)));
    m.setup(AmpKernelsRate, 30, 1.0, 0.05, 0.5, 2.0, useBias, ring.data());
    const std::vector<double> x = guitarLikeSignal(0.8), y = guitarLikeSignal(0.3);
    size_t at = 0;
    for (auto _ : state) {
        m.analyse(x.data() + at, y.data() + at, AmpKernelsBlockLength);
        at = (at + AmpKernelsBlockLength) % x.size();
        double value, peak;
        m.readout(value, peak);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(peak);
    }
    ampKernelsPerSample(state);
}
BENCHMARK_CAPTURE(BM_Meter, level, false, false, false);
BENCHMARK_CAPTURE(BM_Meter, compression, false, true, false);
BENCHMARK_CAPTURE(BM_Meter, compression_bias, false, true, true);
BENCHMARK_CAPTURE(BM_Meter, difference, true, false, false);
BENCHMARK_CAPTURE(BM_Meter, difference_bias, true, false, true);

// Silence after a burst, without the anti-denormal noise in front: each kernel first takes a
// 0.5 s burst and then 30 s of silence, and the run times further silent blocks. The
// "subnormal" counter is 1 when the last silent block left a subnormal output or the kernel's
// decaying state; set against the burst rows above, the times give the slowdown.
bool isSubnormal(double v) { return std::fpclassify(v) == FP_SUBNORMAL; }

template <class TRun>
void silentTail(benchmark::State& state, TRun run, const std::function<bool()>& stateSubnormal)
{
    const std::vector<double> burst = guitarLikeSignal(0.5);
    const std::vector<double> zeros(AmpKernelsBlockLength, 0.0);
    std::vector<double> out(AmpKernelsBlockLength);
    for (size_t at = 0; at < static_cast<size_t>(AmpKernelsRate / 2); at += AmpKernelsBlockLength)
        run(burst.data() + at % burst.size(), out.data());
    for (int i = 0; i < static_cast<int>(30 * AmpKernelsRate) / AmpKernelsBlockLength; ++i)
        run(zeros.data(), out.data());
    for (auto _ : state) {
        run(zeros.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bool subnormal = stateSubnormal();
    for (double v : out)
        subnormal = subnormal || isSubnormal(v);
    state.counters["subnormal"] = subnormal ? 1 : 0;
    ampKernelsPerSample(state);
}

void BM_TubeSilentTail(benchmark::State& state)
{
    CDSPModREZuze k;
    const std::vector<double> slots = tubeSlots(false, false);
    k.applySlots(slots.data(), AmpKernelsRate);
    silentTail(
        state, [&](const double* in, double* out) { k.process(in, out, AmpKernelsBlockLength); },
        [&] { return isSubnormal(k.getS1()) || isSubnormal(k.getS2()); });
}
BENCHMARK(BM_TubeSilentTail);

void BM_SatSilentTail(benchmark::State& state)
{
    const std::vector<double> slots = saturationSlots(false);
    CDSPModVizUvez s;
    s.applySlots(slots.data(), AmpKernelsRate);
    silentTail(
        state, [&](const double* in, double* out) { s.process(in, nullptr, out, AmpKernelsBlockLength); },
        [&] {
            bool subnormal = false;
            for (int i = 0; i < 3; ++i) {
                const auto& st = s.getStage(i);
                for (double v : { st.a, st.b, st.p, st.q, st.r, st.o })
                    subnormal = subnormal || isSubnormal(v);
            }
            return subnormal;
        });
}
BENCHMARK(BM_SatSilentTail);

void BM_TransCompSilentTail(benchmark::State& state)
{
    CDSPModTransComp c;
    c.applySlots(ProductGate, AmpKernelsRate, true);
    silentTail(
        state, [&](const double* in, double* out) { c.processBlock(in, out, AmpKernelsBlockLength); },
        [&] { return isSubnormal(c.getDetectorGain()) || isSubnormal(c.getOnsetAverage()); });
}
BENCHMARK(BM_TransCompSilentTail);

void BM_MeterSilentTail(benchmark::State& state)
{
    CDSPModMeter m;
    std::vector<double> ring(static_cast<size_t>(CDSPModMeter::holdLength(AmpKernelsRate, 30, 1.0)));
    m.setup(AmpKernelsRate, 30, 1.0, 0.05, 0.5, 2.0, false, ring.data());
    silentTail(
        state, [&](const double* in, double*) { m.analyse(in, in, AmpKernelsBlockLength); },
        [&] { return isSubnormal(m.getMeanSquare()) || isSubnormal(m.getEnvelope()); });
}
BENCHMARK(BM_MeterSilentTail);

} // namespace
