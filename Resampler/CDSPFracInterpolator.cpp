#include "CDSPFracInterpolator.h"

#include "CDSPSincFilterGen.h"
#include "SimdLevel.h"
#include "SimdVec.h"

#include <cmath>
#include <cstring>

namespace q4s {

template<int FilterLen, int FilterFracs>
double CDSPFracInterpolator<FilterLen, FilterFracs>::FilterBank[BankPositions * FilterLen * 3];

template<int FilterLen, int FilterFracs>
alignas(64) double CDSPFracInterpolator<FilterLen, FilterFracs>::FilterBankPlanar[BankPositions * BankRowLen];

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::buildFilterBank()
{
    // Once per process, whichever caller comes first (static start-up normally).
    static const bool built = (fillFilterBank(), true);
    (void)built;
}

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::fillFilterBank()
{
    // Raw normalised taps first, kept in the c0 slot of every entry.
    double taps[FilterLen];
    for (int k = 0; k < BankPositions; k++) {
        CDSPSincFilterGen gen;
        gen.halfLen = FilterLen / 2;
        gen.halfLenInt = static_cast<int>(std::ceil(gen.halfLen));
        gen.tapCount = FilterLen;
        const double frac = static_cast<double>(FilterFracs + 3 - k) / FilterFracs;
        gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, false, frac);
        gen.generateFracDelay(taps);

        double sum = 0.0;
        for (int j = 0; j < FilterLen; j++) {
            sum += taps[j];
        }
        for (int j = 0; j < FilterLen; j++) {
            FilterBank[(k * FilterLen + j) * 3] = taps[j] / sum;
        }
    }

    // Each position becomes a quadratic over the interval to the next position, fitted
    // through the eight neighbouring positions. Runs in place in increasing order: a
    // position's raw value is read before it is overwritten, later ones are still raw.
    for (int k = 0; k <= FilterFracs; k++) {
        for (int j = 0; j < FilterLen; j++) {
            double y[8];
            for (int m = 0; m < 8; m++) {
                y[m] = FilterBank[((k + m) * FilterLen + j) * 3];
            }
            double* c = FilterBank + (k * FilterLen + j) * 3;
            c[0] = y[3];
            c[1] = (61.0 * (y[4] - y[2]) + 16.0 * (y[1] - y[5]) + 3.0 * (y[6] - y[0])) / 76.0;
            c[2] = (6.0 * y[0] - 167.0 * y[3] + 106.0 * (y[2] + y[4]) - 29.0 * (y[1] + y[5])
                + 10.0 * y[6] - 3.0 * y[7]) / 76.0;
        }
    }

    for (int k = 0; k < BankPositions; k++) {
        for (int j = 0; j < FilterLen; j++) {
            for (int c = 0; c < 3; c++) {
                FilterBankPlanar[k * BankRowLen + bankOffset(c, j)] = FilterBank[(k * FilterLen + j) * 3 + c];
            }
        }
    }
}

// *p in every lane, read straight from memory: the compiler would otherwise take the value
// from a vector it already holds and spend a shuffle (and an index vector) on every
// broadcast, where the load unit does it for nothing.
template<int W>
Q4S_SIMD_INLINE simd::Vd<W> broadcastFrom(const double* p)
{
    simd::Vd<W> v;
#if defined(__clang__)
    // Clang checks the operand's width against the enclosing function's instruction set,
    // before inlining: it gets the plain broadcast (its builds are for testing, not speed).
    v = simd::broadcast<W>(*p);
#else
    if constexpr (W == 8) {
        asm("vbroadcastsd %1, %0" : "=v"(v) : "m"(*p));
    } else if constexpr (W == 4) {
        asm("vbroadcastsd %1, %0" : "=x"(v) : "m"(*p));
    } else {
        v = simd::broadcast<W>(*p);
    }
#endif
    return v;
}

// W / 2 pairs of doubles, from base + offs[0], base + offs[1], ... in one vector.
template<int W>
Q4S_SIMD_INLINE simd::Vd<W> pairsOf(const double* base, const int* offs)
{
    using simd::V2;
    typedef double V4 __attribute__((vector_size(32)));
    const V2 a = simd::load<2>(base + offs[0]);
    const V2 b = simd::load<2>(base + offs[1]);
    const V4 ab = __builtin_shufflevector(a, b, 0, 1, 2, 3);
    if constexpr (W == 4) {
        return ab;
    } else {
        static_assert(W == 8);
        const V2 c = simd::load<2>(base + offs[2]);
        const V2 d = simd::load<2>(base + offs[3]);
        const V4 cd = __builtin_shufflevector(c, d, 0, 1, 2, 3);
        return __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

// The lanes of a whose index has the parity Odd (0 even, 1 odd), then those of b.
template<int W, int Odd>
Q4S_SIMD_INLINE simd::Vd<W> parityLanes(const simd::Vd<W>& a, const simd::Vd<W>& b)
{
    if constexpr (W == 4) {
        return __builtin_shufflevector(a, b, Odd, 2 + Odd, 4 + Odd, 6 + Odd);
    } else {
        return __builtin_shufflevector(a, b, Odd, 2 + Odd, 4 + Odd, 6 + Odd, 8 + Odd, 10 + Odd, 12 + Odd, 14 + Odd);
    }
}

// The output loop, W outputs at a time. The positions of consecutive outputs depend only
// on the output count, so those of a whole group are known before any of its sums; each
// output then evaluates its spline taps and products W taps at a time, and the sums run
// with one output per vector lane, each adding its products in tap order from 0.0, exactly
// as a single sum would. Same bits as one output after another, at every width.
template<int FilterLen, int FilterFracs>
struct CFracInterpolatorKernel {
    using CInterp = CDSPFracInterpolator<FilterLen, FilterFracs>;
    static constexpr int Needed = FilterLen / 2 + 1; // samples from the window centre onward

    // The taps of a row from the last whole vector on: two taps left over after vectors of 4
    // or 8 are evaluated for half a group of outputs per vector, a pair per output, and
    // regrouped into two vectors of W outputs: cheaper than a vector mostly of padding and its
    // transpose, and than a short vector per output.
    template<int W>
    static constexpr int PairTail = FilterLen % W == 2 ? 2 : 0;
    template<int W>
    static constexpr int TapVecs = (FilterLen - PairTail<W>) / W;

    // The sums of W outputs, one per lane: bank rows, ring offsets and spline arguments at
    // rowAt, readAt and xAt. The spline taps and their products are computed W taps at a
    // time for one output, then the products of the W outputs are transposed so that each
    // lane adds its own output's products in tap order from 0.0, exactly as one scalar sum
    // would.
    template<int W>
    Q4S_SIMD_INLINE static simd::Vd<W> sumsOf(const double* ring, const int* rowAt, const int* readAt,
        const double* xAt)
    {
        using Vd = simd::Vd<W>;
        constexpr int Pair = PairTail<W>;
        static_assert((FilterLen - Pair) % W == 0 && CInterp::TapBlock % W == 0);
        static_assert(Pair == 0 || CInterp::TailTaps == Pair);
        static_assert(FilterLen - 1 <= CInterp::RingTail);

        Vd sum = simd::broadcast<W>(0.0);
        #pragma GCC unroll 16
        for (int t = 0; t < TapVecs<W>; t++) {
            Vd prod[W];
            #pragma GCC unroll 8
            for (int k = 0; k < W; k++) {
                const double* f = CInterp::FilterBankPlanar + rowAt[k];
                const Vd x = broadcastFrom<W>(xAt + k);
                const Vd c0 = simd::load<W>(f + CInterp::bankOffset(0, t * W));
                const Vd c1 = simd::load<W>(f + CInterp::bankOffset(1, t * W));
                const Vd c2 = simd::load<W>(f + CInterp::bankOffset(2, t * W));
                prod[k] = (c0 + (c1 + c2 * x) * x) * simd::load<W>(ring + readAt[k] + t * W);
            }
            simd::transpose<W>(prod);
            #pragma GCC unroll 8
            for (int j = 0; j < W; j++) {
                sum = sum + prod[j];
            }
        }
        if constexpr (Pair != 0) {
            // The last two taps of W / 2 outputs fill one vector, (tap 16, tap 17) per output:
            // two vectors for the group, whose even and odd lanes are the two taps' products.
            constexpr int First = FilterLen - 2;
            constexpr int Half = W / 2;
            const Vd xs = simd::load<W>(xAt);
            const Vd xPairs[2] = {simd::permute<W>(xs, [](int i) { return i / 2; }),
                simd::permute<W>(xs, [](int i) { return i / 2 + W / 2; })};
            Vd half[2];
            #pragma GCC unroll 2
            for (int h = 0; h < 2; h++) {
                const int* rows = rowAt + h * Half;
                const int* reads = readAt + h * Half;
                const double* f = CInterp::FilterBankPlanar;
                Vd c0;
                Vd c1;
                Vd c2;
                if constexpr (W == 8) {
                    // The six tail coefficients of a row, (c0, c1, c2) pairs, fill one line:
                    // four lines regrouped by pair instead of twelve separate pairs.
                    static_assert(CInterp::bankOffset(0, First) % 8 == 0 && CInterp::bankOffset(1, First) == CInterp::bankOffset(0, First) + 2
                        && CInterp::bankOffset(2, First) == CInterp::bankOffset(0, First) + 4);
                    Vd line[4];
                    #pragma GCC unroll 4
                    for (int k = 0; k < 4; k++) {
                        line[k] = simd::load<8>(f + rows[k] + CInterp::bankOffset(0, First));
                    }
                    const Vd lo01 = __builtin_shufflevector(line[0], line[1], 0, 1, 2, 3, 8, 9, 10, 11);
                    const Vd lo23 = __builtin_shufflevector(line[2], line[3], 0, 1, 2, 3, 8, 9, 10, 11);
                    const Vd hi01 = __builtin_shufflevector(line[0], line[1], 4, 5, 6, 7, 12, 13, 14, 15);
                    const Vd hi23 = __builtin_shufflevector(line[2], line[3], 4, 5, 6, 7, 12, 13, 14, 15);
                    c0 = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5, 8, 9, 12, 13);
                    c1 = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7, 10, 11, 14, 15);
                    c2 = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5, 8, 9, 12, 13);
                } else if constexpr (W == 4) {
                    // Two loads per row, (c0, c1) pairs and (c2, padding), regrouped by halves,
                    // instead of six separate pairs for two rows.
                    static_assert(CInterp::bankOffset(1, First) == CInterp::bankOffset(0, First) + 2
                        && CInterp::bankOffset(2, First) == CInterp::bankOffset(0, First) + 4);
                    const double* f0 = f + rows[0] + CInterp::bankOffset(0, First);
                    const double* f1 = f + rows[1] + CInterp::bankOffset(0, First);
                    const Vd lo0 = simd::load<4>(f0);
                    const Vd lo1 = simd::load<4>(f1);
                    c0 = __builtin_shufflevector(lo0, lo1, 0, 1, 4, 5);
                    c1 = __builtin_shufflevector(lo0, lo1, 2, 3, 6, 7);
                    c2 = __builtin_shufflevector(simd::load<2>(f0 + 4), simd::load<2>(f1 + 4), 0, 1, 2, 3);
                } else {
                    c0 = pairsOf<W>(f + CInterp::bankOffset(0, First), rows);
                    c1 = pairsOf<W>(f + CInterp::bankOffset(1, First), rows);
                    c2 = pairsOf<W>(f + CInterp::bankOffset(2, First), rows);
                }
                const Vd& x = xPairs[h];
                half[h] = (c0 + (c1 + c2 * x) * x) * pairsOf<W>(ring + First, reads);
            }
            sum = sum + parityLanes<W, 0>(half[0], half[1]);
            sum = sum + parityLanes<W, 1>(half[0], half[1]);
        }
        return sum;
    }

    // The outputs of a stretch of positions are made in two passes. The first finds the
    // positions, W at a time: they depend only on the output count, the last whole position
    // and the samples held. The second evaluates the outputs W at a time (sumsOf).
    template<int W>
    Q4S_SIMD_INLINE static int produce(CInterp& s, double* out)
    {
        using Vd = simd::Vd<W>;
        using Vi = typename simd::CVec<W>::I32;
        constexpr int Stretch = 64; // positions found per first pass
        constexpr int RowLen = CInterp::BankRowLen;
        constexpr int RingMask = CInterp::RingLen - 1;
        static_assert(Stretch % W == 0);

        // Every window of a call starts at or before the last whole position whose window
        // still lies in the samples held, and lies in the ring at a fixed distance from its
        // whole position: both are fixed for the call.
        const int wholeStart = s.wholePos;
        const int wholeLimit = wholeStart + s.heldCount - Needed;
        const int ringBase = s.readPos - wholeStart;
        const double srcRate = s.srcRate;
        const double dstRate = s.dstRate;
        const double anchorFrac = s.anchorFrac;
        const double* ring = s.ringBuf;

        // Per output: bank row offset, ring offset, spline argument. Every round of the first
        // pass writes W entries, so the entries up to the next multiple of W past the
        // positions found hold outputs not taken: they lie in the bank and the ring, and their
        // results are not stored.
        alignas(64) int rowAt[Stretch + W];
        alignas(64) int readAt[Stretch + W];
        alignas(64) double xAt[Stretch + W];

        Vd iota;
        #pragma GCC unroll 8
        for (int k = 0; k < W; k++) {
            iota[k] = k;
        }

        // The output of count c reads at p = c * srcRate / dstRate + anchorFrac, the position
        // the output before it moved to; the first of a call reads at the position held
        // since the call before, as it was found then.
        int outCount = s.outCount;
        int produced = 0;
        bool more = wholeStart <= wholeLimit;
        bool first = true;
        while (more) {
            int found = 0;
            while (found < Stretch) {
                Vd quotient;
                if (outCount + W <= CInterp::QuotientLen) {
                    quotient = simd::load<W>(s.quotients + outCount);
                } else {
                    // Counts are whole numbers well inside the exact range of doubles.
                    quotient = (static_cast<double>(outCount) + iota) * srcRate / dstRate;
                }
                const Vd p = quotient + anchorFrac;
                Vi at = simd::truncateToInt<W>(p);
                Vd frac = p - simd::toDouble<W>(at);
                if (first) {
                    frac[0] = s.fracPos;
                    at[0] = s.wholePos;
                    first = false;
                }

                const Vd v = frac * static_cast<double>(FilterFracs);
                const Vi vWhole = simd::truncateToInt<W>(v);
                simd::store<W>(xAt + found, v - simd::toDouble<W>(vWhole));
                const Vi rows = vWhole * RowLen;
                const Vi taps = (ringBase + at) & RingMask;
                std::memcpy(rowAt + found, &rows, sizeof(rows));
                std::memcpy(readAt + found, &taps, sizeof(taps));

                // Outputs are taken while the window of each lies in the ring; positions
                // only rise, so the run ends at the first that does not fit, whose position
                // is the one held for the next call.
                if (at[W - 1] <= wholeLimit) {
                    found += W;
                    outCount += W;
                    continue;
                }
                int count = W - 1;
                while (count > 0 && at[count - 1] > wholeLimit) {
                    count--;
                }
                found += count;
                outCount += count;
                s.fracPos = frac[count];
                s.wholePos = at[count];
                more = false;
                break;
            }

            for (int b = 0; b < found; b += W) {
                const Vd sum = sumsOf<W>(ring, rowAt + b, readAt + b, xAt + b);
                if (b + W <= found) {
                    simd::store<W>(out + produced + b, sum);
                } else {
                    for (int k = 0; k < found - b; k++) {
                        out[produced + b + k] = sum[k];
                    }
                }
            }
            produced += found;
        }
        const int moved = s.wholePos - wholeStart;
        s.heldCount -= moved;
        s.readPos = (s.readPos + moved) & RingMask;
        s.outCount = outCount;
        return produced;
    }
};

namespace {

template<int FilterLen, int FilterFracs>
int produceSse2(CDSPFracInterpolator<FilterLen, FilterFracs>& s, double* out)
{
    return CFracInterpolatorKernel<FilterLen, FilterFracs>::template produce<2>(s, out);
}

template<int FilterLen, int FilterFracs>
[[gnu::target("avx2")]] int produceAvx2(CDSPFracInterpolator<FilterLen, FilterFracs>& s, double* out)
{
    return CFracInterpolatorKernel<FilterLen, FilterFracs>::template produce<4>(s, out);
}

template<int FilterLen, int FilterFracs>
[[gnu::target("avx512f")]] int produceAvx512(CDSPFracInterpolator<FilterLen, FilterFracs>& s, double* out)
{
    return CFracInterpolatorKernel<FilterLen, FilterFracs>::template produce<8>(s, out);
}

} // namespace

template<int FilterLen, int FilterFracs>
CDSPFracInterpolator<FilterLen, FilterFracs>::CDSPFracInterpolator(double aSrcRate, double aDstRate,
    double aStartOffset)
    : srcRate(aSrcRate), dstRate(aDstRate), startOffset(aStartOffset)
{
    buildFilterBank();
    for (int c = 0; c < QuotientLen; c++) {
        quotients[c] = static_cast<double>(c) * srcRate / dstRate;
    }
    std::memset(ringBuf, 0, sizeof(ringBuf));
    clear();
}

template<int FilterLen, int FilterFracs>
int CDSPFracInterpolator<FilterLen, FilterFracs>::getMaxOutLen(int maxInLen) const
{
    return static_cast<int>(std::ceil(maxInLen * dstRate / srcRate)) + 1;
}

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::clear()
{
    heldCount = 0;
    writePos = 0;
    readPos = RingLen - HistoryTaps; // eight zeros of history before the first input
    for (int i = readPos; i < RingLen; i++) {
        ringBuf[i] = 0.0;
    }
    outCount = 0;
    wholePos = 0;
    fracPos = startOffset;
    anchorFrac = startOffset;
}

template<int FilterLen, int FilterFracs>
int CDSPFracInterpolator<FilterLen, FilterFracs>::take(const double* ip, int l, double* op)
{
    int produced = 0;
    while (l > 0) {
        int c = RingLen - writePos;
        if (l < c) {
            c = l;
        }
        if (MaxHeld - heldCount < c) {
            c = MaxHeld - heldCount;
        }
        std::memcpy(ringBuf + writePos, ip, sizeof(double) * c);
        if (writePos < RingTail) {
            const int t = c < RingTail - writePos ? c : RingTail - writePos;
            std::memcpy(ringBuf + writePos + RingLen, ip, sizeof(double) * t);
        }
        ip += c;
        writePos = (writePos + c) & (RingLen - 1);
        heldCount += c;
        l -= c;

        produced += simdKernel(produceSse2<FilterLen, FilterFracs>, produceAvx2<FilterLen, FilterFracs>,
            produceAvx512<FilterLen, FilterFracs>)(*this, op + produced);
    }
    return produced;
}

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::closeCall()
{
    if (outCount > 1000) {
        outCount = 0;
        wholePos = 0;
        anchorFrac = fracPos;
    }
}

template<int FilterLen, int FilterFracs>
int CDSPFracInterpolator<FilterLen, FilterFracs>::process(double* ip, int l, double*& op)
{
    const int produced = take(ip, l, op);
    closeCall();
    return produced;
}

template class CDSPFracInterpolator<18, 137>;

} // namespace q4s
