#include "LatencyProbe.h"

#include <emmintrin.h>

#include <algorithm>
#include <chrono>

namespace lumo::ampfloor {

namespace {

constexpr long ChainLength = 1L << 23;
constexpr int Runs = 3;

// ns per link of the chain link runs, ChainLength operations each waiting for the one
// before: the assembly keeps the compiler from shortening the chain.
template <class Link>
double perLink(Link link)
{
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        link();
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / ChainLength);
    }
    return best;
}

enum class Op { Add, Multiply, Divide, And };

// One chain: x op= operand, ChainLength times.
template <Op O>
void chain(__m128d& x, __m128d operand)
{
    for (long i = 0; i < ChainLength; ++i) {
        if constexpr (O == Op::Add)
            asm volatile("addpd %1, %0" : "+x"(x) : "x"(operand));
        else if constexpr (O == Op::Multiply)
            asm volatile("mulpd %1, %0" : "+x"(x) : "x"(operand));
        else if constexpr (O == Op::Divide)
            asm volatile("divpd %1, %0" : "+x"(x) : "x"(operand));
        else
            asm volatile("andpd %1, %0" : "+x"(x) : "x"(operand));
    }
}

} // namespace

CLatencies measureLatencies()
{
    // Operands that keep x normal and near 1 however long the chains.
    __m128d x = _mm_set1_pd(1.0);
    const __m128d tiny = _mm_set1_pd(1e-12);
    const __m128d nearOne = _mm_set_pd(1.0000001, 0.9999999);
    const __m128d allBits = _mm_castsi128_pd(_mm_set1_epi32(-1));
    CLatencies l;
    l.add = perLink([&] { chain<Op::Add>(x, tiny); });
    l.mul = perLink([&] { chain<Op::Multiply>(x, nearOne); });
    l.div = perLink([&] { chain<Op::Divide>(x, nearOne); });
    l.logic = perLink([&] { chain<Op::And>(x, allBits); });
    return l;
}

} // namespace lumo::ampfloor
