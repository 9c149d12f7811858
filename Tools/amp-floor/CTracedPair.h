#pragma once
// Two traced doubles as the two lanes of one register, for following a loop that runs two
// channels in one pass. Each lane keeps its own ready time, as the lanes of one instruction
// finish together only when their operands are ready together. Comparisons give a traced mask;
// a branch on the lanes' masks is predicted and costs nothing, but a select waits for its mask
// and for both of its operands, whichever lane takes which.
#include "CTracedValue.h"

#include <algorithm>

namespace lumo::ampfloor {

class CTracedPair {
public:
    CTracedPair() = default;
    // A constant in both lanes; also what a double operand becomes.
    CTracedPair(double value) : lanes { CTracedValue(value), CTracedValue(value) } {}
    CTracedPair(const CTracedValue& first, const CTracedValue& second) : lanes { first, second } {}
    static CTracedPair of(double first, double second) { return { CTracedValue(first), CTracedValue(second) }; }
    static CTracedPair both(double value) { return CTracedPair(value); }

    const CTracedValue& operator[](int lane) const { return lanes[lane]; }

private:
    CTracedValue lanes[2];
};

// The lanes of a comparison: which hold, and when each is known.
struct CTracedMask {
    bool on[2] = {};
    double ready[2] = {};
    const CLatencies* latencies = nullptr; // null when both operands were constants
};

template <class Op>
CTracedPair lanewise(const CTracedPair& a, const CTracedPair& b, Op op)
{
    return { op(a[0], b[0]), op(a[1], b[1]) };
}

inline CTracedPair operator+(const CTracedPair& a, const CTracedPair& b)
{
    return lanewise(a, b, [](const CTracedValue& x, const CTracedValue& y) { return x + y; });
}
inline CTracedPair operator-(const CTracedPair& a, const CTracedPair& b)
{
    return lanewise(a, b, [](const CTracedValue& x, const CTracedValue& y) { return x - y; });
}
inline CTracedPair operator*(const CTracedPair& a, const CTracedPair& b)
{
    return lanewise(a, b, [](const CTracedValue& x, const CTracedValue& y) { return x * y; });
}
inline CTracedPair operator/(const CTracedPair& a, const CTracedPair& b)
{
    return lanewise(a, b, [](const CTracedValue& x, const CTracedValue& y) { return x / y; });
}
// A comparison takes a logic operation's latency after the later operand.
template <class Test>
CTracedMask compare(const CTracedPair& a, const CTracedPair& b, Test test)
{
    CTracedMask m;
    for (int i = 0; i < 2; ++i) {
        const CTracedValue known = CTracedValue::after(0.0, &CLatencies::logic, a[i], b[i]);
        m.on[i] = test(a[i].getValue(), b[i].getValue());
        m.ready[i] = known.getReady();
        if (known.getLatencies() != nullptr)
            m.latencies = known.getLatencies();
    }
    return m;
}
inline CTracedMask operator>(const CTracedPair& a, const CTracedPair& b)
{
    return compare(a, b, [](double x, double y) { return x > y; });
}
inline CTracedMask operator>=(const CTracedPair& a, const CTracedPair& b)
{
    return compare(a, b, [](double x, double y) { return x >= y; });
}
inline CTracedMask operator<=(const CTracedPair& a, const CTracedPair& b)
{
    return compare(a, b, [](double x, double y) { return x <= y; });
}

// The lanes that hold as bits, 1 for the first and 2 for the second, for a branch on them.
inline int laneBits(const CTracedMask& m) { return (m.on[0] ? 1 : 0) | (m.on[1] ? 2 : 0); }
inline bool anyLane(const CTracedMask& m) { return laneBits(m) != 0; }

// Each lane's choice, ready a logic operation after the latest of the mask and both operands.
inline CTracedPair select(const CTracedMask& m, const CTracedPair& chosen, const CTracedPair& other)
{
    CTracedValue lanes[2];
    for (int i = 0; i < 2; ++i) {
        const CTracedValue& pick = m.on[i] ? chosen[i] : other[i];
        // The traced one of the three supplies the latencies; with none, the choice is a constant.
        const CLatencies* l = m.latencies != nullptr ? m.latencies
            : chosen[i].getLatencies() != nullptr    ? chosen[i].getLatencies()
                                                     : other[i].getLatencies();
        const double latest = std::max({ m.ready[i], chosen[i].getReady(), other[i].getReady() });
        lanes[i] = l != nullptr ? CTracedValue(pick.getValue(), latest + l->logic, *l) : CTracedValue(pick.getValue());
    }
    return { lanes[0], lanes[1] };
}

inline CTracedPair magnitude(const CTracedPair& a) { return { magnitude(a[0]), magnitude(a[1]) }; }
inline CTracedPair withSign(const CTracedPair& a, const CTracedPair& sign)
{
    return { withSign(a[0], sign[0]), withSign(a[1], sign[1]) };
}

} // namespace lumo::ampfloor
