#pragma once
// Two doubles that move together, one per channel, for kernels that run two independent channels
// in lockstep. Each lane gets exactly the IEEE operation a scalar double gets from the same
// expression (no fused multiply-add, no reordering, divisions and square roots correctly
// rounded), so code written with CDoublePair as it is written with double gives each lane the
// scalar result bit for bit. Comparisons give a CMaskPair; select replaces a branch, so both sides
// are evaluated and a side's NaN or infinity in a lane it does not select is harmless.
//
// On SSE2 a pair is one register and a division of two channels costs what one does.
#if defined(__SSE4_1__)
#include <smmintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

namespace lumo {

#if defined(__SSE2__)

struct CMaskPair {
    __m128d m;
};

struct CDoublePair {
    __m128d v;

    static CDoublePair of(double first, double second) { return { _mm_set_pd(second, first) }; }
    static CDoublePair both(double x) { return { _mm_set1_pd(x) }; }
    double first() const { return _mm_cvtsd_f64(v); }
    double second() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

inline CDoublePair operator+(CDoublePair a, CDoublePair b) { return { _mm_add_pd(a.v, b.v) }; }
inline CDoublePair operator-(CDoublePair a, CDoublePair b) { return { _mm_sub_pd(a.v, b.v) }; }
inline CDoublePair operator*(CDoublePair a, CDoublePair b) { return { _mm_mul_pd(a.v, b.v) }; }
inline CDoublePair operator/(CDoublePair a, CDoublePair b) { return { _mm_div_pd(a.v, b.v) }; }
inline CMaskPair operator>(CDoublePair a, CDoublePair b) { return { _mm_cmpgt_pd(a.v, b.v) }; }
inline CMaskPair operator>=(CDoublePair a, CDoublePair b) { return { _mm_cmpge_pd(a.v, b.v) }; }
inline CMaskPair operator<=(CDoublePair a, CDoublePair b) { return { _mm_cmple_pd(a.v, b.v) }; }

inline CDoublePair select(CMaskPair m, CDoublePair ifSet, CDoublePair ifClear)
{
#if defined(__SSE4_1__)
    return { _mm_blendv_pd(ifClear.v, ifSet.v, m.m) };
#else
    return { _mm_or_pd(_mm_and_pd(m.m, ifSet.v), _mm_andnot_pd(m.m, ifClear.v)) };
#endif
}
// The mask's lanes as bits: 1 for the first lane, 2 for the second.
inline int laneBits(CMaskPair m) { return _mm_movemask_pd(m.m); }
// The lanes' sign bits, as laneBits numbers them.
inline int signBits(CDoublePair a) { return _mm_movemask_pd(a.v); }
inline CDoublePair abs(CDoublePair a) { return { _mm_andnot_pd(_mm_set1_pd(-0.0), a.v) }; }
// The magnitude of a with the sign of b, as std::copysign.
inline CDoublePair copySign(CDoublePair a, CDoublePair b)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    return { _mm_or_pd(_mm_andnot_pd(sign, a.v), _mm_and_pd(sign, b.v)) };
}

#else

struct CMaskPair {
    bool m[2];
};

struct CDoublePair {
    double v[2];

    static CDoublePair of(double first, double second) { return { { first, second } }; }
    static CDoublePair both(double x) { return { { x, x } }; }
    double first() const { return v[0]; }
    double second() const { return v[1]; }
};

#define LUMO_PAIR_OP(op, R)                                                                                             \
    inline R operator op(CDoublePair a, CDoublePair b) { return { { a.v[0] op b.v[0], a.v[1] op b.v[1] } }; }
LUMO_PAIR_OP(+, CDoublePair)
LUMO_PAIR_OP(-, CDoublePair)
LUMO_PAIR_OP(*, CDoublePair)
LUMO_PAIR_OP(/, CDoublePair)
LUMO_PAIR_OP(>, CMaskPair)
LUMO_PAIR_OP(>=, CMaskPair)
LUMO_PAIR_OP(<=, CMaskPair)
#undef LUMO_PAIR_OP

inline CDoublePair select(CMaskPair m, CDoublePair ifSet, CDoublePair ifClear)
{
    return { { m.m[0] ? ifSet.v[0] : ifClear.v[0], m.m[1] ? ifSet.v[1] : ifClear.v[1] } };
}
inline int laneBits(CMaskPair m) { return (m.m[0] ? 1 : 0) | (m.m[1] ? 2 : 0); }
inline int signBits(CDoublePair a) { return (std::signbit(a.v[0]) ? 1 : 0) | (std::signbit(a.v[1]) ? 2 : 0); }
inline CDoublePair abs(CDoublePair a) { return { { std::fabs(a.v[0]), std::fabs(a.v[1]) } }; }
inline CDoublePair copySign(CDoublePair a, CDoublePair b)
{
    return { { std::copysign(a.v[0], b.v[0]), std::copysign(a.v[1], b.v[1]) } };
}

#endif

// A constant on either side, as it is written in the scalar code.
inline CDoublePair operator+(double a, CDoublePair b) { return CDoublePair::both(a) + b; }
inline CDoublePair operator+(CDoublePair a, double b) { return a + CDoublePair::both(b); }
inline CDoublePair operator-(double a, CDoublePair b) { return CDoublePair::both(a) - b; }
inline CDoublePair operator-(CDoublePair a, double b) { return a - CDoublePair::both(b); }
inline CDoublePair operator*(double a, CDoublePair b) { return CDoublePair::both(a) * b; }
inline CDoublePair operator*(CDoublePair a, double b) { return a * CDoublePair::both(b); }
inline CDoublePair operator/(double a, CDoublePair b) { return CDoublePair::both(a) / b; }

} // namespace lumo
