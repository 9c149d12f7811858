#pragma once
// Vectors of W doubles (W = 2, 4 or 8) for the library's inner loops, on the compiler's
// vector extensions. Arithmetic is element by element and rounds exactly as the scalar
// operation does, so a loop written with them gives the same bits at every width.
//
// The helpers are always inlined into kernels compiled for one instruction set (see
// SimdLevel.h), which is what makes the wide registers usable there; vectors are taken by
// reference so that no vector ever crosses a real call.
#include <cstdint>
#include <cstring>
#include <utility>

// Returning a wide vector from an inline helper draws an ABI note; such helpers are
// inlined into callers of the same instruction set, so the note is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace q4s::simd {

template<int W>
struct CVec {
    static_assert(W == 2 || W == 4 || W == 8);
    typedef double V __attribute__((vector_size(8 * W)));
    typedef std::int64_t I __attribute__((vector_size(8 * W)));
    typedef std::int32_t I32 __attribute__((vector_size(4 * W))); // for conversions
};

template<int W>
using Vd = typename CVec<W>::V;

typedef double V2 __attribute__((vector_size(16)));

#define Q4S_SIMD_INLINE [[gnu::always_inline]] inline

template<int W>
Q4S_SIMD_INLINE Vd<W> load(const double* p)
{
    Vd<W> v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template<int W>
Q4S_SIMD_INLINE void store(double* p, const Vd<W>& v)
{
    std::memcpy(p, &v, sizeof(v));
}

template<int W>
Q4S_SIMD_INLINE Vd<W> broadcast(double x)
{
    Vd<W> v;
    #pragma GCC unroll 8
    for (int i = 0; i < W; i++) {
        v[i] = x;
    }
    return v;
}

// v with lane i taken from lane Pick{}(i): the lanes are constants, so this is one shuffle.
// Pick is a captureless lambda, callable at compile time.
template<int W, class Pick, int... Lane>
Q4S_SIMD_INLINE Vd<W> permuteLanes(const Vd<W>& v, std::integer_sequence<int, Lane...>)
{
    return __builtin_shufflevector(v, v, Pick{}(Lane)...);
}

template<int W, class Pick>
Q4S_SIMD_INLINE Vd<W> permute(const Vd<W>& v, Pick)
{
    return permuteLanes<W, Pick>(v, std::make_integer_sequence<int, W>{});
}

// (a, b, c, d, ...) -> (b, a, d, c, ...): real and imaginary parts of each complex value
// trade places.
template<int W>
Q4S_SIMD_INLINE Vd<W> swapPairs(const Vd<W>& v)
{
    return permute<W>(v, [](int i) { return i ^ 1; });
}

// (a, b, c, d, ...) -> (a, a, c, c, ...)
template<int W>
Q4S_SIMD_INLINE Vd<W> dupEven(const Vd<W>& v)
{
    return permute<W>(v, [](int i) { return i & ~1; });
}

// (a, b, c, d, ...) -> (b, b, d, d, ...)
template<int W>
Q4S_SIMD_INLINE Vd<W> dupOdd(const Vd<W>& v)
{
    return permute<W>(v, [](int i) { return i | 1; });
}

// Reverses the order of the W/2 pairs, keeping each pair's own order: the complex values
// of a run read backwards.
template<int W>
Q4S_SIMD_INLINE Vd<W> reversePairs(const Vd<W>& v)
{
    return permute<W>(v, [](int i) { return (W - 2 - (i & ~1)) | (i & 1); });
}

// Flips the sign of the elements of one parity (0 even, 1 odd): exact, as a scalar negation is.
template<int W, int Parity>
Q4S_SIMD_INLINE Vd<W> negateParity(const Vd<W>& v)
{
    using I = typename CVec<W>::I;
    I mask;
    #pragma GCC unroll 8
    for (int i = 0; i < W; i++) {
        mask[i] = (i & 1) == Parity ? INT64_MIN : 0;
    }
    return reinterpret_cast<Vd<W>>(reinterpret_cast<I>(v) ^ mask);
}

template<int W>
Q4S_SIMD_INLINE Vd<W> negateEven(const Vd<W>& v)
{
    return negateParity<W, 0>(v);
}

template<int W>
Q4S_SIMD_INLINE Vd<W> negateOdd(const Vd<W>& v)
{
    return negateParity<W, 1>(v);
}

// (p[W-1], v0, v1, ..., v(W-2)): v moved up one lane with the last lane of p entering at
// lane 0, so that a run of vectors reads as one sequence shifted by one element.
template<class Vec>
Q4S_SIMD_INLINE Vec shiftInLast(const Vec& p, const Vec& v)
{
    constexpr int W = sizeof(Vec) / sizeof(p[0]);
    if constexpr (W == 2) {
        return __builtin_shufflevector(p, v, 1, 2);
    } else if constexpr (W == 4) {
        return __builtin_shufflevector(p, v, 3, 4, 5, 6);
    } else {
        return __builtin_shufflevector(p, v, 7, 8, 9, 10, 11, 12, 13, 14);
    }
}

// Each element rounded toward zero, for elements within int32's range.
template<int W>
Q4S_SIMD_INLINE typename CVec<W>::I32 truncateToInt(const Vd<W>& v)
{
    return __builtin_convertvector(v, typename CVec<W>::I32);
}

// Each element exactly, as a double.
template<int W>
Q4S_SIMD_INLINE Vd<W> toDouble(const typename CVec<W>::I32& v)
{
#if !defined(__clang__)
    if constexpr (W == 8) {
        // GCC makes the generic conversion of eight lanes two halves and a merge.
        Vd<8> d;
        asm("vcvtdq2pd %1, %0" : "=v"(d) : "v"(v));
        return d;
    }
#endif
    return __builtin_convertvector(v, Vd<W>);
}

// W/2 pairs of doubles gathered from p[0], p[step], p[2 * step], ... (step in doubles).
template<int W>
Q4S_SIMD_INLINE Vd<W> loadPairs(const double* p, int step)
{
    if constexpr (W == 2) {
        return load<2>(p);
    } else {
        Vd<W> v;
        #pragma GCC unroll 8
        for (int i = 0; i < W / 2; i++) {
            const V2 pair = load<2>(p + i * step);
            v[2 * i] = pair[0];
            v[2 * i + 1] = pair[1];
        }
        return v;
    }
}

// W pairs (a0, b0), (a1, b1), ... regrouped as (a0, a1, ...) and (b0, b1, ...). Moves values only.
template<int W>
Q4S_SIMD_INLINE void unzipPairs(const V2* pairs, Vd<W>& a, Vd<W>& b)
{
    static_assert(W == 4 || W == 8);
    typedef double V4 __attribute__((vector_size(32)));
    V4 quads[W / 2];
    #pragma GCC unroll 4
    for (int i = 0; i < W / 2; i++) {
        quads[i] = __builtin_shufflevector(pairs[2 * i], pairs[2 * i + 1], 0, 1, 2, 3);
    }
    if constexpr (W == 4) {
        a = __builtin_shufflevector(quads[0], quads[1], 0, 2, 4, 6);
        b = __builtin_shufflevector(quads[0], quads[1], 1, 3, 5, 7);
    } else {
        const Vd<8> lo = __builtin_shufflevector(quads[0], quads[1], 0, 1, 2, 3, 4, 5, 6, 7);
        const Vd<8> hi = __builtin_shufflevector(quads[2], quads[3], 0, 1, 2, 3, 4, 5, 6, 7);
        a = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
        b = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
    }
}

// One butterfly of the transpose: rows r and r + B (r without bit B) trade their lanes with
// bit B set for their partner's lanes without it.
template<int W, int B, int... Lane>
Q4S_SIMD_INLINE void transposeStage(Vd<W>* rows, std::integer_sequence<int, Lane...>)
{
    #pragma GCC unroll 8
    for (int r = 0; r < W; r++) {
        if ((r & B) == 0) {
            const Vd<W> a = rows[r];
            const Vd<W> c = rows[r + B];
            rows[r] = __builtin_shufflevector(a, c, ((Lane & B) != 0 ? Lane - B + W : Lane)...);
            rows[r + B] = __builtin_shufflevector(a, c, ((Lane & B) != 0 ? Lane + W : Lane + B)...);
        }
    }
}

// In-place transpose of a W x W block held as W rows: afterwards rows[c] holds what was
// column c. Moves values only.
template<int W>
Q4S_SIMD_INLINE void transpose(Vd<W>* rows)
{
    constexpr auto lanes = std::make_integer_sequence<int, W>{};
    transposeStage<W, 1>(rows, lanes);
    if constexpr (W >= 4) {
        transposeStage<W, 2>(rows, lanes);
    }
    if constexpr (W == 8) {
        transposeStage<W, 4>(rows, lanes);
    }
}

} // namespace q4s::simd
