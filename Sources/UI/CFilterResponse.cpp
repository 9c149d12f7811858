// The evaluator as an object of the editor tree: its parameters, the number of curves, staleness,
// the read-outs and band values.
#include "CFilterResponse.h"

#include "CConsole.h"
#include "CLevelMeterListener.h"
#include "CUIParam.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CFilterResponse")

namespace lumo {

CObject* CFilterResponse::create()
{
    return new CFilterResponse;
}

void CFilterResponse::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("sample-rate-change"), &_onSampleRateChange);
}

long CFilterResponse::_onSampleRateChange(CObject* object)
{
    if (const long error = static_cast<CFilterResponse*>(object)->onSampleRateChange())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

CFilterResponse::CFilterResponse() = default;

CFilterResponse::~CFilterResponse()
{
    sampleRateMonitor.reset();
    genArray.reset();
    genArrayPoints.reset();
}

long CFilterResponse::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The points array alone is bound as optional: it serves only the spline curves, and
    // updatePlot tests both arrays for null before it uses them.
    sampleRateMonitor.bindRequired(this, CString(), CString(), this, CString("sample-rate-monitor"));
    // The monitor's "update" arrives here under the name registered in registerHandlers, so a new
    // rate ends in forceFullUpdate.
    sampleRateMonitor.listen(CString("update"), CString("sample-rate-change"));
    genArray.bindRequired(this, CString(), CString(), this, CString("gen-array"));
    genArrayPoints.bind(this, CString(), CString(), this, CString("gen-array-points"));
    inactiveTimeout = getDoubleAttribute(CString("inactive-timeout"));
    // A count of zero or less still gives one band.
    defaultBandCount = std::max(1, getIntAttribute(CString("filter-count")));
    lowestFrequency = 0.1;
    highestFrequency = 1.0;
    // With no points requested, updatePlot leaves every curve empty, so the range above is not
    // evaluated until updateVisibleArea sets a grid.
    requestedPointCount = 0;
    sumStale = true;
    getStringAttribute(CString("spline-filters")).split(splineNames, ' ', true, true);
    if (splineNames.getCount() > 0)
        updateFilterCount();
    return 0;
}

long CFilterResponse::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = initListenerOwner(this))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CFilterResponse::removeChild(CObject* child)
{
    if (child == bandCountParam)
        bandCountParam = nullptr;
    if (child == filterTypeParam)
        filterTypeParam = nullptr;
    // A child that is not a parameter casts to null, for which the search returns -1, and the
    // lists stay as they are.
    const int position = filterParamIndex(dynamic_cast<const CUIParam*>(child));
    if (position >= 0) {
        // Later parameters move up a place: their names are mapped again.
        filterParams.erase(position);
        splineFlags.erase(position);
        // With names at 0, 1 and 2, removing position 1 drops the second name and moves the third
        // to 1, matching the shortened lists. The iterator steps on before the erase, which would
        // invalidate it.
        for (auto it = valueNames.begin(); it != valueNames.end();) {
            auto current = it;
            ++it;
            if (current.value() == position)
                valueNames.erase(current);
            else if (current.value() > position)
                --current.value();
        }
        markAllStale();
    }
    // The base class lets go of the child only after every pointer to it held here has been
    // dropped.
    CObject::removeChild(child);
}

int CFilterResponse::filterParamIndex(const CUIParam* param) const
{
    for (int i = 0; param != nullptr && i < filterParams.getCount(); ++i)
        if (filterParams[i].get() == param)
            return i;
    return -1;
}

void CFilterResponse::sendUpdateNotification()
{
    // The callers have no way to return an error, so a failed send is logged and the curves stay
    // marked.
    if (const long error = sendEvent(CString("update"), false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CFilterResponse::markAllStale()
{
    markStale(0, plots.getCount());
}

void CFilterResponse::markStale(int first, int end)
{
    // The range is half open and cut to the existing curves. The sum is marked even when the range
    // is empty.
    for (int i = std::max(0, first); i < end && i < plots.getCount(); ++i)
        plots[i].stale = true;
    sumStale = true;
}

long CFilterResponse::onSampleRateChange()
{
    forceFullUpdate();
    return 0;
}

void CFilterResponse::forceFullUpdate()
{
    // Marking comes before the event, since a listener that reads a curve while handling it would
    // otherwise get the old values.
    markAllStale();
    sendUpdateNotification();
}

void CFilterResponse::updateVisibleArea(double lowest, double highest, int count)
{
    // Exact comparison: a NaN never equals the stored value, so it always counts as a change.
    if (lowest == lowestFrequency && highest == highestFrequency && count == requestedPointCount)
        return;
    lowestFrequency = lowest;
    highestFrequency = highest;
    requestedPointCount = count;
    forceFullUpdate();
}

void CFilterResponse::registerParam(CUIParam* param)
{
    const CString name = param->getName();
    if (name == "filter-count-param")
        bandCountParam = param;
    else if (name == "filter-type-param")
        filterTypeParam = param;
    else {
        // A parameter without a "genname" takes no part in the design and is not kept.
        const CString genName = param->getStringAttribute(CString("genname"));
        if (!genName.isEmpty()) {
            const bool isSpline = param->getBoolAttribute(CString("is-spline"));
            // The same index serves the parameter list, the spline flags and the name map, so the
            // three must grow together. A repeated name is mapped to the later parameter.
            const int position = filterParams.getCount();
            filterParams.add(param);
            splineFlags.add(isSpline);
            valueNames[genName] = position;
            // Splines must register first, because updateParamState takes a spline parameter's
            // position as its curve index. With two spline names, positions 0 and 1 must be
            // splines and later ones must not. A wrong order is only logged; the parameter stays
            // registered.
            if (isSpline != (position < splineNames.getCount()))
                CConsole::log(getFullName(), "Invalid filter '%s' precedence.", genName.convertToASCII().getASCIIPtr());
        }
    }
    updateFilterCount();
}

void CFilterResponse::activateParam(CUIParam*)
{
    updateFilterCount();
}

void CFilterResponse::deactivateParam(CUIParam*)
{
    updateFilterCount();
}

// Two spline names and a band count of 5 give 7 curves. Without an active band-count parameter in
// a valid group, the default number of bands is used.
int CFilterResponse::countPlots()
{
    int bands = defaultBandCount;
    if (bandCountParam != nullptr && bandCountParam->checkActiveState() && bandCountParam->getGroup() >= 0)
        bands = std::max(0, roundToIntSaturated(bandCountParam->getRealValue(0, -1)));
    // A single inactive filter parameter removes all curves, splines included, since a design
    // needs every value.
    for (int i = 0; i < filterParams.getCount(); ++i)
        if (!filterParams[i]->checkActiveState())
            return 0;
    // The sum is made in 64 bits and then capped, because a saturated band count plus the splines
    // would overflow an int.
    return static_cast<int>(std::min<long long>(static_cast<long long>(splineNames.getCount()) + bands, INT32_MAX));
}

void CFilterResponse::updateFilterCount()
{
    const int count = countPlots();
    if (count == plots.getCount())
        return;
    // Curves go and come at the end only, so the others keep their index, values and weight. Going
    // from 4 to 6 adds curves 4 and 5, which start stale, leaving just the sum to be marked.
    while (plots.getCount() > count)
        plots.erase(plots.getCount() - 1);
    while (plots.getCount() < count)
        plots.add();
    sumStale = true;
    sendUpdateNotification();
}

long CFilterResponse::updateParamState(CUIParam* param, int first, int count)
{
    if (param == nullptr)
        return 0;
    // A new band count changes no existing curve, so the recount alone decides whether an "update"
    // is needed.
    if (param == bandCountParam) {
        updateFilterCount();
        return 0;
    }
    const int position = filterParamIndex(param);
    const int splineCount = splineNames.getCount();
    // The type and the plain filter parameters hold one value per band: first and count are band
    // numbers, shifted past the splines. With two splines, first 3 and count 1 mark curve 5 only.
    // A count of 0 means every band.
    if (param == filterTypeParam || (position >= 0 && !splineFlags[position])) {
        if (count == 0)
            markStale(splineCount, plots.getCount());
        else {
            // The shift is done in 64 bits so that a large first cannot overflow before it is
            // clamped.
            const long long begin = static_cast<long long>(splineCount) + first;
            const long long end = std::min<long long>(plots.getCount(), begin + count);
            markStale(static_cast<int>(std::clamp<long long>(begin, 0, plots.getCount())), static_cast<int>(end));
        }
    } else if (position >= 0) {
        // The curve may not exist, for instance while an inactive parameter holds the count at 0.
        if (position < plots.getCount())
            plots[position].stale = true;
        sumStale = true;
    } else
        return 0;
    sumStale = true;
    sendUpdateNotification();
    return 0;
}

CFilterResponse::CFilterPlot& CFilterResponse::refreshPlot(int i)
{
    CFilterPlot& plot = plots[i];
    if (plot.stale) {
        // The flag is cleared whatever updatePlot achieves, so a curve that comes out empty is not
        // designed again on each read, only after the next change. The weighted variant is made
        // from the power values and falls due with them.
        plot.stale = false;
        plot.weightedStale = true;
        updatePlot(i);
    }
    return plot;
}

const CFilterResponse::CPointBuffer* CFilterResponse::getPlot(int i)
{
    if (i < 0 || i >= plots.getCount())
        return nullptr;
    CFilterPlot& plot = refreshPlot(i);
    return plot.level.getCapacity() > 0 ? &plot.level : nullptr;
}

const CFilterResponse::CPointBuffer* CFilterResponse::getWeightedPlot(int i)
{
    if (i < 0 || i >= plots.getCount())
        return nullptr;
    CFilterPlot& plot = refreshPlot(i);
    if (plot.weightedStale) {
        plot.weightedStale = false;
        updateWeightedPlot(i);
    }
    if (plot.weightedLevel.getCapacity() > 0)
        return &plot.weightedLevel;
    // An empty weighted buffer beside a filled level buffer means full weight, for which the plain
    // curve is the answer.
    return plot.level.getCapacity() > 0 ? &plot.level : nullptr;
}

void CFilterResponse::updateWeightedPlot(int i)
{
    if (i < 0 || i >= plots.getCount())
        return;
    CFilterPlot& plot = plots[i];
    const double w = plot.weight;
    const int n = plot.power.getCapacity();
    if (w >= FullWeight || n == 0) {
        plot.weightedLevel.freeData();
        return;
    }
    plot.weightedLevel.allocinit(n);
    // The blend is made on magnitudes, not on decibels: weight 0.5 and power 4 give 0.5 + 0.5 * 2
    // = 1.5, or about 3.5 dB instead of 6. For weights from 0 up to the limit the argument stays
    // above about 0.01, so even a power of zero gives a finite level.
    for (int k = 0; k < n; ++k)
        plot.weightedLevel[k] = std::log((1.0 - w) + w * std::sqrt(plot.power[k])) * MagnitudeToDB;
}

const CFilterResponse::CPointBuffer* CFilterResponse::getSumPlot()
{
    if (plots.getCount() == 0)
        return nullptr;
    // The sum reads the level buffers directly, so all curves must be current before their lengths
    // are compared.
    for (int i = 0; i < plots.getCount(); ++i)
        refreshPlot(i);
    if (sumStale) {
        sumStale = false;
        // Lengths of 100, 0 and 80 give a sum of 80 points, with the empty curve left out. Adding
        // decibels multiplies the magnitudes, as for filters in series.
        int length = plots[0].level.getCapacity();
        for (int i = 1; i < plots.getCount(); ++i) {
            const int other = plots[i].level.getCapacity();
            if (other > 0 && other < length)
                length = other;
        }
        if (length == 0)
            sum.freeData();
        else {
            sum.allocinit(length);
            for (int k = 0; k < length; ++k)
                sum[k] = plots[0].level[k];
            for (int i = 1; i < plots.getCount(); ++i)
                if (plots[i].level.getCapacity() > 0)
                    for (int k = 0; k < length; ++k)
                        sum[k] += plots[i].level[k];
        }
    }
    return &sum;
}

void CFilterResponse::handleNewBandValue(int listenerId, int band, double time)
{
    const int splineCount = splineNames.getCount();
    // Band -1 resets every band to full weight; spline curves are not touched.
    if (band == -1) {
        for (int i = splineCount; i < plots.getCount(); ++i) {
            plots[i].weight = 1.0;
            plots[i].weightedStale = true;
        }
        sendUpdateNotification();
        return;
    }
    const long long p = static_cast<long long>(splineCount) + band;
    CFilterPlot* plot = p >= 0 && p < plots.getCount() ? &plots[static_cast<int>(p)] : nullptr;
    if (plot != nullptr) {
        // A report older than the newest one taken is dropped, while one with an equal time
        // passes. A band without a curve has no time to compare and goes on to the weights.
        if (time < plot->lastTime)
            return;
        plot->lastTime = time;
    }
    CLevelMeterListener* listener =
        listenerId >= 0 && listenerId < listeners.getCount() ? listeners[listenerId] : nullptr;
    const int bands = listener != nullptr ? listener->bandLevels.getCount() : 0;
    if (bands == 0)
        return;
    // One report refreshes the weights of all bands the listener knows, not just the band named.
    for (int k = 0; k < bands && splineCount + static_cast<long long>(k) < plots.getCount(); ++k) {
        bool active = false;
        const CLevelMeterListener::CActivityMap::CInner& slots = listener->bandActivity[k];
        // One active slot on an available channel is enough. A band without any gets weight 1 and
        // so its plain curve.
        for (auto it = slots.begin(); it != slots.end() && !active; ++it)
            active = it.value().isActive && listener->channelActivity.isAvailable(it.key(), nullptr, -1);
        plots[splineCount + k].weight = active ? listener->bandLevels[k] : 1.0;
    }
    for (long long i = static_cast<long long>(splineCount) + bands; i < plots.getCount(); ++i)
        plots[static_cast<int>(i)].weight = 1.0;
    if (plot != nullptr)
        plot->weightedStale = true;
    sendUpdateNotification();
}

} // namespace lumo
