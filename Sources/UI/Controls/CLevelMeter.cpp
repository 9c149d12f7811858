/*
 * Turns the levels held by listeners into rows of lamps along a ruler scale, shown as plain bars
 * or as fading densities. Layout comes first: updateVisuals sizes the lamps, sets the ruler spans
 * and mixes the zone colours, and the coloured lamps are baked into strip images. Before painting,
 * prepareDraw fills drawQueue with clipped views of those strips, peak lamps and threshold lines,
 * and draw replays that queue. New values update the density arrays between paints. Mouse events
 * go to a threshold knob if one is found, otherwise to the base class. Nothing is queued until
 * layout has succeeded with a valid range.
 */
#include "CLevelMeter.h"

#include "CHIDInfo.h"
#include "CKnob.h"
#include "CLevelMeterListener.h"
#include "CLinearBitmap.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CSector.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/Controls/CLevelMeter")

namespace lumo {

namespace {

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int roundToInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

CObject* CLevelMeter::create()
{
    return new CLevelMeter;
}

void CLevelMeter::registerHandlers(CObjectHandlers& handlers)
{
    // The view's table, then the base's three names, then the meter's own.
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("accept-single-band"), &_attrAcceptSingleBand);
    handlers.regEvent(CString("freeze"), &_onFreeze);
    handlers.regEvent(CString("group-change"), &_onGroupChange);
    handlers.regAttribute(CString("is-density-mode"), &_attrIsDensityMode);
    handlers.regAttribute(CString("is-flat"), &_attrIsFlat);
    handlers.regEvent(CString("min-max-update"), &_onMinMaxUpdate);
    handlers.regEvent(CString("show-ruler-channels"), &_onShowRulerChannels);
}

// The static handlers registered above receive a plain CObject, so each casts it back to the meter
// without a check. A nonzero return is an error and gets this level added to its chain; 0 means
// success.
long CLevelMeter::_attrIsDensityMode(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CLevelMeter*>(object)->attrIsDensityMode(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeter::_attrIsFlat(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CLevelMeter*>(object)->attrIsFlat(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeter::_onMinMaxUpdate(CObject* object)
{
    if (const long error = static_cast<CLevelMeter*>(object)->onMinMaxUpdate())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeter::_onShowRulerChannels(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CLevelMeter*>(object)->onShowRulerChannels(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CLevelMeter::~CLevelMeter()
{
    rulerScale.reset();
    rulerCorrFreqs.reset();
    rulerChannels.reset();
    minMax.reset();
}

// Binds the rulers and reads the attributes that stay fixed for layout. The range and lamp fields
// get neutral values here, because the real ones need minMax, which is bound in initChilds, and a
// layout rectangle.
long CLevelMeter::init()
{
    if (const long error = CLevelMeterBase::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The channel and correlation rulers may be absent, and later code tests both for null. The
    // scale ruler is bound as required because lamp positions are computed from it.
    rulerChannels.bindByAttr(this, CString("ruler-channels"), CString(), this);
    rulerCorrFreqs.bindByAttr(this, CString("ruler-corr-freqs"), CString(), this);
    rulerScale.bindRequired(this, CString(), CString(), this, CString("ruler-scale"));
    isHalfLampMargin = getBoolAttribute(CString("is-half-lamp-margin"));
    isMinimal = getBoolAttribute(CString("is-minimal"));
    isMirroredZones = getBoolAttribute(CString("is-mirrored-zones"));
    isPeakShown = getBoolAttribute(CString("is-peak-shown"));
    isUpdateRulerScale = getBoolAttribute(CString("is-update-ruler-scale"));
    isVertical = getBoolAttribute(CString("is-vertical"));
    // One lamp and a peak time of one second hold until the first layout and the first parameter
    // update replace them.
    lampCount = 1;
    peakTime = 1.0;
    zoneRed = getDoubleAttribute(CString("zone-red"));
    zoneYellow = getDoubleAttribute(CString("zone-yellow"));
    // Flipped means that lamp 0 sits at the low coordinate. A horizontal meter that is not
    // inverted is flipped and grows from the left; a vertical one that is not inverted has lamp 0
    // at the bottom.
    isFlipped = isVertical ? isInverted : !isInverted;
    // An invalid range makes normalizeValue return its fallback and keeps prepareDraw from
    // queueing anything until updateMinMax finds a usable span.
    isRangeValid = false;
    rangeMin = 0.0;
    rangeSpan = -1.0;
    zeroPos = redPos = yellowPos = 0.0;
    // Runs last because it clears the listeners' bands and the densities, which takes the mode
    // through the same path as a later attribute change.
    handleIsDensityMode(getBoolAttribute(CString("is-density-mode")));
    return 0;
}

long CLevelMeter::initChilds()
{
    if (const long error = CLevelMeterBase::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The update event only reports changes, so the starting range is read by hand right after
    // subscribing.
    minMax.bindRequired(this, CString(), CString(), this, CString("min-max"));
    minMax.listen(CString("min-max-update"), CString("min-max-update"));
    updateMinMax();
    return 0;
}

// Keeps a pointer to the three parameters the meter handles itself, so that updateParamState can
// recognise them by identity. Those three are not passed on to the base class; other names are.
void CLevelMeter::registerParam(CUIParam* param)
{
    const CString name = paramName(param);
    if (name == "ui-param-zone-red")
        zoneRedParam = param;
    else if (name == "ui-param-zone-yellow")
        zoneYellowParam = param;
    else if (name == "ui-param-peaktime")
        peakTimeParam = param;
    else
        CLevelMeterBase::registerParam(param);
}

long CLevelMeter::updateParamState(CUIParam* param, int elementOffset, int elementCount)
{
    if (const long error = CLevelMeterBase::updateParamState(param, elementOffset, elementCount))
        return LUMO_ERROR_PASS(error, getFullName());
    // A null parameter is accepted: the base class has already handled the call and the meter has
    // nothing of its own to refresh.
    if (param == nullptr)
        return 0;
    if (param == peakTimeParam) {
        // No redraw is needed, since the peak time only sets how fast densities decay when the
        // next value arrives.
        peakTime = param->getRealValue(0, -1)[0];
    } else if (param == zoneRedParam || param == zoneYellowParam) {
        (param == zoneRedParam ? zoneRed : zoneYellow) = param->getRealValue(0, -1)[0];
        // The new threshold changes the colour mix of the lamps, so the strips have to be rebuilt
        // before the redraw can show it.
        if (const long error = updateZoneGradient())
            return LUMO_ERROR_PASS(error, getFullName());
        redrawAll();
    }
    return 0;
}

// Drops the stored parameter pointers before the base class removes the child, so updateParamState
// cannot match against an object that has gone. Only addresses are compared, so the child's type
// does not matter.
void CLevelMeter::removeChild(CObject* child)
{
    for (CUIParam** param : {&peakTimeParam, &zoneRedParam, &zoneYellowParam})
        if (static_cast<CObject*>(*param) == child)
            *param = nullptr;
    CLevelMeterBase::removeChild(child);
}

long CLevelMeter::exportValues()
{
    if (const long error = CLevelMeterBase::exportValues())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

long CLevelMeter::attrIsDensityMode(CAttribute& attr)
{
    handleIsDensityMode(attr.getBool(false));
    redrawAll();
    return 0;
}

// The flag is set before handleNewValue runs because that method tests it. Slot -1 there means
// "reset all densities", which takes effect only when density mode is now on and the meter shows
// channels instead of bands.
void CLevelMeter::handleIsDensityMode(bool on)
{
    isDensityMode = on;
    for (CLevelMeterListener* listener : listeners)
        listener->clearBands();
    handleNewValue(0, -1, 0.0);
}

long CLevelMeter::attrIsFlat(CAttribute& attr)
{
    const bool flat = attr.getBool(false);
    // Setting the same value again must not wipe the listeners' bands or force a new layout.
    if (flat == isFlat)
        return 0;
    isFlat = flat;
    for (CLevelMeterListener* listener : listeners)
        listener->clearBands();
    handleNewValue(0, -1, 0.0);
    // Before the first layout there is nothing to rebuild; updateLamps reads isFlat when that
    // layout comes.
    if (isLaidOut)
        if (const long error = updateVisuals())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The range is refreshed before exportValues, because the redraw requested there has to work with
// the new minimum and span.
long CLevelMeter::onMinMaxUpdate()
{
    updateMinMax();
    if (const long error = exportValues())
        return LUMO_ERROR_PASS(error, getFullName());
    if (CViewArea* area = getViewArea())
        area->flagForReport();
    return 0;
}

long CLevelMeter::onShowRulerChannels(CAttributeMap& params)
{
    // Runs from the event queued by updateRulerChannels, by which time the binding may hold no
    // ruler; that counts as success.
    CRuler* ruler = rulerChannels.get();
    if (ruler == nullptr)
        return 0;
    // If the event carries no "is-hidden" value, the ruler is shown.
    bool hidden = false;
    if (CAttribute* value = valueOf(params, CString("is-hidden")))
        hidden = value->getBool(false);
    CAttribute attr;
    attr.assignBool(hidden);
    // An error is passed on twice, so the chain names first the ruler that failed and then this
    // meter.
    if (const long error = ruler->setAttribute(CString("is-hidden"), attr, true))
        return LUMO_ERROR_PASS(LUMO_ERROR_PASS(error, ruler->getFullName()), getFullName());
    return 0;
}

long CLevelMeter::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (const long error = CLevelMeterBase::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    // Cleared before the layout runs, so that prepareDraw does not repeat the same work on the
    // next paint.
    isLayoutChanged = false;
    if (const long error = updateVisuals())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The order matters: updateLamps sets lampCount and refreshes zeroPos through updateMinMax, and
// updateZoneGradient needs both to give each lamp its colour.
long CLevelMeter::updateVisuals()
{
    if (const long error = updateLamps())
        return LUMO_ERROR_PASS(error, getFullName());
    updateRulerChannels();
    if (const long error = updateZoneGradient())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Range and layout ----

void CLevelMeter::updateMinMax()
{
    // Without a bound range the previous minimum, span and zeroPos stay in force.
    CMinMax* range = minMax.get();
    if (range == nullptr)
        return;
    const double oldMin = rangeMin, oldSpan = rangeSpan;
    rangeMin = range->getMin();
    const double span = range->getMax() - range->getMin();
    // Minimum and maximum that coincide would mean a division by zero in normalizeValue. The span
    // is then stored as -1 and the range marked invalid. For -60 to 12 the span is 72, and zeroPos
    // becomes 60 / 72, about 0.83, when not inverted.
    isRangeValid = std::fabs(span) > DBL_EPSILON;
    rangeSpan = isRangeValid ? span : -1.0;
    zeroPos = normalizeValue(0.0, false);
    // Densities belong to the lamps of a range: they restart when it moves, not at every layout.
    if (isDensityMode && (rangeMin != oldMin || rangeSpan != oldSpan))
        clearDensities();
}

// Maps a value to its position in the range, or a position back to a value when toValue is set.
// With a range of -60 to 0, -20 maps to about 0.67, or 0.33 when inverted. Positions are not
// clamped, so values outside the range fall below 0 or above 1.
double CLevelMeter::normalizeValue(double x, bool toValue) const
{
    // The fallback lies just below 0, so a test such as "position > 0" fails while there is no
    // range.
    if (!isRangeValid)
        return -0.0001;
    if (toValue)
        return (isInverted ? 1.0 - x : x) * rangeSpan + rangeMin;
    const double p = (x - rangeMin) / rangeSpan;
    return isInverted ? 1.0 - p : p;
}

// Lamps follow one another along this length, while rows lie side by side across viewAcross. Code
// that uses the pair needs no orientation test of its own.
double CLevelMeter::viewLength() const
{
    const CRectangle& r = getLayoutRect();
    return isVertical ? r.height : r.width;
}

double CLevelMeter::viewAcross() const
{
    const CRectangle& r = getLayoutRect();
    return isVertical ? r.width : r.height;
}

// Returns 0 without a listener. prepareDrawQueue depends on this: it stops at 0 rows and can then
// use the first listener without a null test.
int CLevelMeter::getLampRowCount() const
{
    const CLevelMeterListener* listener = getFirstListener();
    if (listener == nullptr)
        return 0;
    return isMultibandDisplay ? listener->getBandCount() : listener->getChannelCount();
}

// Tells whether a row has a signal of its own. For channels, a non-negative other also demands
// that both rows belong to the same group; for bands, other is ignored.
bool CLevelMeter::getIsLampRowActive(int row, int other) const
{
    const CLevelMeterListener* listener = getFirstListener();
    if (listener == nullptr)
        return false;
    if (isMultibandDisplay)
        return listener->bandActivity.isAvailable(row, &listener->channelActivity, -1);
    if (!listener->channelActivity.isAvailable(row, &listener->bandActivity, -1))
        return false;
    if (other < 0)
        return true;
    // An index outside the group table gives -1, so two rows without a group entry compare as the
    // same group.
    auto group = [listener](int index) {
        return index >= 0 && index < listener->groupPerChannel.getCount() ? listener->groupPerChannel[index] : -1;
    };
    return group(row) == group(other);
}

long CLevelMeter::updateLamps()
{
    // Stays false on each early return and error below, and prepareDraw refuses to queue anything
    // while it is false.
    isLaidOut = false;
    // Without a range, a scale ruler or a listener the meter cannot lay out: it keeps what it
    // had and draws nothing.
    CRuler* ruler = rulerScale.get();
    if (minMax.get() == nullptr || ruler == nullptr || getFirstListener() == nullptr)
        return 0;
    updateMinMax();
    // Flat meters use lamps one pixel long, which makes the bar continuous. Otherwise the size is
    // scaled and rounded: if applyScale(1.0) gives 1.5, a lamp-size of 3 becomes 4.5 and then 5
    // pixels. A result of 0 or less is reported as an error.
    const int a = isFlat ? 1 : roundToInt(getDoubleAttribute(CString("lamp-size")) * applyScale(1.0));
    if (a <= 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CLevelMeter_updateLamps_BadLampHeight Invalid lamp height.");
    const int rows = isMinimal ? 1 : getLampRowCount();
    // Returns the common row size in pixels and fills rowWidthExtra with what single rows get on
    // top. That extra also serves as the index into the lamp and strip images, so it has to be 0
    // or 1.
    const int across = levelmeter::layoutRows(viewAcross(), rows, isHalfLampMargin, rowWidthExtra);
    if (const long error = changeLampSize(across, a, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    levelmeter::LampAxisInput in;
    in.length = viewLength();
    const CRectangle& r = getLayoutRect();
    in.origin = isVertical ? r.y : r.x;
    in.lampSize = a;
    in.isFlat = isFlat;
    in.isZeroBase = isZeroBase;
    in.isFlipped = isFlipped;
    in.isVertical = isVertical;
    in.isUpdateRulerScale = isUpdateRulerScale;
    const levelmeter::LampAxis axis = levelmeter::layoutLamps(in);
    lampCount = axis.lampCount;
    lampOffset = axis.lampOffset;
    partialLampSize = axis.partialLampSize;
    if (isUpdateRulerScale) {
        // The two ends swap for a vertical meter: the axis start becomes the ruler's maximum
        // coordinate instead of its minimum.
        if (isVertical) {
            ruler->calc.coordMax = axis.rulerStart;
            ruler->calc.coordMin = axis.rulerEnd;
        } else {
            ruler->calc.coordMin = axis.rulerStart;
            ruler->calc.coordMax = axis.rulerEnd;
        }
        ruler->isEndsSetByOwner = true;
        ruler->requestLayoutUpdate();
    }
    isLaidOut = true;
    return 0;
}

void CLevelMeter::updateRulerChannels()
{
    CRuler* channels = rulerChannels.get();
    CRuler* corr = rulerCorrFreqs.get();
    if (channels == nullptr && corr == nullptr)
        return;
    if (channels != nullptr) {
        CAttributeMap params;
        CAttribute hidden;
        hidden.assignBool(isMinimal);
        params[CString("is-hidden")] = hidden;
        // After the current call: the ruler's own layout may be running.
        runEventBridged(getFullName(), CString("show-ruler-channels"), params);
    }
    const int rows = isMinimal ? 1 : getLampRowCount();
    const double across = viewAcross();
    // The span runs from the middle of the first row to the middle of the last. Four rows over 200
    // pixels give a step of 50, a start of 25 and an end of 175. With no rows the step is 0, which
    // avoids a division by zero.
    const double step = rows > 0 ? across / rows : 0.0;
    double start = step / 2, end = (rows - 0.5) * step;
    // With half-lamp margins and a correlation ruler the span covers the whole width instead. The
    // lambda below captures by reference, so this applies to both rulers.
    if (isHalfLampMargin && corr != nullptr) {
        start = 1.0;
        end = across;
    }
    const CLevelMeterListener* listener = getFirstListener();
    auto setSpan = [&](CRuler* ruler) {
        ruler->calc.coordMin = start;
        ruler->calc.coordMax = end;
        ruler->isEndsSetByOwner = true;
        // The step is in scaled pixels, so the scale is divided out again before it is stored as a
        // label size. A failure is only echoed, because this method returns nothing and the layout
        // can go on.
        if (const long error = ruler->setAttribute(CString("label-size"), step / applyScale(1.0), true))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    };
    if (!isMinimal && channels != nullptr && listener != nullptr && listener->audioChannelsList != nullptr) {
        setSpan(channels);
        if (const long error =
                channels->setAttribute(CString("titles"), listener->audioChannelsList->getFullName(), true))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        channels->requestLayoutUpdate();
    }
    if (corr != nullptr) {
        setSpan(corr);
        corr->requestLayoutUpdate();
    }
}

// ---- Lamp images and zone colours ----

long CLevelMeter::changeLampSize(int across, int along, int variant)
{
    // Builds the grey image of one lamp, which is tinted later. Variant 0 is the normal cell and
    // variant 1 is one pixel wider across the row, for rows that take up a leftover pixel.
    const int W = isVertical ? across : along;
    const int H = isVertical ? along : across;
    // An unchanged cell is skipped only for variant 0. The call for variant 1 comes from a size
    // change that has already been accepted, so it goes straight to the build.
    if (W <= 0 || H <= 0 || (variant == 0 && W == lampCellWidth && H == lampCellHeight))
        return 0;
    const int grey = W == 1 || H == 1 ? 240 : 160;
    std::vector<unsigned char> pixels(static_cast<size_t>(W) * H * 4);
    auto put = [&](int x, int y, int g, int alpha) {
        unsigned char* p = &pixels[(static_cast<size_t>(y) * W + x) * 4];
        p[0] = p[1] = p[2] = static_cast<unsigned char>(g);
        p[3] = static_cast<unsigned char>(alpha);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            put(x, y, grey, 255);
    if (isFlat) {
        // The bar's two long edges are softened.
        pixels[3] = 180;
        if (isVertical)
            pixels[(static_cast<size_t>(W) - 1) * 4 + 3] = 220;
        else
            pixels[(static_cast<size_t>(H) - 1) * W * 4 + 3] = 220;
    } else {
        const int size = isVertical ? H : W;
        CArray<int, 32> shades;
        levelmeter::lampLineShades(size, size - 1, shades);
        // Moves the shaded lines by one so that the first line keeps the base grey. This applies
        // to cells of at least three pixels on meters without a zero base.
        const bool skipFirst =
            isVertical ? (H >= 3 && isInverted && !isZeroBase) : (W >= 3 && !isInverted && !isZeroBase);
        // Shading leaves out the first and last pixel across the row, which keep the base grey as
        // a border.
        for (int k = 0; k < shades.getCount(); ++k) {
            const int line = k + (skipFirst ? 1 : 0);
            if (isVertical)
                for (int x = 1; x <= W - 2; ++x)
                    put(x, line, shades[k], 255);
            else
                for (int y = 1; y <= H - 2; ++y)
                    put(line, y, shades[k], 255);
        }
    }
    const double scale = getWindowManager() != nullptr ? getWindowManager()->getVisualScale() : 1.0;
    if (const long error = lampImages[variant].compile(0, pixels.data(), W, H, 32, 0, 0, 0, 0, 0, 2, -scale, false, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    // Ends the recursion: only variant 0 goes on to record the cell size and build the wider image
    // and the strips.
    if (variant != 0)
        return 0;
    // Stored before makeLampsImage runs, because the strip size and the lamp coordinates are
    // computed from these fields.
    lampCellWidth = W;
    lampCellHeight = H;
    // The wider lamp image must exist before the strips are made, since makeLampsImage(0) also
    // builds the strip for variant 1.
    if (const long error = changeLampSize(across + 1, along, 1))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = makeLampsImage(0))
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

const CColor* CLevelMeter::paletteColor(int slot)
{
    CViewColors* colors = getViewColors();
    return colors != nullptr ? colors->findColor(CString(SlotColors[slot])) : nullptr;
}

// Fills zoneColors with one packed colour per lamp, then rebuilds the strips from them. A colour
// missing from the palette counts as black.
long CLevelMeter::updateZoneGradient()
{
    zoneColors.clear();
    const CColor* zones[3] = {paletteColor(3), paletteColor(4), paletteColor(5)};
    int rgb[3][3] = {};
    for (int z = 0; z < 3; ++z)
        if (zones[z] != nullptr)
            zones[z]->getRGB(rgb[z][0], rgb[z][1], rgb[z][2], 255);
    // Handled apart because the loop below divides by lampCount - 1.
    if (lampCount == 1) {
        const double opacity = zones[0] != nullptr ? std::clamp(zones[0]->getOpacity(), 0.0, 1.0) : 1.0;
        zoneColors.add((roundToInt(opacity * 255) << 24) | (rgb[0][0] << 16) | (rgb[0][1] << 8) | rgb[0][2]);
        return 0;
    }
    redPos = normalizeValue(zoneRed, false);
    yellowPos = normalizeValue(zoneYellow, false);
    for (int i = 0; i < lampCount; ++i) {
        const double t = static_cast<double>(i) / (lampCount - 1);
        const double e = levelmeter::zoneMix(t, redPos, yellowPos, isZeroBase);
        // The mix runs through three colours in two halves. At e = 0.25, k is 0.5 and the lamp
        // lies midway between the first and second colour; at e = 0.75 it lies midway between the
        // second and third.
        const int from = e < 0.5 ? 0 : 1;
        const double k = e < 0.5 ? 2 * e : 2 * (e - 0.5);
        int color = 0xFF000000;
        // Red, green and blue go to bits 16, 8 and 0 through the shift 16 - 8 * c.
        for (int c = 0; c < 3; ++c)
            color |= roundToInt(rgb[from][c] + (rgb[from + 1][c] - rgb[from][c]) * k) << (16 - 8 * c);
        zoneColors.add(color);
    }
    if (const long error = makeLampsImage(0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Picks the colour index for a lamp. With mirrored zones, lamps at equal distance from the zero
// lamp share a colour: for zero lamp 5, lamps 3 and 7 both give 6. The clamp catches the -1 that
// arises when lamp and zero lamp are both 0.
int CLevelMeter::getGradientPos(int zeroLamp, int lamp) const
{
    if (isMirroredZones)
        lamp = (lamp <= zeroLamp ? 2 * zeroLamp - lamp : lamp) - 1;
    return std::clamp(lamp, 0, std::max(zoneColors.getCount() - 1, 0));
}

// Paints one full row of coloured lamps into an image as long as the view. Drawing a value later
// only shows a clipped part of this strip, so single lamps need no drawing at paint time.
long CLevelMeter::makeLampsImage(int variant)
{
    // Before the first gradient there are no colours. The strip is marked as missing, and
    // drawValueArea then queues nothing for rows of this variant.
    if (zoneColors.isEmpty()) {
        hasStrip[variant] = false;
        return 0;
    }
    const CRectangle& r = getLayoutRect();
    const int w = isVertical ? lampCellWidth + variant : roundToInt(r.width);
    const int h = isVertical ? roundToInt(r.height) : lampCellHeight + variant;
    CLinearBitmap strip;
    if (const long error = strip.resize(w, h))
        return LUMO_ERROR_PASS(error, getFullName());
    // Pixels that no lamp covers must be 0, because the copy below turns black pixels transparent.
    std::fill(strip.getPixels(), strip.getPixels() + static_cast<size_t>(strip.getStride()) * h, 0);
    // Rounding to a tenth first keeps small floating-point errors from tipping a half the wrong
    // way: 4.4999999 becomes 4.5 and then 5.
    const int z = roundToInt(std::round((lampCount - 1) * zeroPos * 10.0) * 0.1);
    const CRectangleInt clip{0, 0, w, h};
    const double scale = getWindowManager() != nullptr ? getWindowManager()->getVisualScale() : 1.0;
    for (int i = 0; i < lampCount; ++i) {
        const int argb = zoneColors[getGradientPos(z, i)];
        lampColor.assignLinear((argb >> 16) & 255, (argb >> 8) & 255, argb & 255);
        const CPointInt at = getLampCoords(0, i, false);
        strip.drawImageLayer(&lampImages[variant], at.x, at.y, clip, &lampColor, 1.0, false, scale);
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are addressed through the stride, which need not equal w * 4. The copy is
            // tightly packed, swaps the first and third colour bytes and derives alpha from
            // whether the pixel has any colour.
            const unsigned char* p = strip.getPixels() + static_cast<size_t>(y) * strip.getStride() + x * 4;
            unsigned char* q = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[0] != 0 || p[1] != 0 || p[2] != 0 ? 255 : 0;
        }
    if (const long error = stripImages[variant].compile(0, pixels.data(), w, h, 32, 0, 0, 0, 0, 0, 4, -scale, false, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    hasStrip[variant] = true;
    // Variant 0 also builds the wider strip, and the redraw is requested once after both are
    // ready.
    if (variant == 0) {
        if (const long error = makeLampsImage(1))
            return LUMO_ERROR_PASS(error, getFullName());
        redrawAll();
    }
    return 0;
}

// Gives the top left corner of a lamp cell, relative to the view or, with withOrigin, including
// its position. In a view 100 pixels long with cells of 4, lamp 0 starts at 0 when flipped and at
// 96 when not. LampOff stands for the start of the row, where the strip image is placed.
CPointInt CLevelMeter::getLampCoords(int row, int lamp, bool withOrigin) const
{
    const int c = isVertical ? lampCellWidth : lampCellHeight;
    const int d = isVertical ? lampCellHeight : lampCellWidth;
    int across = row * c;
    // Wider rows push the later ones along, so the extras of the rows before this one are added
    // up.
    for (int i = 0; i < row && i < rowWidthExtra.getCount(); ++i)
        across += rowWidthExtra[i];
    int along = 0;
    if (lamp != LampOff)
        along = isFlipped ? lamp * d : roundToInt(viewLength()) - (lamp + 1) * d;
    if (withOrigin) {
        const CRectangle& r = getLayoutRect();
        across += roundToInt(isVertical ? r.x : r.y) - (isHalfLampMargin ? c / 2 : 0);
        along += roundToInt(isVertical ? r.y : r.x);
    }
    return isVertical ? CPointInt{across, along} : CPointInt{along, across};
}

// ---- Values and density ----

void CLevelMeter::clearDensities()
{
    // Times and last values go together with the densities, so the next value of each slot counts
    // as its first and does not join up with a level from before the reset.
    rowIntervals.clear();
    rowTimes.clear();
    rowLastValues.clear();
    densities.clear();
    redrawAll();
}

// Takes a new channel level into the densities. Outside density mode nothing is stored, because
// plain bars read the listener when the queue is built. A negative slot resets all rows, whatever
// the listener id.
void CLevelMeter::handleNewValue(int listenerId, int slot, double time)
{
    if (!isDensityMode || isMultibandDisplay)
        return;
    if (slot < 0) {
        clearDensities();
        return;
    }
    if (listenerId < 0 || listenerId >= listeners.getCount())
        return;
    CLevelDB v = CLevelMeterListener::FloorDB;
    const bool ok = listeners[listenerId]->getChannelValue(slot, false, v);
    // Runs before updateChannelTime, so the density is weighted with the interval measured at the
    // previous update. For values at 0, 0.02 and 0.05 seconds, the third is weighted with 0.02.
    updateDensityValues(slot, v, ok);
    updateChannelTime(slot, time);
}

// The band counterpart of handleNewValue. The two exclude each other through isMultibandDisplay,
// so channels and bands never mix in the shared density rows.
void CLevelMeter::handleNewBandValue(int listenerId, int band, double time)
{
    if (!isDensityMode || !isMultibandDisplay)
        return;
    if (band < 0) {
        clearDensities();
        return;
    }
    if (listenerId < 0 || listenerId >= listeners.getCount())
        return;
    CLevelDB v = CLevelMeterListener::FloorDB;
    const bool ok = listeners[listenerId]->getBandValueDB(band, v);
    updateDensityValues(band, v, ok);
    updateChannelTime(band, time);
}

void CLevelMeter::updateDensityValues(int slot, double v, bool ok)
{
    if (!isDensityMode || slot < 0)
        return;
    if (densities.getCount() < slot + 1)
        densities.setItemCount(slot + 1);
    CArray<double, 32>& d = densities[slot];
    // A row whose lamp count no longer matches the layout starts again from zero, since its old
    // entries belong to other lamps.
    if (d.getCount() != lampCount) {
        d.setItemCount(lampCount);
        std::fill(d.begin(), d.end(), 0.0);
    }
    const double dt = slot < rowIntervals.getCount() ? rowIntervals[slot] : 0.0;
    const double decay = levelmeter::densityDecay(dt, peakTime);
    for (double& x : d)
        x *= decay;
    // A slot without a valid level still fades through the decay above; it just adds nothing new.
    if (!ok)
        return;
    // Has to be read before the loop below extends the array. A first value is paired with itself,
    // so it marks one spot instead of a sweep from an unrelated level.
    const bool isNew = slot >= rowLastValues.getCount();
    while (rowLastValues.getCount() <= slot)
        rowLastValues.add(v);
    const double prev = isNew ? v : rowLastValues[slot];
    rowLastValues[slot] = v;
    // The range covers the lamps between the previous and the new level, so a fast jump also
    // leaves a trace on the lamps it passed.
    levelmeter::addDensity(d.getItems(), lampCount, getLampRange(v, prev), dt, isFlat);
}

// Records when a slot was last updated and how long the step took. A negative time means "now".
void CLevelMeter::updateChannelTime(int slot, double time)
{
    if (time < 0)
        time = getTime();
    while (rowTimes.getCount() <= slot) {
        rowTimes.add(time);
        rowIntervals.add(0.0);
    }
    const double d = time - rowTimes[slot];
    // Two updates with the same time keep the earlier interval instead of replacing it with zero.
    if (std::fabs(d) <= DBL_EPSILON)
        return;
    rowIntervals[slot] = d;
    rowTimes[slot] = time;
}

levelmeter::LampRange CLevelMeter::getLampRange(double a, double b)
{
    CRuler* ruler = rulerScale.get();
    const int d = isVertical ? lampCellHeight : lampCellWidth;
    // Without a ruler or a cell size, both ends are placed before the first lamp.
    if (ruler == nullptr || d <= 0)
        return levelmeter::lampRange(-1.0, -1.0);
    const bool inverted = !isFlipped && !isZeroBase;
    auto lampOf = [&](double value) {
        const double x = ruler->calc.convertValueToCoord(value, inverted, false);
        // With a zero base, lamps are counted from the zero lamp by distance on the ruler. If the
        // zero lamp is 12, cells are 4 pixels and the value lies 40 pixels below the zero
        // coordinate, an unflipped meter gives 12 + 10 = 22.
        if (isZeroBase) {
            const double z = ruler->calc.convertValueToCoord(0.0, false, false);
            const double base = (lampCount - 1) * zeroPos;
            return isFlipped ? base - (z - x) / d : base + (z - x) / d;
        }
        // Subtracting a half makes the centre of a lamp a whole number: with cells of 4,
        // coordinate 18 gives 4.5 - 0.5 = 4. Flat lamps are single pixels and need no such shift.
        return x / d - (isFlat ? 0.0 : 0.5);
    };
    return levelmeter::lampRange(lampOf(a), lampOf(b));
}

// ---- The draw queue ----

bool CLevelMeter::prepareDraw()
{
    // Catches a layout change that handleViewAreaUpdate has not dealt with yet. An error is only
    // echoed; the isLaidOut test below then decides whether drawing is possible.
    if (isLayoutChanged) {
        isLayoutChanged = false;
        if (const long error = updateVisuals())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    // Emptied before the early return, so draw cannot repeat elements from the last frame.
    drawQueue.clear();
    if (minMax.get() == nullptr || !isRangeValid || !isLaidOut || lampCellWidth < 1 || lampCellHeight < 1)
        return false;
    prepareDrawQueue();
    // Clip regions are kept from frame to frame and added only when more are needed. The n-th
    // element with its own clip gets the n-th region, and draw counts in the same way, so both
    // loops must visit the queue in the same order.
    int regions = 0;
    for (int i = 0; i < drawQueue.getCount(); ++i) {
        if (!drawQueue[i].hasOwnClip)
            continue;
        while (clipRegionIds.getCount() <= regions)
            clipRegionIds.add(addClipRegion());
        changeClipRegion(clipRegionIds[regions++], drawQueue[i].rect);
    }
    return true;
}

void CLevelMeter::prepareDrawQueue()
{
    const int rows = getLampRowCount();
    if (rows == 0)
        return;
    CLevelMeterListener* listener = getFirstListener();
    // Minimal mode shows a single row with the summed level and peak, whatever the number of
    // channels.
    if (isMinimal) {
        drawValue(0, sumValue, activeChannelCount > 0, -1);
        if (activeChannelCount > 0 && isPeakShown)
            drawPeak(0, sumPeak);
        if (hasThreshold)
            drawThreshold(0);
        return;
    }
    for (int r = 0; r < rows; ++r) {
        // An inactive row borrows the first active row before it, for channels only within the
        // same group. If there is none, s stays -1 and the row is drawn as having no level.
        int s = -1;
        if (getIsLampRowActive(r, -1))
            s = r;
        else
            for (int j = 0; j < r && s < 0; ++j)
                if (getIsLampRowActive(j, r))
                    s = j;
        double v = CLevelMeterListener::FloorDB;
        bool ok = false;
        if (isMultibandDisplay)
            ok = listener->getBandValueDB(s, v);
        else {
            if (s >= 0 && s < listener->channelLevels.getCount())
                v = listener->channelLevels[s];
            ok = s >= 0 && listener->channelActivity.isAvailable(s, &listener->bandActivity, -1);
        }
        drawValue(r, v, ok && s != -1, s);
        // Band peaks are converted with toDB, while channel peaks are passed on as they are.
        if (s != -1 && isPeakShown)
            drawPeak(r, isMultibandDisplay ? CLevelMeterListener::toDB(s < listener->bandPeaks.getCount()
                                                                            ? listener->bandPeaks[s]
                                                                            : 0.0)
                                           : listener->channelPeaks[s]);
        if (hasThreshold)
            drawThreshold(r);
    }
}

// Splits a level into runs of lamps with one intensity each and queues every run.
void CLevelMeter::drawValue(int row, double v, bool ok, int slot)
{
    CArray<levelmeter::LampArea, 32> areas;
    if (!ok) {
        // No valid level: one area at intensity 0 covers the whole row, reaching one cell past
        // either end.
        areas.add(levelmeter::LampArea{-1, lampCount, 0.0});
    } else if (isDensityMode) {
        const int k = slot >= 0 ? slot : row;
        // A row can be drawn before its first value has arrived, so the array is extended here
        // too.
        if (densities.getCount() < k + 1)
            densities.setItemCount(k + 1);
        levelmeter::densityAreas(densities[k].getItems(), densities[k].getCount(), lampCount, areas);
    } else {
        double base = 0.0;
        // The bar runs from the value at position 0 up to v. With a range of -60 to 0, v = -20
        // gets the base -60. For v = -70 the position is negative, so the base is v itself and the
        // bar shrinks to a point.
        if (!isZeroBase)
            base = normalizeValue(v, false) > 0 ? normalizeValue(0.0, true) : v;
        levelmeter::normalAreas(getLampRange(v, base), lampCount, areas);
    }
    for (const levelmeter::LampArea& area : areas)
        drawValueArea(row, area.first, area.last, area.intensity);
}

void CLevelMeter::drawValueArea(int row, int first, int last, double intensity)
{
    if (last < first)
        return;
    const CRectangle& view = getLayoutRect();
    // The corner nearest the origin belongs to the first lamp when flipped and to the last when
    // not. For lamps 0 to 9 of 4 pixels in an unflipped view of 100, the rectangle starts at 60
    // and is 40 long.
    const CPointInt corner = getLampCoords(row, isFlipped ? first : last, true);
    const int cells = last - first + 1;
    CDrawQueueElement e;
    if (isVertical)
        e.rect = CRectangle(0.0, corner.y - view.y, view.width, static_cast<double>(cells) * lampCellHeight);
    else
        e.rect = CRectangle(corner.x - view.x, 0.0, static_cast<double>(cells) * lampCellWidth, view.height);
    if (isDensityMode && partialLampSize > 0) {
        // The cut last lamp is not shaded.
        CRectangle keep(0.0, 0.0, view.width, view.height);
        // The references let one piece of code trim either axis. With a length of 102 and a
        // partial lamp of 2, a flipped meter keeps 0 to 100 and an unflipped one keeps 2 to 102.
        double& start = isVertical ? keep.y : keep.x;
        double& size = isVertical ? keep.height : keep.width;
        size = std::max(0.0, size - partialLampSize);
        if (!isFlipped)
            start += partialLampSize;
        e.rect.clipBy(keep);
    }
    e.opacity = levelmeter::areaOpacity(intensity, 1.0, getIsDisabled());
    e.imagePos = getLampCoords(row, LampOff, true);
    // Strip and clip are moved by the same offset, so the visible part still shows the right
    // lamps.
    if (isZeroBase) {
        (isVertical ? e.imagePos.y : e.imagePos.x) += lampOffset;
        (isVertical ? e.rect.y : e.rect.x) += lampOffset;
    }
    const int variant = row < rowWidthExtra.getCount() ? rowWidthExtra[row] : 0;
    e.imageLayer = hasStrip[variant] ? &stripImages[variant] : nullptr;
    e.color = getViewColors() != nullptr ? getViewColors()->getColor(0) : nullptr;
    e.hasOwnClip = true;
    // Elements without a strip must not be queued, because draw treats a null image as a request
    // for a filled rectangle.
    if (e.imageLayer != nullptr)
        drawQueue.add(e);
}

// Places one lamp image at the peak, between two neighbouring cells if need be, so it moves
// smoothly instead of jumping by whole lamps.
void CLevelMeter::drawPeak(int row, double p)
{
    const levelmeter::LampRange r = getLampRange(p, p);
    const CPointInt p0 = getLampCoords(row, r.first, true);
    const CPointInt p1 = getLampCoords(row, r.last, true);
    const CRectangle& view = getLayoutRect();
    const double a0 = isVertical ? p0.y : p0.x, a1 = isVertical ? p1.y : p1.x;
    // The two cell positions are blended by their parts: 40 with 0.25 and 44 with 0.75 give 43.
    int along = roundToInt(std::round((a0 * r.firstPart + a1 * r.lastPart) * 10.0) * 0.1);
    const double start = isVertical ? view.y : view.x;
    const double length = isVertical ? view.height : view.width;
    const int cell = isVertical ? lampCellHeight : lampCellWidth;
    // Keeps a peak above the range inside the view. High values lie at the far end of a flipped
    // meter and at the start of an unflipped one, so only that end is limited.
    if (isFlipped)
        along = std::min(along, roundToInt(std::round((start + length - cell) * 10.0) * 0.1));
    else
        along = std::max(along, roundToInt(std::round(start * 10.0) * 0.1));
    CDrawQueueElement e;
    e.imagePos = p0;
    (isVertical ? e.imagePos.y : e.imagePos.x) = along;
    // Palette slot 1 is used from the red position upwards, with the boundary included, and slot 0
    // below it.
    const double position = normalizeValue(p, false);
    e.color = paletteColor(position >= redPos || std::fabs(position - redPos) <= DBL_EPSILON ? 1 : 0);
    e.opacity = 1.0;
    const int variant = row < rowWidthExtra.getCount() ? rowWidthExtra[row] : 0;
    e.imageLayer = &lampImages[variant];
    // The lamp is drawn within the full area, so it takes no clip region and its rect stays
    // unused.
    e.hasOwnClip = false;
    drawQueue.add(e);
}

void CLevelMeter::drawThreshold(int row)
{
    // Rows without a threshold entry get no line.
    const double* threshold = valueOf(thresholds, row);
    if (threshold == nullptr)
        return;
    double c = 0.0;
    if (!getThresholdCoord(*threshold, c))
        return;
    const CPointInt p = getLampCoords(row, 0, true);
    const CRectangle& view = getLayoutRect();
    const double s = getWindowManager() != nullptr ? getWindowManager()->getVisualScale() : 1.0;
    // At least two pixels at normal scale: a scale of 1 gives 2, and 1.5 rounds to 2 and gives 3.
    const int thickness = roundToInt(s) + 1;
    const int cell = isVertical ? lampCellWidth : lampCellHeight;
    CDrawQueueElement e;
    if (isVertical)
        e.rect = CRectangle(p.x - view.x, c, cell, thickness);
    else
        e.rect = CRectangle(c, p.y - view.y, thickness, cell);
    e.color = paletteColor(2);
    e.opacity = 1.0;
    e.hasOwnClip = true;
    drawQueue.add(e);
}

// Paints the queue in order, so peaks and threshold lines end up above the value of their row. It
// changes no state; the regions must have been set by prepareDraw.
void CLevelMeter::draw(const CSector& sector) const
{
    int region = 0;
    for (int i = 0; i < drawQueue.getCount(); ++i) {
        const CDrawQueueElement& e = drawQueue[i];
        int clip = getFullAreaIndex();
        if (e.hasOwnClip) {
            if (region >= clipRegionIds.getCount())
                return;
            clip = clipRegionIds[region++];
        }
        if (e.imageLayer != nullptr)
            drawImageLayer(sector, e.imageLayer, e.imagePos, clip, e.color, e.opacity, false, false);
        else
            drawFilledRect(sector, clip, e.color, 255);
    }
}

// Shared by the drawn line and the pointer placement so that the two agree. Without a ruler it
// returns false and leaves coord untouched.
bool CLevelMeter::getThresholdCoord(double value, double& coord)
{
    CRuler* ruler = rulerScale.get();
    if (ruler == nullptr)
        return false;
    coord = ruler->calc.convertValueToCoord(value, false, true);
    return true;
}

// ---- The threshold knob ----

CKnob* CLevelMeter::getTargetKnob() const
{
    // The knob only matters when there is a threshold to drag. Null is returned as well for an
    // empty path or an object that is not a CKnob, and the mouse handlers then fall back to the
    // base class.
    if (thresholds.getCount() == 0)
        return nullptr;
    const CString path = getStringAttribute(CString("target-knob"));
    if (path.isEmpty())
        return nullptr;
    return dynamic_cast<CKnob*>(findObject(path + CString(".knob-base")));
}

long CLevelMeter::onMouseMove(CAttributeMap& params)
{
    long error = 0;
    if (CKnob* knob = getTargetKnob()) {
        // The knob handles the drag itself and learns from this parameter that it comes from a
        // meter, and whether the direction is reversed.
        params[CString("is-from-level-meter-and-inverse")] = isThresholdInverse ? 1 : 0;
        error = knob->onMouseMove(params);
    } else {
        error = CLevelMeterBase::onMouseMove(params);
    }
    // Set even if the handler failed. Each press clears the flag of its own button, so at release
    // it tells whether the mouse has moved since that press.
    isMovedLeft = isMovedRight = true;
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CLevelMeter::onMousePress(CAttributeMap& params)
{
    long error = 0;
    if (CKnob* knob = getTargetKnob()) {
        params[CString("is-from-level-meter")] = 1;
        error = knob->onMousePress(params);
    } else {
        error = CLevelMeterBase::onMousePress(params);
    }
    isMovedLeft = false;
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CLevelMeter::onMousePressR(CAttributeMap& params)
{
    long error = 0;
    if (CKnob* knob = getTargetKnob()) {
        params[CString("is-from-level-meter")] = 1;
        error = knob->onMousePressR(params);
    } else {
        error = CLevelMeterBase::onMousePressR(params);
    }
    isMovedRight = false;
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CLevelMeter::onMouseRelease(CAttributeMap& params)
{
    CKnob* knob = getTargetKnob();
    if (knob == nullptr) {
        const long error = CLevelMeterBase::onMouseRelease(params);
        return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
    }
    if (const long error = knob->onMouseRelease(params))
        return LUMO_ERROR_PASS(error, getFullName());
    // After a real drag the pointer is put back on the threshold line; a plain click leaves it
    // where it is.
    if (isMovedLeft)
        moveCursorToThreshold();
    return 0;
}

long CLevelMeter::onMouseReleaseR(CAttributeMap& params)
{
    CKnob* knob = getTargetKnob();
    if (knob == nullptr) {
        const long error = CLevelMeterBase::onMouseReleaseR(params);
        return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
    }
    if (const long error = knob->onMouseReleaseR(params))
        return LUMO_ERROR_PASS(error, getFullName());
    if (isMovedRight)
        moveCursorToThreshold();
    return 0;
}

// Moves the pointer along the meter's axis only. The other coordinate keeps its current value,
// taken from the input device.
void CLevelMeter::moveCursorToThreshold()
{
    const double* threshold = valueOf(thresholds, currentThresholdIndex);
    double c = 0.0;
    if (threshold == nullptr || !getThresholdCoord(*threshold, c))
        return;
    CWindowRenderer* renderer = getWindowRenderer();
    const CHIDInfo* hid = getHIDInfo();
    if (renderer == nullptr || hid == nullptr || !renderer->getIsWindowCreated())
        return;
    // Refreshed first, because the window position is added to the target below. A failure is only
    // echoed and the move still goes ahead.
    if (const long error = renderer->updateWindowOrigin(true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // The same coordinate as the drawn line, so the pointer lands on it whatever the span's start.
    CPoint to(hid->x, hid->y);
    if (isVertical)
        to.y = renderer->getActualY() + totalArea.y + c;
    else
        to.x = renderer->getActualX() + totalArea.x + c;
    moveCursor(to);
}

} // namespace lumo
