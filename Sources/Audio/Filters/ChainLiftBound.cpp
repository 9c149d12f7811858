#include "ChainLiftBound.h"

#include <algorithm>
#include <cmath>

namespace lumo {

double resonanceDB(double Q)
{
    if (!(Q > 0.70710678118654752) || !std::isfinite(Q))
        return 0.0;
    return 20.0 * std::log10(Q / std::sqrt(1.0 - 0.25 / (Q * Q)));
}

double boostDB(double g)
{
    return g > 1.0 && std::isfinite(g) ? 20.0 * std::log10(g) : 0.0;
}

void CChainAsk::add(double ownDB, double mirrorDB, double neutralDB)
{
    if (!std::isfinite(ownDB) || !std::isfinite(mirrorDB) || !std::isfinite(neutralDB))
        return;
    own += ownDB;
    mirror += mirrorDB;
    neutral += neutralDB;
}

double chainLiftScale(const CChainAsk& ask, double bound)
{
    constexpr double Slack = 1e-9;
    const double most = std::max(ask.own, ask.mirror);
    if (most <= bound + Slack)
        return 1.0;
    if (!(ask.neutral < bound))
        return 0.0;
    // most > bound > neutral here, so the quotient lies in (0, 1).
    return (bound - ask.neutral) / (most - ask.neutral);
}

double scaledGain(double gain, double neutral, double scale)
{
    if (scale == 1.0)
        return gain;
    return neutral * std::exp(scale * std::log(gain / neutral));
}

} // namespace lumo
