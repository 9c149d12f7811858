// What the mouse points at, published as attributes of the surface for the read-out labels, and
// the band the graph highlights.
#include "CControlSurfaceBase.h"

#include "CAudioParamConverterFreq.h"
#include "CColor.h"
#include "CHIDInfo.h"
#include "CMinMax.h"
#include "CParamBridge.h"
#include "CSpectrum.h"
#include "CSpectrumBuilder.h"
#include "CSpectrumContainer.h"
#include "CUIParam.h"
#include "CValueConverter.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Turns the pointer position, a dragged element or the point being read into "curpos" attributes,
// two crosshair clip regions and the value of the hover param. updateExportedReadouts settles on
// one position and one point, hides the read-outs when the matching params or ranges are inactive,
// and otherwise writes the texts and moves the crosshairs last. updateExportedDBDelta publishes
// the level difference of two spectrums under the cursor, and updateCurrentGraphPointAttr the
// index of the hovered or active point. Attributes go through the setReadoutAttr overloads, so
// repeated calls with unchanged values write no attribute again.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {

namespace {

// The read-out box leaves an edge when the point comes this near to it, in pixels.
constexpr double ReadoutEdgeMargin = 30.0;
// An anchor's horizontal crosshair sits this far above the bottom, in unscaled pixels.
constexpr double ReadoutAnchorLift = 15.0;
// Points whose kindImage has this value get their horizontal crosshair at the fixed lift above the
// bottom instead of at their own y.
constexpr int ReadoutAnchorImage = 3;
// Both levels start from this value before the spectrum builders are asked, so two levels left
// untouched give a difference of 0.0.
constexpr double ReadoutNoLevel = -400.0;

// A param without a bridge does not count as inactive here, so an unconnected param cannot hide
// the read-outs through this test.
bool readoutParamInactive(CUIParam* param)
{
    return param != nullptr && param->getBridge() != nullptr && !param->isActive();
}

// A range that is not bound counts as active; only an existing range that reports itself inactive
// hides anything.
bool readoutRangeInactive(CTarget<CMinMax*>& range)
{
    CMinMax* r = range.get();
    return r != nullptr && !r->isActive();
}

double readoutOpacity(const CString& text)
{
    return text.isEmpty() ? 0.0 : 1.0;
}

} // namespace

// Every pointer move sets the read-outs again, and each set runs the labels that follow them:
// a value the attribute holds already, in the same stored form, is left alone.
long CControlSurfaceBase::setReadoutAttr(const char* name, const CString& value)
{
    const CString key(name);
    if (CAttribute* held = findAttribute(key))
        if (const CString* text = held->getType() == CAttribute::String ? held->getOwnedString() : nullptr)
            if (*text == value)
                return 0;
    if (long error = setAttribute(key, value, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The comparison is exact, with no tolerance, so even the smallest move of a value reaches the
// labels.
long CControlSurfaceBase::setReadoutAttr(const char* name, double value)
{
    const CString key(name);
    if (CAttribute* held = findAttribute(key))
        if (held->getType() == CAttribute::Double && held->getDouble(0.0) == value)
            return 0;
    if (long error = setAttribute(key, value, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The literal picks the overload: 1 is stored as an int, 1.0 as a double. Keep one type per
// attribute name, because a held value of another type fails the type test and is written again
// even when the numbers agree.
long CControlSurfaceBase::setReadoutAttr(const char* name, int value)
{
    const CString key(name);
    if (CAttribute* held = findAttribute(key))
        if (held->getType() == CAttribute::Int && held->getInt(0) == value)
            return 0;
    if (long error = setAttribute(key, value, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceBase::updateExportedReadouts()
{
    // The floor of 1.1 keeps w and h at 0.1 or more, so the divisions below cannot hit zero.
    // Taking one off puts the normalized position 1.0 on the last pixel: a width of 401 gives w =
    // 400.
    double w = std::max(1.1, actualArea.width) - 1.0;
    double h = std::max(1.1, actualArea.height) - 1.0;
    // With no read-out asked for, or no layers, the crosshair regions are emptied so that no old
    // line stays on screen. The attributes keep their last values.
    if ((!isExportX && !isExportY && !isExportBW && !isExportDyn) || layers.isEmpty()) {
        clearClipRegion(crosshairRegionX);
        clearClipRegion(crosshairRegionY);
        return 0;
    }
    // Both lines are one pixel thick and start at -1, just outside the view. An axis that is not
    // computed below therefore leaves its line out of sight.
    CRectangle across(0.0, -1.0, getDrawSizeX(), 1.0);
    CRectangle down(-1.0, 0.0, 1.0, getDrawSizeY());

    CPoint position;
    getCursorCoords(position, false);
    const bool mouseOutside = getIsMouseOutside();
    CPoint dragged;
    // A dragged segment element wins over the cursor, and a hovered segment pulls the position
    // onto itself. Only the drag case gives h its full pixel height back, which shifts the y scale
    // slightly.
    if (dragSegment >= 0 && getDragElementCoords(dragged)) {
        position = dragged;
        h += 1.0;
    } else if (hoveredSegment >= 0 && hoveredSegment < segments.getCount()) {
        CPoint nearest;
        getPositionOnSegment(position.x, position.y, segments[hoveredSegment], nearest);
        position = nearest;
    }

    // The point to read is chosen by priority: the sweep's temporary point, then the hovered one,
    // then the active one, the last only during a drag that is not an area selection. If none
    // applies, the read-outs follow the bare position on the edit layer.
    CCSPointIndex read;
    if (!sweep.getTempPoints().isEmpty())
        read = sweep.getTempPoint();
    else if (hoveredPoint.isDefined())
        read = hoveredPoint;
    else if (activePoint.isDefined() && dragInfo.getIsStarted() && !getIsAreaSelecting())
        read = activePoint;
    const int layerIndex = read.isDefined() ? read.layer : editLayer;
    CCSLayerStruct* layer = getLayer(layerIndex);
    const CCSPointStruct* point = read.isDefined() ? getPointStruct(read) : nullptr;

    // One inactive source on an exported axis hides all the read-outs, not just its own. hide is
    // only ever raised in this block, so the order of the axes does not matter.
    if (!mouseOutside && layer != nullptr) {
        bool hide = false;
        // The first of paramXY and paramX that has a bridge decides alone; the range is asked only
        // when neither has one.
        if (isExportX) {
            if (layer->paramXY != nullptr && layer->paramXY->getBridge() != nullptr)
                hide = hide || !layer->paramXY->isActive();
            else if (layer->paramX != nullptr && layer->paramX->getBridge() != nullptr)
                hide = hide || !layer->paramX->isActive();
            else
                hide = hide || readoutRangeInactive(layer->minMaxX);
        }
        if (isExportY) {
            if (readoutParamInactive(layer->paramXY) ||
                (layer->paramY != nullptr && layer->paramY->getBridge() == nullptr && !layer->paramY->isActive()))
                hide = true;
            else
                hide = hide || readoutRangeInactive(layer->minMaxY);
            hide = hide || readoutRangeInactive(layer->minMaxYAlt);
        }
        // Bandwidth counts only while a point is read, since there is no bandwidth to show for a
        // bare position.
        if (isExportBW && read.isDefined() && layer->paramBW != nullptr && !layer->paramBW->isActive())
            hide = true;
        // Only the hide flags are set here. The texts keep their old content, and the hover param
        // is not touched on this path.
        if (hide) {
            for (const char* name : {"curpos-hide-labels", "curpos-hide-spectrum", "curpos-hide-values",
                                     "curpos-hide-td-values"})
                if (long error = setReadoutAttr(name, 1))
                    return error;
            clearClipRegion(crosshairRegionX);
            clearClipRegion(crosshairRegionY);
            return 0;
        }
    }

    // A snap point of exactly (0, 0) stands for no snapping.
    const bool snapped = snapPoint.x != 0.0 || snapPoint.y != 0.0;
    if (isExportX && !mouseOutside && layer != nullptr) {
        double xn = 0.0;
        if (point != nullptr)
            xn = point->x;
        else if (snapped)
            xn = snapPoint.x;
        else
            xn = std::clamp((position.x - actualArea.x) / w, 0.0, 1.0);
        // Normalized x runs from the left edge: with actualArea.x = 10, w = 400 and xn = 0.25 the
        // line lands at 110.
        down.x = actualArea.x + w * xn;
        CString text;
        // Without an x range the text stays empty and f stays 1.0, so the note and detune below
        // are then worked out from 1.0.
        double f = 1.0;
        if (CMinMax* range = layer->minMaxX.get()) {
            f = range->getValueAtNormalizedPos(xn);
            // The bridge of paramXY comes before that of paramX so that the text matches the
            // param's own formatting. The plain frequency text is the fallback when neither has a
            // bridge.
            if (layer->paramXY != nullptr && layer->paramXY->getBridge() != nullptr)
                text = layer->paramXY->getBridge()->convertRealToStringValue(f, 0, 0);
            else if (layer->paramX != nullptr && layer->paramX->getBridge() != nullptr)
                text = layer->paramX->getBridge()->convertRealToStringValue(f, 0, 0);
            else
                text = CAudioParamConverterFreq::convertRealToStringS(f, 0);
        }
        CString note;
        int detune = 0;
        CValueConverter::convertFreqToNote(f, note, detune);
        if (long error = setReadoutAttr("curpos-x", text))
            return error;
        if (long error = setReadoutAttr("curpos-note", note))
            return error;
        if (long error = setReadoutAttr("curpos-detune", CString::itos(detune)))
            return error;
    }
    // This value belongs to the active point, not to the point under the mouse, so it is written
    // even when the mouse is outside. The bounds test matters because an active index can be
    // defined without lying inside the layer's point array.
    if (activePoint.isDefined()) {
        CCSLayerStruct* activeLayer = getLayer(activePoint.layer);
        if (activeLayer != nullptr && activePoint.point >= 0 && activePoint.point < activeLayer->points.getCount())
            if (long error = setReadoutAttr("curpos-x-norm", activeLayer->points[activePoint.point].x))
                return error;
    }

    bool hasYn = false;
    double yn = 0.0;
    if (isExportY && !mouseOutside && layer != nullptr) {
        if (point != nullptr)
            yn = isGluedYValid ? point->gluedY : point->y;
        else if (snapped)
            yn = snapPoint.y;
        else
            yn = std::clamp(1.0 - (position.y - actualArea.y) / h, 0.0, 1.0);
        hasYn = true;
        if (point != nullptr && point->kindImage == ReadoutAnchorImage)
            across.y = actualArea.y + h - applyScale(ReadoutAnchorLift);
        else
            across.y = actualArea.y + (1.0 - yn) * h;

        CString gain;
        // The bridges format automation values, so the visual position is converted first. The
        // range fallback below takes the normalized position directly.
        const double ay = convertNormVisualPosToAutomation(yn, true, layerIndex);
        if (layer->paramXY != nullptr && layer->paramXY->getBridge() != nullptr)
            gain = layer->paramXY->getBridge()->convertAutomationToStringValue(ay, 1, -1);
        else if (layer->paramY != nullptr && layer->paramY->getBridge() != nullptr)
            gain = layer->paramY->getBridge()->convertAutomationToStringValue(ay, 0, -1);
        else if (CMinMax* range = layer->minMaxY.get())
            gain = CString::ftos(range->getValueAtNormalizedPos(yn), 1);

        CString alt;
        CMinMax* altRange = layer->minMaxYAlt.get();
        CView* altView = scrollerBaseViewYAlt.get();
        if (altRange != nullptr && altView != nullptr) {
            double ya = 0.0;
            if (point != nullptr) {
                // The point's pixel y is moved from this view into the alternative scale's view by
                // the difference of their draw origins. The cursor branch needs no such step, as
                // it asks that view for the coordinates.
                ya = (1.0 - point->y) * h + actualArea.y + getDrawOriginY() - altView->getDrawOriginY();
            } else {
                CPoint inAlt;
                altView->getCursorCoords(inAlt, false);
                ya = inAlt.y;
            }
            const double ha = altView->getDrawSizeY() - 1.0;
            // A scale view one pixel high would divide by zero, so it reads as 0. Otherwise ya =
            // 50 on ha = 200 gives 0.75, and the clamp covers points above or below the scale.
            double t = std::fabs(ha) <= 2.220446049250313e-16 ? 0.0 : 1.0 - ya / ha;
            t = std::clamp(t, 0.0, 1.0);
            alt = CString::ftos(altRange->getValueAtNormalizedPos(t), 1);
        }
        // Holding Ctrl shows the gain even when isGainShown is off. An empty text also sets the
        // opacity to 0, so the label and its opacity change together.
        const CHIDInfo* input = getHIDInfo();
        const bool ctrl = input != nullptr && input->isCtrl;
        const CString shown = isGainShown || ctrl ? gain : CString();
        if (long error = setReadoutAttr("curpos-y", shown))
            return error;
        if (long error = setReadoutAttr("curpos-y-opacity", readoutOpacity(shown)))
            return error;
        if (long error = setReadoutAttr("curpos-y-alt", alt))
            return error;
    }

    // Bandwidth exists only for a point, so over empty space the text is cleared and faded out
    // instead of keeping the last point's value.
    if (isExportBW && !mouseOutside && layer != nullptr) {
        CString text;
        if (point != nullptr && layer->paramBW != nullptr && layer->paramBW->getBridge() != nullptr)
            text = layer->paramBW->getBridge()->convertAutomationToStringValue(point->bandwidth, 0, -1);
        if (long error = setReadoutAttr("curpos-bw", text))
            return error;
        if (long error = setReadoutAttr("curpos-bw-opacity", readoutOpacity(text)))
            return error;
    }
    if (isExportDyn && !mouseOutside && layer != nullptr) {
        CString text;
        if (point != nullptr && layer->paramDyn != nullptr && layer->paramDyn->getBridge() != nullptr)
            text = layer->paramDyn->getBridge()->convertAutomationToStringValue(point->dyn, 0, -1);
        if (long error = setReadoutAttr("curpos-dyn", text))
            return error;
        if (long error = setReadoutAttr("curpos-dyn-opacity", readoutOpacity(text)))
            return error;
    }

    const CString& alignment = getStringAttribute(CString("curpos-alignment"));
    // In the fixed mode only "bottom" is changed, to "top"; other alignments stay as they are.
    if (isReadoutPositionFixed) {
        if (alignment == "bottom")
            if (long error = setReadoutAttr("curpos-alignment", CString("top")))
                return error;
    } else if (hasYn) {
        const CRectangle& clip = getClipArea();
        // The two limits give a dead zone that stops the box from flipping back and forth. For a
        // clip area from 0 to 300, "bottom" turns into "top" once y passes 270, and it turns back
        // only when y falls below 30.
        const double low = clip.y + clip.height - ReadoutEdgeMargin;
        const double high = clip.y + ReadoutEdgeMargin;
        const double y = getDrawOriginY() + (1.0 - yn) * getDrawSizeY();
        const char* wanted = nullptr;
        if (alignment == "bottom" && y > low)
            wanted = "top";
        else if (alignment == "top" && y < high)
            wanted = "bottom";
        if (wanted != nullptr)
            if (long error = setReadoutAttr("curpos-alignment", CString(wanted)))
                return error;
    }
    for (const char* name : {"curpos-hide-labels", "curpos-hide-spectrum"})
        if (long error = setReadoutAttr(name, mouseOutside ? 1 : 0))
            return error;

    // The active index is checked against the current point count, since it can be defined and
    // still lie outside its layer.
    bool activeValid = false;
    if (activePoint.isDefined()) {
        int count = 0;
        int maximum = 0;
        if (long error = getPointCount(activePoint.layer, count, maximum, -1))
            return LUMO_ERROR_PASS(error, getFullName());
        activeValid = isLayer(activePoint.layer) && activePoint.point >= 0 && activePoint.point < count;
    }
    // The two flags split the active point by layer: one block shows for a point on the edit
    // layer, the other for a point on another layer. They are never both shown, and without a
    // valid active point both are hidden.
    if (long error = setReadoutAttr("curpos-hide-values", activeValid && activePoint.layer == editLayer ? 0 : 1))
        return error;
    if (long error = setReadoutAttr("curpos-hide-td-values", activeValid && activePoint.layer != editLayer ? 0 : 1))
        return error;
    if (activeValid) {
        for (int i = 0; i < drawPoints.getCount(); ++i) {
            const CCSDrawPoint& drawn = drawPoints[i];
            if (drawn.index != activePoint)
                continue;
            CString color = drawn.colorName;
            const double width = getDrawSizeX();
            // With coloured bands on, the colour comes from the horizontal place in the view, so
            // the width must be positive before dividing. A point whose mode is off keeps its own
            // colour name.
            if (isColorizedBandsEnable && width > 0.0 && !drawn.isModeOff) {
                CColor::CColorRGB rgb;
                CColor::getSpectrumColor((drawn.pos.x - getDrawOriginX()) / width, rgb);
                CColor::CColorRGBInt bytes;
                rgb.convertToRGBInt(bytes);
                // Eight characters hold the hash, six hex digits and the terminator: channels 255,
                // 128 and 0 give "#ff8000".
                char text[8];
                std::snprintf(text, sizeof(text), "#%02x%02x%02x", bytes.R, bytes.G, bytes.B);
                color = CString(text);
            }
            if (long error = setReadoutAttr("curpos-active-color", color))
                return error;
            break;
        }
    }
    // Written only when the hovered band changes: every write is an engine change, and the
    // read-outs follow each mouse move.
    if (layer != nullptr && layer->paramHover != nullptr) {
        // The param counts from one and keeps 0 for no point: reading point 4 sends 5.0.
        const double hover = read.isDefined() ? read.point + 1.0 : 0.0;
        if (layer->paramHover->getRealValue(0, -1)[0] != hover)
            if (long error = layer->paramHover->setRealValue(0, CSubDouble(hover), -1))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    // The lines move only after all writes have succeeded; an earlier error return leaves them
    // where they were.
    changeClipRegion(crosshairRegionX, across);
    changeClipRegion(crosshairRegionY, down);
    return 0;
}

long CControlSurfaceBase::updateExportedDBDelta()
{
    auto* container = dynamic_cast<CSpectrumContainer*>(spectrumContainer.get());
    if (container == nullptr)
        return 0;
    bool computed = false;
    CSpectrum* a = container->mainRecord.spectrum;
    if (!getIsMouseOutside() && a != nullptr && a->isSpectrumSumAvailable()) {
        // The second spectrum is taken from the extra record if its sum is available, otherwise
        // from the secondary spectrum of the main record. Without a usable one nothing is
        // computed.
        CSpectrum* b = container->extraRecord.spectrum;
        if (b == nullptr || !b->isSpectrumSumAvailable())
            b = container->mainRecord.secondarySpectrum;
        CPoint cursor;
        if (b != nullptr && b->isSpectrumSumAvailable() && getCursorCoords(cursor, true)) {
            const int column = roundToIntSaturated(cursor.x);
            CLevelDB la = ReadoutNoLevel;
            CLevelDB lb = ReadoutNoLevel;
            if (CSpectrumBuilder* builder = a->getBuilder())
                builder->getLevelAt(column, la);
            if (CSpectrumBuilder* builder = b->getBuilder())
                builder->getLevelAt(column, lb);
            // The difference is second minus first, rounded to tenths: -12.34 against -18.0 gives
            // 5.66, which becomes 57 tenths.
            const long long tenths = static_cast<long long>(std::llround((lb - la) * 10.0));
            if (long error = setReadoutAttr("curpos-db-delta", CString::convertIntToStringDec(tenths, 1)))
                return error;
            computed = true;
        }
    }
    // When nothing could be computed the old text stays in its attribute and only the opacity
    // hides it.
    return setReadoutAttr("curpos-db-delta-opacity", computed ? 1.0 : 0.0);
}

// A defined hovered point is preferred and there is no second try: if its index fails the check,
// -1 is published even though an active point exists. force admits a point whose filter mode is 0,
// but the layer must still have a filter mode param.
long CControlSurfaceBase::updateCurrentGraphPointAttr(bool force)
{
    const CCSPointIndex& point = hoveredPoint.isDefined() ? hoveredPoint : activePoint;
    if (checkPointIndex(point)) {
        CUIParam* mode = layers[point.layer].paramFilterMode;
        if (mode != nullptr && (roundToIntSaturated(mode->getRealValue(point.point, -1)) > 0 || force))
            return setReadoutAttr("current-graph-point", point.point);
    }
    return setReadoutAttr("current-graph-point", -1);
}

} // namespace lumo
