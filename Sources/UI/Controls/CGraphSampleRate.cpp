/*
 * Keeps two clip regions, one for each rate, and moves them lazily. Event handlers and area
 * changes set isDirty; prepareDraw then reads the monitor, halves both rates and lets
 * calcSampleRate convert them to pixel columns through the frequency range. draw fills both
 * regions every time, so a line is hidden by giving its region an empty rectangle.
 */
#include "CGraphSampleRate.h"

#include "CValueConverter.h"
#include "CViewColors.h"
#include "ViewHandlers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CGraphSampleRate")

namespace lumo {

CObject* CGraphSampleRate::create()
{
    return new CGraphSampleRate;
}

void CGraphSampleRate::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("min-max-freq-update"), &Forward::plain<CGraphSampleRate, &CGraphSampleRate::onMinMaxFreqUpdate>);
    handlers.regEvent(CString("sample-rate-update"), &Forward::plain<CGraphSampleRate, &CGraphSampleRate::onSampleRateUpdate>);
}

CGraphSampleRate::~CGraphSampleRate()
{
    monitor.reset();
    minMaxFreq.reset();
}

long CGraphSampleRate::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    monitor.bindByAttr(this, CString("sample-rate-monitor"), CString(), nullptr);
    monitor.listen(CString("update"), CString("sample-rate-update"));
    if (colors != nullptr)
        colors->setColor(0, getStringAttribute(CString("sample-rate-color")));
    // Both regions have to exist before the first prepareDraw, since calcSampleRate moves them by
    // their stored index and does not create one.
    regions[ProcessingLine] = addClipRegion();
    regions[HostLine] = addClipRegion();
    isDirty = true;
    return 0;
}

long CGraphSampleRate::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    minMaxFreq.bindByAttr(this, CString("min-max-freq"), CString(), nullptr);
    minMaxFreq.listen(CString("min-max-update"), CString("min-max-freq-update"));
    return 0;
}

long CGraphSampleRate::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    isDirty = true;
    return 0;
}

long CGraphSampleRate::onMinMaxFreqUpdate()
{
    isDirty = true;
    redrawAll();
    return 0;
}

long CGraphSampleRate::onSampleRateUpdate()
{
    isDirty = true;
    redrawAll();
    return 0;
}

void CGraphSampleRate::calcSampleRate(int line, double frequency)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(frequency > 0.0))
        return;
    CMinMax* range = minMaxFreq.get();
    if (range == nullptr)
        return;
    const double lo = range->getMin(), hi = range->getMax();
    if (std::fabs(hi - lo) <= Epsilon)
        return;
    // Stays empty for a frequency outside the range, which hides the line. A 96000 Hz rate gives
    // 48000, so with a range ending at 20000 nothing shows.
    CRectangle rect{0.0, 0.0, 0.0, 0.0};
    if (lo <= frequency && frequency <= hi) {
        const double p =
            CValueConverter::convertRealToAutomation(frequency, lo, hi, range->getIsLog(), range->getScalePower());
        rect = CRectangle{p * (totalArea.width - 1.0), 0.0, 1.0, totalArea.height};
    }
    changeClipRegion(regions[line], rect);
}

bool CGraphSampleRate::prepareDraw()
{
    if (isDirty) {
        isDirty = false;
        // Without a monitor the flag is still cleared, and the regions stay as they are until the
        // next event or area change.
        if (CSampleRateMonitor* found = monitor.get()) {
            const double rates[2] = {found->sampleRate, found->hostSampleRate};
            // The rate is halved here, so calcSampleRate gets the Nyquist frequency: 48000 becomes
            // 24000. An unknown rate is passed on as -1, which calcSampleRate ignores.
            for (int line : {ProcessingLine, HostLine})
                calcSampleRate(line, rates[line] >= 0.0 ? rates[line] / 2.0 : -1.0);
        }
    }
    markerColor = colors != nullptr ? colors->getColor(0) : &CViewColors::getFallbackColor();
    return true;
}

void CGraphSampleRate::draw(const CSector& sector) const
{
    for (int region : regions)
        drawFilledRect(sector, region, markerColor, 255);
}

} // namespace lumo
