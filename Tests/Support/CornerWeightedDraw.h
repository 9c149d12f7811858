#pragma once
// A seeded draw of values over a range that lands on one of its ends one time in three, and
// elsewhere anywhere along it (on a log scale where asked): stored values' faults hide at the ends.
#include <cmath>
#include <random>

namespace lumo::testsupport {

class CornerWeightedDraw {
public:
    explicit CornerWeightedDraw(std::mt19937_64& rng) : rng(rng) { }

    double operator()(double lo, double hi, bool log)
    {
        const int end = sixth(rng);
        if (end < 2)
            return end == 0 ? lo : hi;
        const double t = travel(rng);
        return log ? lo * std::pow(hi / lo, t) : lo + (hi - lo) * t;
    }

private:
    std::mt19937_64& rng;
    std::uniform_int_distribution<int> sixth { 0, 5 };
    std::uniform_real_distribution<double> travel { 0.0, 1.0 };
};

} // namespace lumo::testsupport
