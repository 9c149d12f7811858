/*
 * Adds up what a chain's bands ask and turns the sums into one scale for their gains. addBandAsk
 * fills a CChainAsk band by band, offeredLiftBound supplies the bound, chainLiftScale compares the
 * two, and scaledGain applies the outcome to a gain. Both probing functions write through the
 * const params; offeredLiftBound leaves its last probe there.
 */
#include "ChainLiftBound.h"

#include "CAudioFilterGenArray.h"

#include <algorithm>
#include <cmath>

namespace lumo {

double resonanceDB(double Q)
{
    // Negated so that NaN returns 0 too; past it, the root's argument stays above 0.5.
    if (!(Q > 0.70710678118654752) || !std::isfinite(Q))
        return 0.0;
    // Q = 1 gives 1 / sqrt(0.75) = 1.155, about 1.25 dB.
    return 20.0 * std::log10(Q / std::sqrt(1.0 - 0.25 / (Q * Q)));
}

double boostDB(double g)
{
    return g > 1.0 && std::isfinite(g) ? 20.0 * std::log10(g) : 0.0;
}

void CChainAsk::add(double ownDB, double mirrorDB, double neutralDB)
{
    // One non-finite ask drops all three, so the sums always cover the same bands.
    if (!std::isfinite(ownDB) || !std::isfinite(mirrorDB) || !std::isfinite(neutralDB))
        return;
    own += ownDB;
    mirror += mirrorDB;
    neutral += neutralDB;
}

void addBandAsk(CChainAsk& ask, const CAudioFilterGen& gen, double fs, const CAudioFilterGen::CParams& params,
                int gainPosition)
{
    double* v = const_cast<double*>(params.values);
    const double g = v[gainPosition];
    const double own = gen.liftDB(fs, params);
    v[gainPosition] = 1.0 / g;
    const double mirror = gen.liftDB(fs, params);
    v[gainPosition] = gen.neutralGain(params);
    const double neutral = gen.liftDB(fs, params);
    v[gainPosition] = g;
    ask.add(own, mirror, neutral);
}

double offeredLiftBound(const CAudioFilterGenArray& rows, double fs, const CAudioFilterGen::CParams& params,
                        int gainPosition, int offered, double gainLow, double gainHigh)
{
    double* v = const_cast<double*>(params.values);
    for (auto it = params.nameMap->begin(); it != params.nameMap->end(); ++it)
        if (it.value() >= 0 && it.value() < params.valueCount)
            v[it.value()] = it.key() == CString("freq") ? 1000.0 : 1.0;
    double most = 0.0;
    for (int row = 0; row < rows.getRowCount(); ++row)
        if (const CAudioFilterGen* gen = rows.getFilterGenerator(row))
            for (double g : {gainLow, gainHigh, 1.0 / gainLow, 1.0 / gainHigh}) {
                v[gainPosition] = g;
                most = std::max(most, gen->liftDB(fs, params));
            }
    return most * offered;
}

double chainLiftScale(const CChainAsk& ask, double bound)
{
    constexpr double Slack = 1e-9;
    const double most = std::max(ask.own, ask.mirror);
    if (most <= bound + Slack)
        return 1.0;
    // Here most is past the bound: sums of 30 and neutral 6 under a bound of 18 give 12 / 24 =
    // 0.5.
    if (!(ask.neutral < bound))
        return 0.0;
    // most > bound > neutral here, so the quotient lies in (0, 1).
    return (bound - ask.neutral) / (most - ask.neutral);
}

double scaledGain(double gain, double neutral, double scale)
{
    if (scale == 1.0)
        return gain;
    // Gain 4, neutral 1 and scale 0.5 give 2; the ratio must be positive for the log.
    return neutral * std::exp(scale * std::log(gain / neutral));
}

} // namespace lumo
