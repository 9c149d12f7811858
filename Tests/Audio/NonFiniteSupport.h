#pragma once
// One bad sample (NaN, +inf or -inf) in a run of blocks, and what a processor with state must
// make of it: output finite from the block after the bad one on, and working again (its level
// at the end of the run near that of a clean run), not silenced.
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace lumo::testsupport {

inline const double NonFiniteValues[] = { std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

inline std::string nonFiniteName(double v) { return std::isnan(v) ? "NaN" : (v > 0.0 ? "+inf" : "-inf"); }

// Where a bad sample lands, in samples from the start: the first, an inner and the last sample
// of a block, in early and later blocks.
inline std::vector<size_t> badPositions(int blockLength)
{
    const size_t b = static_cast<size_t>(blockLength);
    return { 0, b + b / 3, 3 * b - 1, 5 * b + 1 };
}

// The first sample at or after from that is not finite; x.size() when there is none.
inline size_t firstNonFinite(const std::vector<double>& x, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (!std::isfinite(x[i]))
            return i;
    return x.size();
}

inline double rmsOf(const std::vector<double>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

// The start of the block after the one holding sample at.
inline size_t nextBlockStart(size_t at, int blockLength)
{
    const size_t b = static_cast<size_t>(blockLength);
    return (at / b + 1) * b;
}

// Whether a run with a bad sample heals: finite from the next block on and, over the last
// quarter, within 3 dB of the clean run (or both silent). Returns an empty text or what failed.
inline std::string healingFault(const std::vector<double>& clean, const std::vector<double>& spoilt, size_t at,
    int blockLength)
{
    const size_t from = nextBlockStart(at, blockLength);
    const size_t bad = firstNonFinite(spoilt, from);
    if (bad < spoilt.size())
        return "non-finite output at sample " + std::to_string(bad) + " (bad input at " + std::to_string(at) + ")";
    const size_t tail = clean.size() - clean.size() / 4;
    const double a = rmsOf(clean, tail), b = rmsOf(spoilt, tail);
    if (a == 0.0 && b == 0.0)
        return {};
    if (!(b > a * 0.7079 && b < a * 1.4125))
        return "level after healing " + std::to_string(b) + " against " + std::to_string(a) + " clean";
    return {};
}

} // namespace lumo::testsupport
