#pragma once
// A signal's mean square after the loudness weighting of ITU-R BS.1770 at 48 kHz (its shelf and
// its high-pass), in dB: loudness without the gates, so that a quiet render still has a level to
// compare.
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumo::testsupport {

template <class Sample>
double weightedLevel(const std::vector<Sample>& x)
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, u1 = 0, u2 = 0, v1 = 0, v2 = 0, sum = 0;
    for (Sample sample : x) {
        const double in = sample;
        const double shelf = 1.53512485958697 * in - 2.69169618940638 * x1 + 1.19839281085285 * x2
            + 1.69065929318241 * y1 - 0.73248077421585 * y2;
        x2 = x1, x1 = in, y2 = y1, y1 = shelf;
        const double high = shelf - 2.0 * u1 + u2 + 1.99004745483398 * v1 - 0.99007225036621 * v2;
        u2 = u1, u1 = shelf, v2 = v1, v1 = high;
        sum += high * high;
    }
    return -0.691 + 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<size_t>(x.size(), 1)), 1e-30));
}

} // namespace lumo::testsupport
