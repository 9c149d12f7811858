#pragma once
// A double that also carries when a processor could have it ready, for following a sample loop's
// dependency chains through its own arithmetic. Each operation is ready its latency after the
// later of its operands; values without latencies are the loop's constants, ready from the start,
// and operations among them cost nothing (the compiler hoists them). Comparisons give plain bools:
// the loops branch on them, and a predicted branch costs the chain nothing.
#include <algorithm>
#include <cmath>

namespace lumo::ampfloor {

// Latencies of the operations the loops use, in any unit (ns or cycles).
struct CLatencies {
    double add = 1.0; // add, subtract
    double mul = 1.0;
    double div = 1.0;
    double logic = 1.0; // absolute value, sign transfer, select
};

class CTracedValue {
public:
    CTracedValue() = default;
    // A constant.
    CTracedValue(double value) : value(value) {}
    // A value of the loop's state, ready at time ready.
    CTracedValue(double value, double ready, const CLatencies& latencies)
        : value(value), ready(ready), latencies(&latencies)
    {
    }

    double getValue() const { return value; }
    double getReady() const { return ready; }
    // Null for a constant.
    const CLatencies* getLatencies() const { return latencies; }

    // The result of an operation of latency member of CLatencies on these operands.
    static CTracedValue after(double value, double CLatencies::*member, const CTracedValue& a,
        const CTracedValue& b)
    {
        const CLatencies* l = a.latencies != nullptr ? a.latencies : b.latencies;
        if (l == nullptr)
            return CTracedValue(value);
        return CTracedValue(value, std::max(a.ready, b.ready) + l->*member, *l);
    }

private:
    double value = 0.0;
    double ready = 0.0;
    const CLatencies* latencies = nullptr;
};

inline CTracedValue operator+(const CTracedValue& a, const CTracedValue& b)
{
    return CTracedValue::after(a.getValue() + b.getValue(), &CLatencies::add, a, b);
}
inline CTracedValue operator-(const CTracedValue& a, const CTracedValue& b)
{
    return CTracedValue::after(a.getValue() - b.getValue(), &CLatencies::add, a, b);
}
inline CTracedValue operator*(const CTracedValue& a, const CTracedValue& b)
{
    return CTracedValue::after(a.getValue() * b.getValue(), &CLatencies::mul, a, b);
}
inline CTracedValue operator/(const CTracedValue& a, const CTracedValue& b)
{
    return CTracedValue::after(a.getValue() / b.getValue(), &CLatencies::div, a, b);
}
inline CTracedValue operator+(const CTracedValue& a, double b) { return a + CTracedValue(b); }
inline CTracedValue operator-(const CTracedValue& a, double b) { return a - CTracedValue(b); }
inline CTracedValue operator*(const CTracedValue& a, double b) { return a * CTracedValue(b); }
inline CTracedValue operator/(const CTracedValue& a, double b) { return a / CTracedValue(b); }
inline CTracedValue operator+(double a, const CTracedValue& b) { return CTracedValue(a) + b; }
inline CTracedValue operator-(double a, const CTracedValue& b) { return CTracedValue(a) - b; }
inline CTracedValue operator*(double a, const CTracedValue& b) { return CTracedValue(a) * b; }
inline CTracedValue operator/(double a, const CTracedValue& b) { return CTracedValue(a) / b; }

inline bool operator>(const CTracedValue& a, const CTracedValue& b) { return a.getValue() > b.getValue(); }
inline bool operator>=(const CTracedValue& a, double b) { return a.getValue() >= b; }
inline bool operator<=(const CTracedValue& a, double b) { return a.getValue() <= b; }

inline CTracedValue magnitude(const CTracedValue& a)
{
    return CTracedValue::after(std::fabs(a.getValue()), &CLatencies::logic, a, a);
}
// Two steps on either operand's path: clearing or keeping the sign bits, then their union.
inline CTracedValue withSign(const CTracedValue& a, const CTracedValue& sign)
{
    const CTracedValue parts = CTracedValue::after(0.0, &CLatencies::logic, a, sign);
    return CTracedValue::after(std::copysign(a.getValue(), sign.getValue()), &CLatencies::logic, parts, parts);
}

} // namespace lumo::ampfloor
