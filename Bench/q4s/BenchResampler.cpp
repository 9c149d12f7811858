// One minute of mono audio resampled 44.1 -> 48 kHz and 96 -> 48 kHz, in one run, by:
//   q4s      the library's resampler as the cabinet module builds it (2 % transition band,
//            136.45 dB, linear phase);
//   soxr     libsoxr (one thread, 64-bit float in and out) at two settings:
//              vhq      its very-high-quality recipe (28 bits, passband to 0.913): a far
//                       stricter filter than ours, so it does more work;
//              matched  a filter like ours: 22.5 bits, passband_end 0.9675, stopband_begin
//                       1.0, linear phase. Measured with one sine sweep for both libraries,
//                       its 0.01 dB passband edge equals ours to the sweep's step (0.964 to
//                       0.971 of the band) and its worst alias or image lies within 1 dB of
//                       ours or below it: if anything, the reference is the better filter;
//   lsr_best libsamplerate's best sinc converter, a lower reference (32-bit float interface).
// Two forms each:
//   oneshot  the whole minute converted by one function, creation included (q4s's filters
//            are designed once per process and cached, soxr and libsamplerate design theirs
//            on every creation). q4s's oneshot and libsamplerate's src_simple are single
//            calls. soxr is fed the minute in 4096-sample pieces and flushed, its fastest way:
//            its own soxr_oneshot, given the whole minute in one call, holds the whole signal
//            in buffers taken fresh from the system on every call, which makes it 2 to 15
//            times slower and its time erratic (page faults), so it is listed apart as
//            oneshotcall and is not the reference for the one-shot ratio;
//   stream   the minute fed in 512-sample blocks, as a host does; creation is not timed.
// Names read BM_<library>[_<setting>]_<rates>_<form>. Counters: input and output samples per
// second and how many times faster than real time.
// Compare medians of pinned repetitions: taskset -c N q4s_bench --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true. On a machine shared with other work, add
// --benchmark_enable_random_interleaving=true: the repetitions of all cases then alternate, so
// that a change of load during the run falls on ours and the references alike. The context line "q4s_simd" names the
// instruction-set level q4s ran with (the widest the processor has); Q4S_SIMD=sse2|avx2|avx512
// in the environment chooses a narrower one for comparison.
#include "Resampler/CDSPResampler16.h"
#include "Resampler/SimdLevel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef Q4S_BENCH_HAVE_SOXR
#include <soxr.h>
#endif
#ifdef Q4S_BENCH_HAVE_SAMPLERATE
#include <samplerate.h>
#endif

namespace {

constexpr double Seconds = 60.0;
constexpr int ResamplerBlockLen = 512;

// A minute of program-like material: a few partials over pink-ish noise.
std::vector<double> makeSignal(double rate)
{
    const size_t n = static_cast<size_t>(Seconds * rate);
    std::vector<double> x(n);
    std::mt19937 rng(17);
    std::normal_distribution<double> g(0.0, 0.05);
    double lp = 0.0;
    for (size_t i = 0; i < n; i++) {
        lp = 0.97 * lp + g(rng);
        const double t = static_cast<double>(i) / rate;
        x[i] = 0.3 * std::sin(2.0 * M_PI * 440.0 * t) + 0.1 * std::sin(2.0 * M_PI * 3520.0 * t) + lp;
    }
    return x;
}

size_t outLenOf(size_t inLen, double src, double dst)
{
    return static_cast<size_t>(std::lround(static_cast<double>(inLen) * dst / src));
}

// Room for one block's output whatever the ratio's rounding and a resampler's buffering.
size_t blockOutCap(double src, double dst)
{
    return static_cast<size_t>(std::ceil(ResamplerBlockLen * dst / src)) + 64;
}

void setCounters(benchmark::State& state, size_t inLen, size_t outLen)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["in_samples/s"] = benchmark::Counter(static_cast<double>(inLen) * iterations,
        benchmark::Counter::kIsRate);
    state.counters["out_samples/s"] = benchmark::Counter(static_cast<double>(outLen) * iterations,
        benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(Seconds * iterations, benchmark::Counter::kIsRate);
}

// The streaming form for every library: open() makes a resampler (not timed), feed(handle,
// in, out, outCap, produced) resamples one block of BlockLen samples and returns an error
// text or nullptr, close(handle) disposes of it (not timed).
template<class T, class Open, class Feed, class Close>
void stream(benchmark::State& state, const std::vector<T>& signal, double src, double dst, Open open, Feed feed,
    Close close)
{
    const size_t cap = blockOutCap(src, dst);
    std::vector<T> out(outLenOf(signal.size(), src, dst) + cap);
    size_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto handle = open();
        state.ResumeTiming();
        produced = 0;
        const char* error = nullptr;
        for (size_t pos = 0; error == nullptr && pos + ResamplerBlockLen <= signal.size(); pos += ResamplerBlockLen) {
            error = feed(handle, signal.data() + pos, out.data() + produced, std::min(cap, out.size() - produced),
                produced);
        }
        state.PauseTiming();
        close(handle);
        state.ResumeTiming();
        if (error != nullptr) {
            state.SkipWithError(error);
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, signal.size() / ResamplerBlockLen * ResamplerBlockLen, produced);
}

q4s::CDSPResampler16* makeQ4s(double src, double dst)
{
    return new q4s::CDSPResampler16(src, dst, ResamplerBlockLen, 2.0, 136.45, q4s::fprLinearPhase, true);
}

void q4sOneshot(benchmark::State& state, double src, double dst)
{
    const std::vector<double> signal = makeSignal(src);
    std::vector<double> work(signal.size());
    const size_t outLen = outLenOf(signal.size(), src, dst);
    std::vector<double> out(outLen);
    for (auto _ : state) {
        // The resampler writes into its input: every run starts from a fresh copy.
        state.PauseTiming();
        std::memcpy(work.data(), signal.data(), sizeof(double) * signal.size());
        state.ResumeTiming();
        q4s::CPtrKeeper<q4s::CDSPResampler16*> r(makeQ4s(src, dst));
        r->oneshot(ResamplerBlockLen, work.data(), static_cast<int>(work.size()), out.data(), static_cast<int>(outLen));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, signal.size(), outLen);
}

void q4sStream(benchmark::State& state, double src, double dst)
{
    stream(
        state, makeSignal(src), src, dst, [src, dst] { return makeQ4s(src, dst); },
        [](q4s::CDSPResampler16* r, const double* in, double* out, size_t, size_t& produced) -> const char* {
            // The input block is work space: the host's samples are copied first.
            double block[ResamplerBlockLen];
            std::memcpy(block, in, sizeof(block));
            double* op = nullptr;
            const int w = r->process(block, ResamplerBlockLen, op);
            std::memcpy(out, op, sizeof(double) * static_cast<size_t>(w));
            produced += static_cast<size_t>(w);
            return nullptr;
        },
        [](q4s::CDSPResampler16* r) { delete r; });
}

#ifdef Q4S_BENCH_HAVE_SOXR
enum class ESoxrSetting { VeryHigh, Matched };

soxr_quality_spec_t soxrQuality(ESoxrSetting setting)
{
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    if (setting == ESoxrSetting::Matched) {
        q.precision = 22.5;
        q.passband_end = 0.9675;
        q.stopband_begin = 1.0;
    }
    return q;
}

// The one-shot forms: convert(signal, out, outLen, io, quality, runtime) resamples the whole
// minute into out (room for outLen samples and more) and returns an error text or nullptr.
template<class Convert>
void soxrWhole(benchmark::State& state, double src, double dst, ESoxrSetting setting, Convert convert)
{
    const std::vector<double> signal = makeSignal(src);
    const size_t outLen = outLenOf(signal.size(), src, dst);
    std::vector<double> out(outLen + blockOutCap(src, dst));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxrQuality(setting);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // one thread, like q4s
    for (auto _ : state) {
        if (const char* err = convert(signal, out, outLen, io, quality, runtime); err != nullptr) {
            state.SkipWithError(err);
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, signal.size(), outLen);
}

// soxr_oneshot on the whole minute.
void soxrOneshotCall(benchmark::State& state, double src, double dst, ESoxrSetting setting)
{
    soxrWhole(state, src, dst, setting,
        [src, dst](const std::vector<double>& signal, std::vector<double>& out, size_t outLen,
            const soxr_io_spec_t& io, const soxr_quality_spec_t& quality, const soxr_runtime_spec_t& runtime) {
            size_t done = 0;
            return soxr_oneshot(src, dst, 1, signal.data(), signal.size(), nullptr, out.data(), outLen, &done, &io,
                &quality, &runtime);
        });
}

// The whole minute through one resampler in pieces of OneshotPiece samples, then flushed.
void soxrOneshot(benchmark::State& state, double src, double dst, ESoxrSetting setting)
{
    soxrWhole(state, src, dst, setting,
        [src, dst](const std::vector<double>& signal, std::vector<double>& out, size_t outLen,
            const soxr_io_spec_t& io, const soxr_quality_spec_t& quality,
            const soxr_runtime_spec_t& runtime) -> const char* {
            constexpr size_t OneshotPiece = 4096;
            soxr_error_t err = nullptr;
            soxr_t s = soxr_create(src, dst, 1, &err, &io, &quality, &runtime);
            size_t produced = 0;
            for (size_t pos = 0; err == nullptr && pos < signal.size(); pos += OneshotPiece) {
                const size_t len = std::min(OneshotPiece, signal.size() - pos);
                size_t used = 0;
                size_t done = 0;
                err = soxr_process(s, signal.data() + pos, len, &used, out.data() + produced, out.size() - produced,
                    &done);
                produced += done;
                if (err == nullptr && used != len) {
                    err = "soxr kept part of a piece back";
                }
            }
            while (err == nullptr && produced < outLen) {
                size_t done = 0;
                err = soxr_process(s, nullptr, 0, nullptr, out.data() + produced, outLen - produced, &done);
                produced += done;
                if (done == 0) {
                    break;
                }
            }
            soxr_delete(s);
            return err;
        });
}

void soxrStream(benchmark::State& state, double src, double dst, ESoxrSetting setting)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxrQuality(setting);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    stream(
        state, makeSignal(src), src, dst,
        [&] {
            soxr_error_t err = nullptr;
            return soxr_create(src, dst, 1, &err, &io, &quality, &runtime);
        },
        [](soxr_t s, const double* in, double* out, size_t cap, size_t& produced) -> const char* {
            if (s == nullptr) {
                return "soxr_create failed";
            }
            size_t used = 0;
            size_t done = 0;
            const soxr_error_t err = soxr_process(s, in, ResamplerBlockLen, &used, out, cap, &done);
            produced += done;
            if (err == nullptr && used != ResamplerBlockLen) {
                return "soxr kept part of a block back"; // never seen with room for the whole output
            }
            return err;
        },
        [](soxr_t s) { soxr_delete(s); });
}
#endif

#ifdef Q4S_BENCH_HAVE_SAMPLERATE
std::vector<float> makeFloatSignal(double rate)
{
    const std::vector<double> d = makeSignal(rate);
    return std::vector<float>(d.begin(), d.end());
}

void lsrOneshot(benchmark::State& state, double src, double dst)
{
    const std::vector<float> signal = makeFloatSignal(src);
    const size_t outLen = outLenOf(signal.size(), src, dst);
    std::vector<float> out(outLen);
    for (auto _ : state) {
        SRC_DATA d{};
        d.data_in = signal.data();
        d.input_frames = static_cast<long>(signal.size());
        d.data_out = out.data();
        d.output_frames = static_cast<long>(outLen);
        d.src_ratio = dst / src;
        const int err = src_simple(&d, SRC_SINC_BEST_QUALITY, 1);
        if (err != 0) {
            state.SkipWithError(src_strerror(err));
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, signal.size(), outLen);
}

void lsrStream(benchmark::State& state, double src, double dst)
{
    const double ratio = dst / src;
    stream(
        state, makeFloatSignal(src), src, dst,
        [] {
            int err = 0;
            return src_new(SRC_SINC_BEST_QUALITY, 1, &err);
        },
        [ratio](SRC_STATE* s, const float* in, float* out, size_t cap, size_t& produced) -> const char* {
            if (s == nullptr) {
                return "src_new failed";
            }
            // libsamplerate may keep part of a block back: what it leaves goes in again.
            long left = ResamplerBlockLen;
            while (left > 0) {
                SRC_DATA d{};
                d.data_in = in + (ResamplerBlockLen - left);
                d.input_frames = left;
                d.data_out = out;
                d.output_frames = static_cast<long>(cap);
                d.src_ratio = ratio;
                if (const int err = src_process(s, &d); err != 0) {
                    return src_strerror(err);
                }
                produced += static_cast<size_t>(d.output_frames_gen);
                out += d.output_frames_gen;
                cap -= static_cast<size_t>(d.output_frames_gen);
                left -= d.input_frames_used;
                if (d.input_frames_used == 0 && d.output_frames_gen == 0) {
                    return "libsamplerate made no progress";
                }
            }
            return nullptr;
        },
        [](SRC_STATE* s) { src_delete(s); });
}
#endif

struct CRates {
    const char* name;
    double src;
    double dst;
};

constexpr CRates Rates[] = {{"44k1_to_48k", 44100.0, 48000.0}, {"96k_to_48k", 96000.0, 48000.0}};

template<class Fn>
void add(const std::string& name, Fn fn)
{
    benchmark::RegisterBenchmark(("BM_" + name).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Applies Q4S_SIMD, records the level in the run's context and registers every case,
// library by library, one-shot before streaming.
const bool ResamplerRegistered = [] {
    static const char* const Names[] = {"sse2", "avx2", "avx512"};
    if (const char* wanted = std::getenv("Q4S_SIMD")) {
        for (int level = q4s::simdSse2; level <= q4s::simdAvx512; level++) {
            if (std::string(wanted) == Names[level]) {
                q4s::setSimdLevel(static_cast<q4s::ESimdLevel>(level));
            }
        }
    }
    benchmark::AddCustomContext("q4s_simd", Names[q4s::getSimdLevel()]);

    for (const CRates& r : Rates) {
        add(std::string("q4s_") + r.name + "_oneshot", [r](benchmark::State& s) { q4sOneshot(s, r.src, r.dst); });
    }
    for (const CRates& r : Rates) {
        add(std::string("q4s_") + r.name + "_stream", [r](benchmark::State& s) { q4sStream(s, r.src, r.dst); });
    }
#ifdef Q4S_BENCH_HAVE_SOXR
    for (const auto& [setting, label] : {std::pair{ESoxrSetting::VeryHigh, "vhq"}, std::pair{ESoxrSetting::Matched, "matched"}}) {
        for (const CRates& r : Rates) {
            add(std::string("soxr_") + label + "_" + r.name + "_oneshot",
                [r, setting](benchmark::State& s) { soxrOneshot(s, r.src, r.dst, setting); });
        }
        for (const CRates& r : Rates) {
            add(std::string("soxr_") + label + "_" + r.name + "_stream",
                [r, setting](benchmark::State& s) { soxrStream(s, r.src, r.dst, setting); });
        }
        for (const CRates& r : Rates) {
            add(std::string("soxr_") + label + "_" + r.name + "_oneshotcall",
                [r, setting](benchmark::State& s) { soxrOneshotCall(s, r.src, r.dst, setting); });
        }
    }
#endif
#ifdef Q4S_BENCH_HAVE_SAMPLERATE
    for (const CRates& r : Rates) {
        add(std::string("lsr_best_") + r.name + "_oneshot", [r](benchmark::State& s) { lsrOneshot(s, r.src, r.dst); });
    }
    for (const CRates& r : Rates) {
        add(std::string("lsr_best_") + r.name + "_stream", [r](benchmark::State& s) { lsrStream(s, r.src, r.dst); });
    }
#endif
    return true;
}();

} // namespace
