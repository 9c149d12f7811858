// The biquad kernel while it glides (a coefficient change every 512-sample block, so that a
// 25 ms glide always runs and a change waits for it) against a plain loop written here that
// does the same arithmetic in the same order: the glided section and the outgoing one side by
// side, mixed along a raised cosine made by a two-term recurrence, then the steady section. Both
// rows check before timing that they give the same output bit for bit over a second of blocks,
// and skip with an error otherwise, so that the ratio of the two rows with the same argument
// compares like with like. Each row reports "time/sample/section" (1 to 8 sections in series).
#include "BiquadBenchSignals.h"
#include "DCDAWFilterKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace lumo;

namespace {

constexpr int GlidingBiquadBlockLength = 512;
constexpr double GlidingBiquadRate = 48000.0;
constexpr int CheckBlocks = 100;

using Coeffs = bench::BiquadCoeffs;
const Coeffs& GlidingBiquadSectionA = bench::BiquadSectionA;
const Coeffs& GlidingBiquadSectionB = bench::BiquadSectionB;

std::vector<double> noise()
{
    return bench::noiseBlock(GlidingBiquadBlockLength, 7);
}

// The kernel's sections in series, a change to the other coefficient set before every block.
class KernelCascade {
public:
    explicit KernelCascade(int sections) : states(static_cast<size_t>(sections))
    {
        setup.value = GlidingBiquadRate;
        setup.data[1] = const_cast<double*>(GlidingBiquadSectionA.data());
        for (CDCDAWBiquadState& st : states) {
            setup.data[0] = reinterpret_cast<double*>(&st);
            DCDAW_fltbiqi(setup);
        }
        run.count = GlidingBiquadBlockLength;
    }

    void block(const double* in, double* out)
    {
        flip = !flip;
        setup.data[1] = const_cast<double*>(flip ? GlidingBiquadSectionB.data() : GlidingBiquadSectionA.data());
        for (CDCDAWBiquadState& st : states) {
            setup.data[0] = reinterpret_cast<double*>(&st);
            DCDAW_fltbiqu(setup);
        }
        run.data[0] = out;
        run.data[2] = const_cast<double*>(in);
        for (CDCDAWBiquadState& st : states) {
            run.data[1] = reinterpret_cast<double*>(&st);
            DCDAW_fltbiqcommon(run);
            run.data[2] = out;
        }
    }

private:
    std::vector<CDCDAWBiquadState> states;
    CDCDAWSchedule setup, run;
    bool flip = false;
};

// The same cascade as plain code: direct form II, the denominator kept negated.
class PlainCascade {
public:
    explicit PlainCascade(int sections) : sections(static_cast<size_t>(sections))
    {
        const int n = static_cast<int>(std::lround(BiquadGlideSeconds * GlidingBiquadRate));
        for (Section& s : this->sections) {
            store(s.cur, GlidingBiquadSectionA);
            s.length = n;
        }
    }

    void block(const double* in, double* out)
    {
        flip = !flip;
        for (Section& s : sections)
            change(s, flip ? GlidingBiquadSectionB : GlidingBiquadSectionA);
        const double* src = in;
        for (Section& s : sections) {
            process(s, src, out);
            src = out;
        }
    }

private:
    struct Section {
        double cur[5] = {}, tgt[5] = {}, pend[5] = {};
        bool pending = false;
        double w1 = 0.0, w2 = 0.0, o1 = 0.0, o2 = 0.0;
        double s = 0.0, sPrev = 0.0, k = 0.0;
        int left = 0, length = 0;
    };

    static void store(double* set, const Coeffs& c)
    {
        set[0] = c[0];
        set[1] = c[1];
        set[2] = c[2];
        set[3] = -c[3];
        set[4] = -c[4];
    }

    static void startGlide(Section& s)
    {
        const double c = std::cos(3.14159265358979323846 / s.length);
        s.s = 0.5;
        s.sPrev = 0.5 * c;
        s.k = 2.0 * c;
        s.left = s.length;
    }

    static void change(Section& s, const Coeffs& c)
    {
        if (s.left > 0) {
            store(s.pend, c);
            s.pending = true;
            return;
        }
        store(s.tgt, c);
        s.o1 = s.w1;
        s.o2 = s.w2;
        startGlide(s);
    }

    static void process(Section& s, const double* in, double* out)
    {
        int i = 0;
        double w1 = s.w1, w2 = s.w2;
        while (s.left > 0 && i < GlidingBiquadBlockLength) {
            const double b0 = s.cur[0], b1 = s.cur[1], b2 = s.cur[2], A1 = s.cur[3], A2 = s.cur[4];
            const double t0 = s.tgt[0], t1 = s.tgt[1], t2 = s.tgt[2], tA1 = s.tgt[3], tA2 = s.tgt[4];
            double o1 = s.o1, o2 = s.o2, c = s.s, cPrev = s.sPrev;
            const int steps = s.left < GlidingBiquadBlockLength - i ? s.left : GlidingBiquadBlockLength - i;
            for (int j = 0; j < steps; ++j, ++i) {
                const double x = in[i];
                const double cn = 0.5 - c;
                const double co = 0.5 + c;
                const double A1g = cn * tA1 + co * A1;
                const double A2g = cn * tA2 + co * A2;
                const double u = x + A1g * w1 + A2g * w2;
                const double yg = (cn * t0 + co * b0) * u + (cn * t1 + co * b1) * w1 + (cn * t2 + co * b2) * w2;
                w2 = w1;
                w1 = u;
                const double o = x + A1 * o1 + A2 * o2;
                const double yo = b0 * o + b1 * o1 + b2 * o2;
                o2 = o1;
                o1 = o;
                out[i] = cn * yg + co * yo;
                const double next = s.k * c - cPrev;
                cPrev = c;
                c = next;
            }
            s.o1 = o1;
            s.o2 = o2;
            s.s = c;
            s.sPrev = cPrev;
            s.left -= steps;
            if (s.left > 0)
                break;
            for (int k = 0; k < 5; ++k)
                s.cur[k] = s.tgt[k];
            if (s.pending) {
                s.pending = false;
                for (int k = 0; k < 5; ++k)
                    s.tgt[k] = s.pend[k];
                s.o1 = w1;
                s.o2 = w2;
                startGlide(s);
            }
        }
        const double b0 = s.cur[0], b1 = s.cur[1], b2 = s.cur[2], A1 = s.cur[3], A2 = s.cur[4];
        for (; i < GlidingBiquadBlockLength; ++i) {
            const double w = in[i] + A1 * w1 + A2 * w2;
            out[i] = b0 * w + b1 * w1 + b2 * w2;
            w2 = w1;
            w1 = w;
        }
        s.w1 = w1;
        s.w2 = w2;
        if (!std::isfinite(w1 + w2 + s.o1 + s.o2))
            s.w1 = s.w2 = s.o1 = s.o2 = 0.0;
    }

    std::vector<Section> sections;
    bool flip = false;
};

// Whether the kernel and the plain cascade give the same samples over CheckBlocks blocks.
bool sameOutput(int sections)
{
    KernelCascade kernel(sections);
    PlainCascade plain(sections);
    const std::vector<double> in = noise();
    std::vector<double> a(GlidingBiquadBlockLength), b(GlidingBiquadBlockLength);
    for (int n = 0; n < CheckBlocks; ++n) {
        kernel.block(in.data(), a.data());
        plain.block(in.data(), b.data());
        if (a != b)
            return false;
    }
    return true;
}

template <class Cascade>
void BM_Gliding(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    if (!sameOutput(sections)) {
        state.SkipWithError("the kernel and the plain cascade differ");
        return;
    }
    Cascade cascade(sections);
    const std::vector<double> in = noise();
    std::vector<double> out(GlidingBiquadBlockLength);
    for (auto _ : state) {
        cascade.block(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["time/sample/section"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * GlidingBiquadBlockLength * sections,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_Gliding, KernelCascade)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK_TEMPLATE(BM_Gliding, PlainCascade)->Arg(1)->Arg(4)->Arg(8);

} // namespace
