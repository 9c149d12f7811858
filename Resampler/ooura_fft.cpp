#include "ooura_fft.h"

#include "SimdLevel.h"
#include "SimdVec.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The length-n real transform runs as one complex transform of n/2 points over the
// interleaved even and odd samples, followed (forward) or preceded (inverse) by the
// split step that separates the two halves. One quarter-wave table of e^(2*pi*i*k/n),
// k < n/4, serves both the complex twiddles and the split step.

namespace q4s::ooura_fft {

namespace {

void makeTable(int n, int* ip, double* w)
{
    const int quarter = n >> 2;
    const double step = 2.0 * M_PI / n;
    for (int k = 0; k < quarter; k++) {
        // Angles beyond pi/8 come from the complementary angle so that both halves of
        // the table are equally exact.
        if (k * 8 <= n) {
            w[2 * k] = std::cos(step * k);
            w[2 * k + 1] = std::sin(step * k);
        } else {
            w[2 * k] = std::sin(step * (quarter - k));
            w[2 * k + 1] = std::cos(step * (quarter - k));
        }
    }
    ip[0] = n;
    ip[1] = quarter;
}

// cos and sin of 2*pi*t/n for 0 <= t <= n/2.
inline void twiddle(const double* w, int quarter, int t, double& c, double& s)
{
    if (t < quarter) {
        c = w[2 * t];
        s = w[2 * t + 1];
    } else {
        const int u = t - quarter;
        if (u < quarter) {
            c = -w[2 * u + 1];
            s = w[2 * u];
        } else { // t = n/2
            c = -1.0;
            s = 0.0;
        }
    }
}

// Bit reversal of b bits, by steps: an index and its reversal advance together.
inline int nextReversed(int i, int rev, int bits)
{
    // Adding one to i flips its trailing ones and the zero above them; the reversal flips
    // the same bits mirrored.
    const int flipped = i ^ (i + 1);
    return rev ^ (flipped << (bits - 1 - __builtin_ctz(static_cast<unsigned>(i + 1))));
}

inline void swapComplex(double* z, int i, int j)
{
    const simd::V2 zi = simd::load<2>(z + 2 * i);
    const simd::V2 zj = simd::load<2>(z + 2 * j);
    simd::store<2>(z + 2 * i, zj);
    simd::store<2>(z + 2 * j, zi);
}

Q4S_SIMD_INLINE simd::Vd<4> lowHalves(const simd::Vd<4>& a, const simd::Vd<4>& b)
{
    return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}

Q4S_SIMD_INLINE simd::Vd<4> highHalves(const simd::Vd<4>& a, const simd::Vd<4>& b)
{
    return __builtin_shufflevector(a, b, 2, 3, 6, 7);
}

// Lanes (p0, p1) of a and (p2, p3) of b, each lane one complex value: one 128-bit shuffle.
template<int P0, int P1, int P2, int P3>
Q4S_SIMD_INLINE simd::Vd<8> complexLanes(const simd::Vd<8>& a, const simd::Vd<8>& b)
{
    return __builtin_shufflevector(a, b, 2 * P0, 2 * P0 + 1, 2 * P1, 2 * P1 + 1, 8 + 2 * P2, 9 + 2 * P2, 8 + 2 * P3,
        9 + 2 * P3);
}

// One block of sixteen complex values, rows 0 ... 3 of four values each (8 / W vectors a
// row), as the bit reversal below finds it: value (hi, lo) moves to (rev lo, rev hi) of the
// partner block, so column c of rows 0, 2, 1, 3 becomes row rev(c) there, and each such row
// is a group of four values (z0, z1, z2, z3) that the first two radix-2 passes combine
// (see firstRadix4Pass below: their twiddles are 1 and -+i only; Sign is the transform's).
// The passes run down the columns, four groups at once, before a transpose puts every
// group in its row: the same operations on the same values as firstRadix4Pass.
template<int W, int Sign>
Q4S_SIMD_INLINE void reverseRadix4Block(const simd::Vd<W>* from, simd::Vd<W>* to)
{
    using Vd = simd::Vd<W>;
    constexpr int N = 8 / W; // vectors per row
    Vd out[4][N];
    #pragma GCC unroll 2
    for (int h = 0; h < N; h++) {
        const Vd a = from[h] + from[2 * N + h];
        const Vd b = from[h] - from[2 * N + h];
        const Vd c = from[N + h] + from[3 * N + h];
        const Vd d = from[N + h] - from[3 * N + h];
        // d times -i (forward) or +i (inverse)
        const Vd e = Sign < 0 ? simd::negateOdd<W>(simd::swapPairs<W>(d)) : simd::negateEven<W>(simd::swapPairs<W>(d));
        out[0][h] = a + c;
        out[1][h] = b + e;
        out[2][h] = a - c;
        out[3][h] = b - e;
    }
    if constexpr (W == 8) {
        const Vd even01 = complexLanes<0, 2, 0, 2>(out[0][0], out[1][0]);
        const Vd odd01 = complexLanes<1, 3, 1, 3>(out[0][0], out[1][0]);
        const Vd even23 = complexLanes<0, 2, 0, 2>(out[2][0], out[3][0]);
        const Vd odd23 = complexLanes<1, 3, 1, 3>(out[2][0], out[3][0]);
        to[0] = complexLanes<0, 2, 0, 2>(even01, even23); // column 0
        to[1] = complexLanes<1, 3, 1, 3>(even01, even23); // column 2
        to[2] = complexLanes<0, 2, 0, 2>(odd01, odd23);   // column 1
        to[3] = complexLanes<1, 3, 1, 3>(odd01, odd23);   // column 3
    } else {
        static_assert(W == 4);
        // Column 2h + i is lane i of the vectors h; it goes to row rev(2h + i) = h + 2i.
        #pragma GCC unroll 2
        for (int h = 0; h < 2; h++) {
            to[2 * h] = lowHalves(out[0][h], out[1][h]);
            to[2 * h + 1] = lowHalves(out[2][h], out[3][h]);
            to[2 * h + 4] = highHalves(out[0][h], out[1][h]);
            to[2 * h + 5] = highHalves(out[2][h], out[3][h]);
        }
    }
}

// A block of sixteen complex values from p (rows 1 << hiShift complex values apart) into
// 4 * 8 / W vectors, and back.
template<int W>
Q4S_SIMD_INLINE void loadBlock(const double* p, int hiShift, simd::Vd<W>* v)
{
    constexpr int N = 8 / W;
    #pragma GCC unroll 8
    for (int i = 0; i < 4 * N; i++) {
        v[i] = simd::load<W>(p + 2 * ((i / N) << hiShift) + i % N * W);
    }
}

template<int W>
Q4S_SIMD_INLINE void storeBlock(double* p, int hiShift, const simd::Vd<W>* v)
{
    constexpr int N = 8 / W;
    #pragma GCC unroll 8
    for (int i = 0; i < 4 * N; i++) {
        simd::store<W>(p + 2 * ((i / N) << hiShift) + i % N * W, v[i]);
    }
}

// Trades the sixteen values of block mid (index (hi, mid, lo), two-bit hi and lo) with those
// of block rmid = rev(mid): value (hi, lo) goes to (rev lo, rev hi) of the partner. A
// self-reversed block (mid == rmid) is read once and permuted in place. Where whole blocks
// are moved in vectors (W >= 4), every group of four values is complete in registers before
// it is stored, so the first two radix-2 passes (Sign is the transform's) are done there too.
template<int W, int Sign>
Q4S_SIMD_INLINE void reverseBlockPair(double* z, int mid, int rmid, int hiShift)
{
    const int bi = mid << 2;
    const int bj = rmid << 2;
    if constexpr (W >= 4) {
        using Vd = simd::Vd<W>;
        constexpr int N = 8 / W; // vectors per row of four values
        Vd a[4 * N];
        Vd ra[4 * N];
        loadBlock<W>(z + 2 * bi, hiShift, a);
        reverseRadix4Block<W, Sign>(a, ra);
        if (mid == rmid) {
            storeBlock<W>(z + 2 * bi, hiShift, ra);
            return;
        }
        Vd b[4 * N];
        Vd rb[4 * N];
        loadBlock<W>(z + 2 * bj, hiShift, b);
        reverseRadix4Block<W, Sign>(b, rb);
        storeBlock<W>(z + 2 * bi, hiShift, rb);
        storeBlock<W>(z + 2 * bj, hiShift, ra);
    } else {
        static constexpr int Rev2[4] = {0, 2, 1, 3};
        for (int hi = 0; hi < 4; hi++) {
            for (int lo = 0; lo < 4; lo++) {
                const int i = (hi << hiShift) | bi | lo;
                const int j = (Rev2[lo] << hiShift) | bj | Rev2[hi];
                if (mid < rmid || i < j) {
                    swapComplex(z, i, j);
                }
            }
        }
    }
}

// Swaps every complex value with the one at its bit-reversed index, a pair of blocks of
// sixteen at a time (reverseBlockPair): true when the first two radix-2 passes were done on
// the way.
template<int W, int Sign>
Q4S_SIMD_INLINE bool bitReverse(double* z, int m)
{
    const int bits = __builtin_ctz(static_cast<unsigned>(m));
    if (bits < 4) {
        for (int i = 0, j = 0; i < m; i++) {
            if (i < j) {
                swapComplex(z, i, j);
            }
            if (i + 1 < m) {
                j = nextReversed(i, j, bits);
            }
        }
        return false;
    }
    const int midBits = bits - 4;
    const int midCount = 1 << midBits;
    const int hiShift = bits - 2;
    for (int mid = 0, rmid = 0; mid < midCount; mid++) {
        if (mid <= rmid) {
            reverseBlockPair<W, Sign>(z, mid, rmid, hiShift);
        }
        if (mid + 1 < midCount) {
            rmid = nextReversed(mid, rmid, midBits);
        }
    }
    return W >= 4;
}

// The first two radix-2 passes merged: their twiddles are 1 and -+i only.
template<int Sign>
Q4S_SIMD_INLINE void firstRadix4Pass(double* z, int m)
{
    using simd::V2;
    for (int k = 0; k < m; k += 4) {
        double* p = z + 2 * k;
        const V2 p0 = simd::load<2>(p);
        const V2 p1 = simd::load<2>(p + 2);
        const V2 p2 = simd::load<2>(p + 4);
        const V2 p3 = simd::load<2>(p + 6);
        const V2 a = p0 + p1;
        const V2 b = p0 - p1;
        const V2 c = p2 + p3;
        const V2 d = p2 - p3;
        // d times -i (forward) or +i (inverse): (di, -dr) or (-di, dr)
        const V2 ds = simd::swapPairs<2>(d);
        const V2 e = Sign < 0 ? V2{ds[0], -ds[1]} : V2{-ds[0], ds[1]};
        simd::store<2>(p, a + c);
        simd::store<2>(p + 4, a - c);
        simd::store<2>(p + 2, b + e);
        simd::store<2>(p + 6, b - e);
    }
}

// Where the twiddles of the pass with half-span h (4, 8, ... m/2) start in a pass table. A
// pass keeps only its first h/2 twiddles (all four when h = 4): butterfly j + h/2 turns by a
// quarter circle more than butterfly j, and its twiddle is that one's with cosine and sine
// exchanged and a sign flipped, exactly (see rotated below). Half the table, and no vector
// of W <= 8 lanes straddles the two halves of a pass with h >= 8.
constexpr int passTableOffset(int h)
{
    return h >= 8 ? h : 0;
}

// Twiddles of butterflies j ... j + W/2 - 1 of a pass with half-span h: wr holds each
// cosine twice, wim each sine (negated for the forward transform) as (-wi, wi), ready for
// the complex product. Angle 2*pi*j/(2h) is table index t = j*tStep of the quarter-wave
// table; t >= n/4 reads the table at t - n/4 with the roles of cosine and sine exchanged.
template<int W, int Sign>
Q4S_SIMD_INLINE void passTwiddles(const double* w, const double* passes, int j, int h, int tStep, simd::Vd<W>& wr,
    simd::Vd<W>& wim)
{
    using Vd = simd::Vd<W>;
    constexpr int V = W / 2;
    Vd c;
    Vd s;
    if (passes != nullptr) {
        // The same values, laid out pass by pass: one load.
        if (h == 4 || j < h / 2) {
            const Vd t = simd::load<W>(passes + passTableOffset(h) + 2 * j);
            c = simd::dupEven<W>(t);
            s = simd::dupOdd<W>(t);
        } else {
            const Vd t = simd::load<W>(passes + passTableOffset(h) + 2 * (j - h / 2));
            c = -simd::dupOdd<W>(t);
            s = simd::dupEven<W>(t);
        }
    } else if (j + V <= h / 2) {
        const Vd t = simd::loadPairs<W>(w + 2 * j * tStep, 2 * tStep);
        c = simd::dupEven<W>(t);
        s = simd::dupOdd<W>(t);
    } else if (j >= h / 2) {
        const Vd t = simd::loadPairs<W>(w + 2 * (j - h / 2) * tStep, 2 * tStep);
        c = -simd::dupOdd<W>(t);
        s = simd::dupEven<W>(t);
    } else {
        // A group straddling both halves (only the widest vectors on the shortest pass).
        for (int v = 0; v < V; v++) {
            double cv;
            double sv;
            twiddle(w, h * tStep / 2, (j + v) * tStep, cv, sv);
            c[2 * v] = c[2 * v + 1] = cv;
            s[2 * v] = s[2 * v + 1] = sv;
        }
    }
    wr = c;
    wim = simd::negateEven<W>(Sign < 0 ? -s : s);
}

// The twiddles a quarter circle further on: (c, s) becomes (-s, c), the very values the
// table gives there (its second quarter is read as the first with the roles exchanged).
// From wr = (c, c) and wim = (s, -s) forward or (-s, s) inverse; moves and sign flips only.
template<int W, int Sign>
Q4S_SIMD_INLINE void rotated(const simd::Vd<W>& wr, const simd::Vd<W>& wim, simd::Vd<W>& wrOut, simd::Vd<W>& wimOut)
{
    if constexpr (Sign < 0) {
        wrOut = simd::dupOdd<W>(wim);     // (-s, -s)
        wimOut = simd::negateOdd<W>(wr);  // (c, -c)
    } else {
        wrOut = simd::dupEven<W>(wim);    // (-s, -s)
        wimOut = simd::negateEven<W>(wr); // (-c, c)
    }
}

// One radix-2 butterfly on W/2 complex values side by side:
//   tr = qr*wr - qi*wi, ti = qr*wi + qi*wr, q = p - t, p = p + t
// exactly as written: qi*(-wi) added is qi*wi subtracted, and the sum for ti is taken in
// the other (commutative, hence identical) order.
template<int W>
Q4S_SIMD_INLINE void butterfly(simd::Vd<W>& p, simd::Vd<W>& q, const simd::Vd<W>& wr, const simd::Vd<W>& wim)
{
    const simd::Vd<W> t = q * wr + simd::swapPairs<W>(q) * wim;
    q = p - t;
    p = p + t;
}

// The remaining radix-2 passes (half-spans h = 4, 8, ... m/2). Two consecutive passes run
// together on four values held in registers: the same butterflies on the same values as
// one pass after the other, with half the loads and stores.
template<int W, int Sign>
Q4S_SIMD_INLINE void radix2Passes(double* z, int m, const double* w, const double* passes)
{
    using Vd = simd::Vd<W>;
    constexpr int V = W / 2;
    int h = 4;
    if constexpr (W >= 4) {
        // Three passes run together on eight values held in registers: a third of the sweeps
        // over the array. With AVX2's sixteen registers the seven twiddles live on the stack,
        // but a twiddle read there is a load folded into its multiplication, cheaper than
        // a sweep's loads and stores.
        for (; 8 * h <= m; h <<= 3) {
            const int tStep = m / h;
            for (int j = 0; j < h; j += V) {
                Vd wr1;
                Vd wim1;
                Vd wr2[2];
                Vd wim2[2];
                Vd wr3[4];
                Vd wim3[4];
                // Butterfly j + 2h of the third pass turns a quarter circle beyond j, and
                // j + h of the second beyond j.
                passTwiddles<W, Sign>(w, passes, j, h, tStep, wr1, wim1);
                passTwiddles<W, Sign>(w, passes, j, 2 * h, tStep / 2, wr2[0], wim2[0]);
                rotated<W, Sign>(wr2[0], wim2[0], wr2[1], wim2[1]);
                #pragma GCC unroll 2
                for (int i = 0; i < 2; i++) {
                    passTwiddles<W, Sign>(w, passes, j + i * h, 4 * h, tStep / 4, wr3[i], wim3[i]);
                    rotated<W, Sign>(wr3[i], wim3[i], wr3[i + 2], wim3[i + 2]);
                }
                for (int k = j; k < m; k += 8 * h) {
                    double* p = z + 2 * k;
                    Vd x[8];
                    #pragma GCC unroll 8
                    for (int i = 0; i < 8; i++) {
                        x[i] = simd::load<W>(p + 2 * i * h);
                    }
                    #pragma GCC unroll 4
                    for (int i = 0; i < 8; i += 2) {
                        butterfly<W>(x[i], x[i + 1], wr1, wim1);
                    }
                    #pragma GCC unroll 4
                    for (int i = 0; i < 4; i++) {
                        const int a = (i & 1) | ((i & 2) << 1); // 0, 1, 4, 5
                        butterfly<W>(x[a], x[a + 2], wr2[i & 1], wim2[i & 1]);
                    }
                    #pragma GCC unroll 4
                    for (int i = 0; i < 4; i++) {
                        butterfly<W>(x[i], x[i + 4], wr3[i], wim3[i]);
                    }
                    #pragma GCC unroll 8
                    for (int i = 0; i < 8; i++) {
                        simd::store<W>(p + 2 * i * h, x[i]);
                    }
                }
            }
        }
    }
    for (; 2 * h < m; h <<= 2) {
        const int tStep = m / h; // angle 2*pi*j/(2h) = 2*pi*j*(m/h)/n
        for (int j = 0; j < h; j += V) {
            Vd wr1;
            Vd wim1;
            Vd wr2;
            Vd wim2;
            Vd wr3;
            Vd wim3;
            passTwiddles<W, Sign>(w, passes, j, h, tStep, wr1, wim1);
            passTwiddles<W, Sign>(w, passes, j, 2 * h, tStep / 2, wr2, wim2);
            rotated<W, Sign>(wr2, wim2, wr3, wim3); // butterfly j + h of the second pass
            for (int k = j; k < m; k += 4 * h) {
                double* p = z + 2 * k;
                Vd x0 = simd::load<W>(p);
                Vd x1 = simd::load<W>(p + 2 * h);
                Vd x2 = simd::load<W>(p + 4 * h);
                Vd x3 = simd::load<W>(p + 6 * h);
                butterfly<W>(x0, x1, wr1, wim1);
                butterfly<W>(x2, x3, wr1, wim1);
                butterfly<W>(x0, x2, wr2, wim2);
                butterfly<W>(x1, x3, wr3, wim3);
                simd::store<W>(p, x0);
                simd::store<W>(p + 2 * h, x1);
                simd::store<W>(p + 4 * h, x2);
                simd::store<W>(p + 6 * h, x3);
            }
        }
    }
    if (h < m) {
        // An odd number of passes: the last one alone.
        const int tStep = m / h;
        for (int j = 0; j < h; j += V) {
            Vd wr;
            Vd wim;
            passTwiddles<W, Sign>(w, passes, j, h, tStep, wr, wim);
            for (int k = j; k < m; k += 2 * h) {
                double* p = z + 2 * k;
                Vd x0 = simd::load<W>(p);
                Vd x1 = simd::load<W>(p + 2 * h);
                butterfly<W>(x0, x1, wr, wim);
                simd::store<W>(p, x0);
                simd::store<W>(p + 2 * h, x1);
            }
        }
    }
}

// In-place complex transform of m points (interleaved re, im), unnormalised;
// sign -1 uses e^(-i...), sign +1 uses e^(+i...). n = 2m is the table's length.
template<int W>
Q4S_SIMD_INLINE void complexTransformOf(double* z, int m, int sign, const double* w, const double* passes)
{
    if (m < 2) {
        return;
    }
    const bool firstPassesDone = sign < 0 ? bitReverse<W, -1>(z, m) : bitReverse<W, 1>(z, m);
    if (m < 4) {
        // A single radix-2 butterfly, twiddle index 0.
        double c;
        double s;
        twiddle(w, m >> 1, 0, c, s);
        const double wi = sign < 0 ? -s : s;
        const double tr = z[2] * c - z[3] * wi;
        const double ti = z[2] * wi + z[3] * c;
        z[2] = z[0] - tr;
        z[3] = z[1] - ti;
        z[0] += tr;
        z[1] += ti;
        return;
    }
    if (sign < 0) {
        if (!firstPassesDone) {
            firstRadix4Pass<-1>(z, m);
        }
        radix2Passes<W, -1>(z, m, w, passes);
    } else {
        if (!firstPassesDone) {
            firstRadix4Pass<1>(z, m);
        }
        radix2Passes<W, 1>(z, m, w, passes);
    }
}

// The split step after the forward complex transform, for k = 1 ... m/2 (n = 2m):
//   E = (Zk + conj Z(m-k))/2, O = (Zk - conj Z(m-k))/(2i), W = e^(-2*pi*i*k/n),
//   Xk = E + W O, X(m-k) = conj(E - W O), stored as (Re, -Im);
// W/2 values of k side by side, mirrored by as many values of m - k.
template<int W>
Q4S_SIMD_INLINE void forwardSplit(double* a, int m, const double* w)
{
    using Vd = simd::Vd<W>;
    constexpr int V = W / 2;
    const Vd half = simd::broadcast<W>(0.5);
    const Vd halfAlt = simd::negateOdd<W>(half); // (0.5, -0.5, ...)
    int k = 1;
    // Each round is one long chain of shuffles, sign flips and arithmetic: two rounds per
    // turn of the loop give the processor two chains to overlap.
    #pragma GCC unroll 2
    for (; k + V - 1 < m - k - (V - 1); k += V) { // the two runs stay apart and short of m/2
        const int mk = m - k - (V - 1);
        const Vd zk = simd::load<W>(a + 2 * k);
        const Vd zm = simd::reversePairs<W>(simd::load<W>(a + 2 * mk));
        const Vd cs = simd::load<W>(w + 2 * k);
        const Vd c = simd::dupEven<W>(cs);
        const Vd s = simd::dupOdd<W>(cs);
        // er = 0.5*(zkr + zmr), ei = 0.5*(zki - zmi)
        const Vd e = half * (zk + simd::negateOdd<W>(zm));
        // (or, oi) = (0.5*(zki + zmi), -0.5*(zkr - zmr))
        const Vd o = simd::swapPairs<W>(zk + simd::negateEven<W>(zm)) * halfAlt;
        // wor = c*or + s*oi, woi = c*oi - s*or
        const Vd wo = c * o + simd::negateOdd<W>(s * simd::swapPairs<W>(o));
        simd::store<W>(a + 2 * k, simd::negateOdd<W>(e + wo));
        simd::store<W>(a + 2 * mk, simd::reversePairs<W>(e - wo));
    }
    for (; 2 * k <= m; k++) {
        const int mk = m - k;
        const double zkr = a[2 * k], zki = a[2 * k + 1];
        const double zmr = a[2 * mk], zmi = a[2 * mk + 1];
        const double er = 0.5 * (zkr + zmr);
        const double ei = 0.5 * (zki - zmi);
        const double or_ = 0.5 * (zki + zmi);
        const double oi = -0.5 * (zkr - zmr);
        double c;
        double s;
        twiddle(w, m >> 1, k, c, s);
        const double wor = c * or_ + s * oi;
        const double woi = c * oi - s * or_;
        a[2 * k] = er + wor;
        a[2 * k + 1] = -(ei + woi);
        a[2 * mk] = er - wor;
        a[2 * mk + 1] = ei - woi;
    }
}

// The step before the inverse complex transform, the transpose of the one above:
//   Xk = a[2k] - i a[2k+1], Y = conj X(m-k), E = (Xk + Y)/2, D = (Xk - Y)/2,
//   O = D * conj(W), Zk = E + i O, Z(m-k) = conj(E) + i conj(O).
template<int W>
Q4S_SIMD_INLINE void inverseSplit(double* a, int m, const double* w)
{
    using Vd = simd::Vd<W>;
    constexpr int V = W / 2;
    const Vd half = simd::broadcast<W>(0.5);
    int k = 1;
    #pragma GCC unroll 2 // as in forwardSplit
    for (; k + V - 1 < m - k - (V - 1); k += V) { // the two runs stay apart and short of m/2
        const int mk = m - k - (V - 1);
        const Vd x = simd::negateOdd<W>(simd::load<W>(a + 2 * k));
        const Vd y = simd::reversePairs<W>(simd::load<W>(a + 2 * mk));
        const Vd cs = simd::load<W>(w + 2 * k);
        const Vd c = simd::dupEven<W>(cs);
        const Vd s = simd::dupOdd<W>(cs);
        const Vd e = half * (x + y);
        const Vd d = half * (x - y);
        // or = dr*c - di*s, oi = dr*s + di*c
        const Vd o = d * c + simd::negateEven<W>(simd::swapPairs<W>(d) * s);
        // (er - oi, ei + or) and (er + oi, -ei + or)
        simd::store<W>(a + 2 * k, e + simd::negateEven<W>(simd::swapPairs<W>(o)));
        simd::store<W>(a + 2 * mk, simd::reversePairs<W>(simd::negateOdd<W>(e) + simd::swapPairs<W>(o)));
    }
    for (; 2 * k <= m; k++) {
        const int mk = m - k;
        const double xkr = a[2 * k], xki = -a[2 * k + 1];
        const double ymr = a[2 * mk], ymi = a[2 * mk + 1];
        const double er = 0.5 * (xkr + ymr);
        const double ei = 0.5 * (xki + ymi);
        const double dr = 0.5 * (xkr - ymr);
        const double di = 0.5 * (xki - ymi);
        double c;
        double s;
        twiddle(w, m >> 1, k, c, s);
        const double or_ = dr * c - di * s;
        const double oi = dr * s + di * c;
        a[2 * k] = er - oi;
        a[2 * k + 1] = ei + or_;
        a[2 * mk] = er + oi;
        a[2 * mk + 1] = -ei + or_;
    }
}

// The real transform at one width: one complex transform of n/2 points over the
// interleaved even and odd samples, after (forward) or before (inverse) the split step.
template<int W>
Q4S_SIMD_INLINE void rdftOf(int n, int isgn, double* a, const double* w, const double* passes)
{
    const int m = n >> 1;
    if (isgn >= 0) {
        complexTransformOf<W>(a, m, -1, w, passes);
        const double z0r = a[0];
        const double z0i = a[1];
        a[0] = z0r + z0i;
        a[1] = z0r - z0i;
        forwardSplit<W>(a, m, w);
    } else {
        const double x0 = a[0];
        const double xm = a[1];
        a[0] = 0.5 * (x0 + xm);
        a[1] = 0.5 * (x0 - xm);
        inverseSplit<W>(a, m, w);
        complexTransformOf<W>(a, m, 1, w, passes);
    }
}

void rdftSse2(int n, int isgn, double* a, const double* w, const double* passes)
{
    rdftOf<2>(n, isgn, a, w, passes);
}

[[gnu::target("avx2")]] void rdftAvx2(int n, int isgn, double* a, const double* w, const double* passes)
{
    rdftOf<4>(n, isgn, a, w, passes);
}

[[gnu::target("avx512f")]] void rdftAvx512(int n, int isgn, double* a, const double* w, const double* passes)
{
    rdftOf<8>(n, isgn, a, w, passes);
}

} // namespace

void rdft(int n, int isgn, double* a, int* ip, double* w, const double* passes)
{
    if (n < 2) {
        return;
    }
    if (ip[0] != n) {
        makeTable(n, ip, w);
    }
    simdKernel(rdftSse2, rdftAvx2, rdftAvx512)(n, isgn, a, w, passes);
}

int passTableLen(int n)
{
    const int m = n >> 1;
    return m >= 8 ? passTableOffset(m / 2) + std::max(m / 2, 8) : 0;
}

void makePassTable(int n, double* passes)
{
    const int m = n >> 1;
    if (m < 8) {
        return;
    }
    // The quarter-wave table of the transform itself, so that every value is the one the
    // butterflies would otherwise read from it.
    std::vector<double> w(static_cast<std::size_t>(n / 2));
    int ip[2];
    makeTable(n, ip, w.data());
    for (int h = 4; h < m; h <<= 1) {
        const int tStep = m / h;
        double* t = passes + passTableOffset(h);
        for (int j = 0; j < std::max(h / 2, 4); j++) {
            twiddle(w.data(), n >> 2, j * tStep, t[2 * j], t[2 * j + 1]);
        }
    }
}

} // namespace q4s::ooura_fft
