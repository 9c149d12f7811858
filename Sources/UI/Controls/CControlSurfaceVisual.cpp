/*
 * Turns the layers' point records into what the equalizer surface shows. A layout change first
 * fixes the area that positions map to, then rebuilds the model (draw points, segments, slider
 * bars) from it, then places the hairlines by the bars; each step reads what the one before left.
 * For a drawing, prepareDraw brings model and selection up to date and fills the draw queue, which
 * draw then plays back in order without touching any state. The palette's base colour name is
 * shared by the queueing methods, so they set it before they queue, and prepareDraw puts it back
 * at the end.
 */
#include "CControlSurfaceVisual.h"

#include "CRuler.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "DoubleEpsilon.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceVisual")

namespace lumo {

CControlSurfaceVisual::CControlSurfaceVisual() = default;
CControlSurfaceVisual::~CControlSurfaceVisual() = default;

long CControlSurfaceVisual::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CControlSurfaceEvents::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    updateActualArea();
    if (long error = updateControlSurface())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateHairlines())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CControlSurfaceVisual::imageSize(int index, double& width, double& height)
{
    // Zeroed first, so that a size the call below does not write reads as 0.
    width = 0.0;
    height = 0.0;
    getFirstLayerSize(index, true, width, height);
}

// Insets the area by half a knob so that knobs at the ends of their bars stay inside the view. mx
// and my collect the half sizes, hx and hy say whether they count. Example: a vertical layer with
// one point, a knob of 20 x 30 and a view of 200 x 100 give mx 10 unused and my 15 used, so the
// area is (0, 15, 200, 70). A second point sets hx, and the area becomes (10, 15, 180, 70).
// Outside slider mode it is the whole view.
void CControlSurfaceVisual::updateActualArea()
{
    double mx = 0.0;
    double my = 0.0;
    bool hx = false;
    bool hy = false;
    if (isSliderMode) {
        for (int l = 0; l < layers.getCount(); ++l) {
            const CCSLayerStruct& layer = layers[l];
            if (layer.pointCount > 1) {
                if (layer.isVertical)
                    hx = true;
                else
                    hy = true;
            }
            if (layer.pointCount <= 0)
                continue;
            // Every point of a layer measures the same knob.
            double w = 0.0;
            double h = 0.0;
            imageSize(layer.isVertical ? 100 : 200, w, h);
            if (w / 2.0 > mx) {
                mx = w / 2.0;
                if (!layer.isVertical)
                    hx = true;
            }
            if (h / 2.0 > my) {
                my = h / 2.0;
                if (layer.isVertical)
                    hy = true;
            }
        }
    }
    if (!hx)
        mx = 0.0;
    if (!hy)
        my = 0.0;
    const CRectangle& view = getLayoutRect();
    // Relative to the view's own corner; the draw origin is added where it is needed. The lower
    // bound keeps the size positive: a view 10 wide with a knob 20 wide would otherwise give -10.
    const CRectangle next(mx, my, std::max(0.001, view.width - 2.0 * mx), std::max(0.001, view.height - 2.0 * my));
    // The rulers ask for a new layout when they are updated, so they are left alone while the area
    // stays the same.
    const bool changed = std::fabs(next.x - actualArea.x) > DoubleEpsilon || std::fabs(next.y - actualArea.y) > DoubleEpsilon ||
                         std::fabs(next.width - actualArea.width) > DoubleEpsilon ||
                         std::fabs(next.height - actualArea.height) > DoubleEpsilon;
    actualArea = next;
    if (changed)
        updateRulers();
}

long CControlSurfaceVisual::updateControlSurface()
{
    const double originX = getDrawOriginX();
    const double originY = getDrawOriginY();
    const double ox = originX + actualArea.x;
    const double oy = originY + actualArea.y;
    // Kept to tell, once the bars are rebuilt, whether their number changed.
    const int formerBarCount = sliderBarCount;
    sliderBarCount = 0;
    drawPoints.clear();
    segments.clear();

    // Downwards, so that the points of layer 0 end up last in drawPoints and are painted over
    // those of the other layers.
    for (int l = layers.getCount() - 1; l >= 0; --l) {
        CCSLayerStruct& layer = layers[l];
        CColorSwatch* swatch = layer.colorSwatch.get();
        if (swatch == nullptr)
            swatch = colorSwatch.get();
        // Checked before the visibility, so a hidden layer needs a swatch too, its own or the
        // surface's.
        if (swatch == nullptr)
            return LUMO_ERROR(0, getFullName(), CString("Unable to locate color swatch"));
        if (!layer.isVisible)
            continue;
        for (int k = 0; k < layer.order.getCount(); ++k) {
            // k runs along the drawing order, i is the point's index in the layer's records.
            // Segments join neighbours in the order, not in the index; the last point gets an
            // undefined next and so starts no segment.
            const int i = layer.order[k];
            const CCSPointIndex next = k + 1 < layer.order.getCount() ? CCSPointIndex(l, layer.order[k + 1]) : CCSPointIndex();
            const CCSPointStruct& p = layer.getPoint(i);
            lastLayerIsVertical = layer.isVertical ? 1 : 0;
            const int knob = layer.isVertical ? 100 : 200;
            // Images are numbered in blocks: a slider knob starts at 100 (vertical) or 200
            // (horizontal), a point at ten times its kind. The offsets added when queueing count
            // from this base.
            const int image = isSliderMode ? knob : p.kindImage * 10;
            double w = 0.0;
            double h = 0.0;
            imageSize(image, w, h);
            // On a slider the hit box is scaled across the bar alone, so that along the bar it
            // keeps the knob's size.
            if (isSliderMode) {
                if (layer.isVertical)
                    w *= SliderHitBoxScale;
                else
                    h *= SliderHitBoxScale;
            } else {
                w *= HitBoxScale;
                h *= HitBoxScale;
            }
            CCSDrawPoint& d = drawPoints.add();
            double nx = p.x;
            const double shownY = isGluedYValid ? p.gluedY : p.visualY;
            double ny = isGluedYValid ? p.gluedY : p.y;
            // Judged on the values before clamping. A point at visualX 1.2 is out of range, though
            // its marker is held at the edge; queueMarkers halves its opacity. The tolerance keeps
            // a point at exactly 0 or 1 in range despite rounding errors.
            d.isInRange = p.visualX > -1e-5 && p.visualX < 1.00001 && shownY > -1e-5 && shownY < 1.00001;
            nx = std::clamp(nx, 0.0, 1.0);
            ny = std::clamp(ny, 0.0, 1.0);
            // x spans width - 1, so that 1.0 falls on the last pixel column; y is turned over
            // because positions grow upwards. In an area at (0, 0) of 201 x 100, position (0.5,
            // 0.25) gives (100, 75).
            d.x = (actualArea.width - 1.0) * nx + actualArea.x;
            d.y = (1.0 - ny) * actualArea.height + actualArea.y;
            d.hasCurrentLine = false;
            if (p.kindImage == 3) {
                d.hasCurrentLine = true;
                // The anchor sits at a set height above the lower edge, whatever y the point
                // holds.
                if (p.isFixedY)
                    d.y = actualArea.y + actualArea.height - applyScale(FixedAnchorLift);
            }
            d.colorName = swatch->getColor(p.colorIndex);
            d.isModeOff = false;
            // Mode 0 counts as off: the point takes the swatch's colour 0, and isModeOff keeps
            // queueMarkers from giving it a spectrum colour.
            if (layer.paramFilterMode != nullptr &&
                std::fabs(static_cast<double>(layer.paramFilterMode->getRealValue(i, -1))) <= DoubleEpsilon) {
                d.colorName = swatch->getColor(0);
                d.isModeOff = true;
            }
            // rx and ry stay relative to the view and serve the hit area and the slider bars; pos
            // has the draw origin added and serves the drawing.
            const double rx = CPoint::preroundCoord(d.x);
            const double ry = CPoint::preroundCoord(d.y);
            d.pos.x = roundToIntSaturated(originX + rx);
            d.pos.y = roundToIntSaturated(originY + ry);
            if (isSliderMode && layer.isEditable)
                addSliderBar(d, l, i, knob, rx, ry, layer.isVertical);
            d.image = image;
            d.index = CCSPointIndex(l, i);
            d.area = CRectangle(rx - w / 2.0, ry - h / 2.0, w, h);
            // The order may name a point beyond the layer's count; no segment leads there.
            if (layer.isDragSegments && next.layer == l && next.point < layer.pointCount) {
                const CCSPointStruct& q = layer.getPoint(next.point);
                CCSSegmentStruct& segment = segments.add();
                segment.color = slotColor(layer.isEditable ? 2 : 3);
                segment.from = CCSPointIndex(l, i);
                segment.to = next;
                segment.points.allocinit(2);
                // Taken from the unclamped position, so unlike a marker a segment's end may lie
                // outside the area. ox and oy already hold the draw origin.
                segment.points[0] = CPoint((actualArea.width - 1.0) * p.x + ox, (1.0 - p.y) * actualArea.height + oy);
                segment.points[1] = CPoint((actualArea.width - 1.0) * q.x + ox, (1.0 - q.y) * actualArea.height + oy);
            }
        }
    }
    // After the loop, because label k belongs to draw point k and the list has to be complete.
    if (long error = updatePointNumbers())
        return LUMO_ERROR_PASS(error, getFullName());
    // Sent when the number of bars differs from the last rebuild; a bar that just moved does not
    // count.
    if (sliderBarCount != formerBarCount)
        if (long error = sendEvent(CString("slider-count-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Lays out the next bar of this rebuild: its rectangle in view coordinates, its two ends in
// drawing coordinates and the clip for the stretch between them. sliderBarCount is the index of
// the new bar and goes up at the end. The four stores run in step and keep their entries when a
// later rebuild needs fewer, so sliderBarCount, not their size, says how many bars are valid.
void CControlSurfaceVisual::addSliderBar(const CCSDrawPoint& d, int layer, int point, int knob, double rx, double ry,
                                         bool vertical)
{
    const int n = sliderBarCount;
    // The stores grow with the bars: nothing bounds the points of a slider layer.
    while (sliderBars.getCount() <= n) {
        sliderBars.add();
        sliderBarPos.add();
        sliderBarRects.add();
        sliderBarPoints.add();
    }
    sliderBarPoints[n] = CCSPointIndex(layer, point);
    sliderBarPos[n] = d.pos;
    double w4 = 0.0;
    double h4 = 0.0;
    double w2 = 0.0;
    double h2 = 0.0;
    imageSize(knob + 4, w4, h4);
    imageSize(knob + 2, w2, h2);
    const CRectangle& view = getLayoutRect();
    const double originX = getDrawOriginX();
    const double originY = getDrawOriginY();
    CCSSliderBar& bar = sliderBars[n];
    bar.imageBase = knob;
    // Both ends start at the knob's position; below, the coordinate along the bar is replaced, the
    // one across it stays.
    bar.endPos = d.pos;
    bar.startPos = d.pos;
    CRectangle clip;
    if (vertical) {
        sliderBarRects[n] = CRectangle(rx - w2 / 2.0, actualArea.y, w2, actualArea.height);
        bar.endPos.y = roundToIntSaturated(originY + actualArea.y + actualArea.height);
        bar.startPos.y = roundToIntSaturated(originY + actualArea.y);
        // Runs from the middle of the start image (knob + 2) to the middle of the end image (knob
        // + 4). With the area at y 15 and 70 high, h2 10 and h4 20, the clip starts at 20 and is
        // 70 - 15 = 55 high, ending at 75, half an end image short of 85.
        clip = CRectangle(0.0, actualArea.y + h2 / 2.0, view.width, actualArea.height - (h2 + h4) / 2.0);
    } else {
        sliderBarRects[n] = CRectangle(actualArea.x, ry - h2 / 2.0, actualArea.width, h2);
        bar.endPos.x = roundToIntSaturated(originX + actualArea.x + actualArea.width);
        bar.startPos.x = roundToIntSaturated(originX + actualArea.x);
        clip = CRectangle(actualArea.x + w2 / 2.0, 0.0, actualArea.width - (w2 + w4) / 2.0, view.height);
    }
    // 0 means the bar has no region yet. The region outlives the rebuild, so later ones move it
    // instead of adding another.
    if (bar.clipRegion == 0)
        bar.clipRegion = addClipRegion();
    changeClipRegion(bar.clipRegion, clip);
    sliderBarCount = n + 1;
}

long CControlSurfaceVisual::updatePointNumbers()
{
    // A limit of 0 or less turns the numbers off, and no labels are made.
    if (maxPointNumberShown <= 0)
        return 0;
    // Labels are made when the points outnumber them and are kept afterwards; those left over are
    // hidden below.
    while (pointNumberViews.getCount() < drawPoints.getCount()) {
        CObject* label = nullptr;
        if (long error = createChild(label, getStringAttribute(CString("point-num-tag")), CString("point-num"), true,
                                     nullptr, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        CTarget<CView*>& target = pointNumberViews.add();
        target.bindRequired(this, label->getFullName(), CString(), nullptr, CString());
    }
    const double s = applyScale(20.0);
    for (int k = 0; k < pointNumberViews.getCount(); ++k) {
        CView* label = pointNumberViews[k].get();
        if (label == nullptr)
            continue;
        // A label past the last draw point gets no text, and so is hidden like one whose point has
        // no number.
        const CString text = k < drawPoints.getCount() ? getPointNumber(drawPoints[k].index) : CString();
        if (text.isEmpty()) {
            if (long error = label->setAttribute(CString("is-hidden"), CString("true"), true))
                return LUMO_ERROR_PASS(error, getFullName());
            continue;
        }
        const CCSDrawPoint& d = drawPoints[k];
        // Centres a box of 20 scaled pixels on the point: with s 20 and d.x 100 the left border is
        // 90.
        const int left = roundToIntSaturated(CPoint::preroundCoord(d.x - s / 2.0));
        const int top = roundToIntSaturated(CPoint::preroundCoord(d.y - s / 2.0));
        if (long error = label->setAttribute(CString("title"), text, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = label->setAttribute(CString("is-hidden"), CString("false"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (CViewArea* area = label->getViewArea()) {
            area->setOuterBorderLeft(left);
            area->setOuterBorderTop(top);
        }
    }
    return 0;
}

// Keeps one hairline view per slider bar: adds what is missing, removes what is too much from the
// end, then places the rest by their bars. It needs the bars of the current rebuild.
long CControlSurfaceVisual::updateHairlines()
{
    if (!isSliderMode)
        return 0;
    // The scale ticks beside the bars are the description's choice ("is-show-hairlines"): a
    // surface that does not ask for them names no template to make them from.
    const int wanted = isShowHairlines ? sliderBarCount : 0;
    while (hairlineViews.getCount() < wanted) {
        const int n = hairlineViews.getCount();
        CAttributeMap attrs;
        // The range goes down as the object's full name: a path relative to the surface names
        // nothing from the rulers inside the hairline view.
        const CString& range = getStringAttribute(CString("min-max"));
        const CString rangeName = buildObjectName(range);
        // The full name goes down just when the object can be found; an empty or unknown range is
        // handed on as written.
        attrs[CString("min-max")].assignOptimal(range.isEmpty() || findObject(range) == nullptr ? range : rangeName);
        attrs[CString("ruler-stepping")].assignOptimal(getStringAttribute(CString("ruler-stepping")));
        // The bar's rectangle is in scaled pixels, the attribute takes the width with the scale
        // removed.
        attrs[CString("width")] = removeScale(sliderBarRects[n].width);
        CObject* view = nullptr;
        if (long error = createChild(view, getStringAttribute(CString("hairlines-tag")), CString("hairlines"), true,
                                     &attrs, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        hairlineViews.add().bindRequired(this, view->getFullName(), CString(), nullptr, CString());
        // Bound by name, so that updateRulers reaches them. The removal below looks them up by the
        // same two suffixes, which have to match.
        for (const char* ruler : {".ruler1", ".ruler2"})
            rulers.add().bind(this, view->getFullName() + ruler, CString(), nullptr, CString());
    }
    while (hairlineViews.getCount() > wanted) {
        CTarget<CView*>& last = hairlineViews[hairlineViews.getCount() - 1];
        const CString name = last.getObjectName();
        for (const char* ruler : {".ruler1", ".ruler2"}) {
            const CString rulerName = name + ruler;
            // Backwards, because erasing an entry moves up those behind it.
            for (int i = rulers.getCount() - 1; i >= 0; --i)
                if (rulers[i].getObjectName() == rulerName)
                    rulers.erase(i);
        }
        // The view is fetched before its target is reset and released after the target is gone, so
        // that no target is left holding a view that was given up.
        CView* view = last.get();
        last.reset();
        hairlineViews.erase(hairlineViews.getCount() - 1);
        if (view != nullptr)
            view->release();
    }
    // After adding and removing, so that new rulers get their ends too, even when the area itself
    // did not change.
    updateRulers();
    const double left = getLayoutRect().x;
    for (int i = 0; i < wanted; ++i)
        if (CView* view = hairlineViews[i].get())
            if (CViewArea* area = view->getViewArea())
                area->setOuterBorderLeft(sliderBarPos[i].x - 0.5 - left - sliderBarRects[i].width / 2.0);
    // sliderBarPos includes the draw origin, the border counts from the view. With a bar at 150, a
    // view at 40 and a width of 20 the border is 150 - 0.5 - 40 - 10 = 99.5.
    return 0;
}

void CControlSurfaceVisual::updateRulers()
{
    for (int i = 0; i < rulers.getCount(); ++i) {
        CRuler* ruler = rulers[i].get();
        if (ruler == nullptr)
            continue;
        if (ruler->getIsVertical()) {
            // On a vertical ruler the maximum is at the top, as positions grow upwards. An area at
            // y 15 and 70 high gives 15 for the maximum and 84, its last pixel row, for the
            // minimum.
            ruler->calc.coordMax = actualArea.y;
            ruler->calc.coordMin = actualArea.y - 1.0 + actualArea.height;
        } else {
            ruler->calc.coordMax = actualArea.x;
            ruler->calc.coordMin = actualArea.x - 1.0 + actualArea.width;
        }
        ruler->isEndsSetByOwner = true;
        ruler->requestLayoutUpdate();
    }
}

// ---- Draw queue ----

const CColor* CControlSurfaceVisual::slotColor(int slot)
{
    // Without a palette the result is null, and it goes into the queue like that.
    return colors != nullptr ? colors->getColor(slot) : nullptr;
}

void CControlSurfaceVisual::setBaseColor(const CString& name)
{
    if (colors != nullptr)
        colors->setBaseColorName(name);
}

void CControlSurfaceVisual::queueDrawFilledRect(int clipRegion, const CColor* color, int alpha)
{
    CDrawQueueItem& item = drawQueue.add();
    item.kind = DrawFilledRect;
    item.clipRegion = clipRegion;
    item.color = color;
    item.alpha = alpha;
}

void CControlSurfaceVisual::queueDrawImage(int image, bool isImageInRange, const CPointInt& pos, int clipRegion,
                                          double opacity, bool tileX, bool tileY, bool fullStrength, const CColor* color)
{
    CDrawQueueItem& item = drawQueue.add();
    item.kind = DrawImage;
    item.image = image;
    item.isImageInRange = isImageInRange;
    item.pos = pos;
    item.clipRegion = clipRegion;
    item.opacity = opacity;
    item.tileX = tileX;
    item.tileY = tileY;
    item.fullStrength = fullStrength;
    // The item's colours are fetched here, under the base colour in force now. A caller has to set
    // that name first; changing it afterwards is for the next items.
    prepareDrawImage(image, isImageInRange, item.colors);
    // An override replaces the first colour alone; the image's other colours stay the palette's.
    if (color != nullptr && !item.colors.isEmpty())
        item.colors[0] = color;
}

void CControlSurfaceVisual::queueDrawPolyLine(const CBuffer<CPoint, 48>& points, const CBrush* brush, double opacity,
                                              const CColor* color, int alpha, bool isSpanClipped)
{
    CDrawQueueItem& item = drawQueue.add();
    item.kind = DrawPolyLine;
    // The points are copied, so the queue does not depend on the segments. Brush and colour are
    // kept as pointers and have to live until the queue has been drawn.
    item.points.copy(points);
    item.brush = brush;
    item.opacity = opacity;
    item.color = color;
    item.alpha = alpha;
    item.isSpanClipped = isSpanClipped;
}

// Brings the model up to date, then fills the queue. The order matters: the rebuild gives the
// points, the context settles which selection is in use, and that selection then applies its
// pending active point before the markers are chosen by it. Errors on the way are echoed and the
// drawing goes on. On false the queue is not cleared and still holds the former drawing, so the
// caller must not draw it.
bool CControlSurfaceVisual::prepareDraw()
{
    if (needsRebuild) {
        // Cleared before the call, so a failed rebuild is not repeated at each drawing, and a
        // request made during it holds for the next one.
        needsRebuild = false;
        if (long error = updateControlSurface())
            echoErrorChain(error);
    }
    // Skipping uses up a pending update as well; the one after needs a new request.
    if (skipNextPointUpdate) {
        skipNextPointUpdate = false;
        needsUpdate = false;
    } else if (needsUpdate) {
        needsUpdate = false;
        if (long error = updateCurrentGraphPointAttr(false))
            echoErrorChain(error);
    }
    if (long error = updateSelectionContext())
        echoErrorChain(error);
    if (selection != nullptr)
        selection->actualizeNextActivePoint();
    if (long error = updateExportedDBDelta())
        echoErrorChain(error);
    if (!isSliderMode && !isDrawingSelectionArea && segments.isEmpty() && !isSimpleXYParamMode && drawPoints.isEmpty() &&
        !isCrosshairShown)
        return false;
    // A sweep of a curve layer shows only the curve the graph draws for it.
    if (isSimpleXYParamMode && sweep.isRunning())
        return false;
    // While points are dragged with band hiding on, just the selected and active ones stay.
    // Drawing a selection area is exempt, as the user has to see what there is to select.
    const bool hideUnselected = isBandHidingEnabled && dragInfo.getIsStarted() && !isDrawingSelectionArea;
    drawQueue.clear();
    // Remembered after the early returns, which leave the base colour untouched, and put back once
    // the queue is filled.
    const CString baseName = colors != nullptr ? colors->getBaseColorName() : CString();

    if (isSliderMode) {
        setBaseColor(CString("CSSliderBarPit"));
        for (int i = 0; i < sliderBarCount; ++i) {
            const CCSSliderBar& bar = sliderBars[i];
            // For a vertical knob these are 102 at the start, 103 clipped to the stretch between
            // and 104 at the end. They are queued before the markers, so the knobs lie on top.
            queueDrawImage(bar.imageBase + 2, true, bar.startPos, OwnRegion, 1.0, false, false, false, nullptr);
            queueDrawImage(bar.imageBase + 3, true, bar.startPos, bar.clipRegion, 1.0, false, false, false, nullptr);
            queueDrawImage(bar.imageBase + 4, true, bar.endPos, OwnRegion, 1.0, false, false, false, nullptr);
        }
    } else {
        if (isCrosshairShown && !isZoomPanning) {
            queueDrawFilledRect(crosshairRegionX, slotColor(4), 255);
            queueDrawFilledRect(crosshairRegionY, slotColor(4), 255);
        }
        if (isDrawSegments) {
            for (int i = 0; i < segments.getCount(); ++i) {
                // A segment dragged by its other end is not the one under the pointer any more.
                const bool hovered = i == hoveredSegment && !isDragSegmentReversed;
                queueDrawPolyLine(segments[i].points, getBrush(hovered ? brushSizeHoveredSegment : brushSizeSegment),
                                  1.0, segments[i].color, 255, false);
            }
            // With no segment to show, a simple x-y layer gets a flat line instead.
            if (isSimpleXYParamMode && segments.isEmpty())
                queueHorizonLine();
        }
    }
    queueMarkers(hideUnselected);
    queueAddBandMarker();
    if (!isSliderMode) {
        setBaseColor(CString("CSSelectLine"));
        if (!hideUnselected)
            queueRings();
        if (isDrawingSelectionArea)
            queueSelectionArea();
    }
    setBaseColor(baseName);
    return true;
}

void CControlSurfaceVisual::queueHorizonLine()
{
    const CCSLayerStruct* layer = getLayer(editLayer);
    if (layer == nullptr || layer->paramXY == nullptr || layer->paramXY->getBridge() == nullptr)
        return;
    const double x = getDrawOriginX() + actualArea.x;
    // Half the area's height, which is where a point with y 0.5 lies.
    const double y = getDrawOriginY() + actualArea.y + actualArea.height / 2.0;
    CBuffer<CPoint, 48> points;
    points.allocinit(2);
    points[0] = CPoint(x, y);
    points[1] = CPoint(x + actualArea.width, y);
    queueDrawPolyLine(points, getBrush(brushSizeHorizonSegment), 1.0, slotColor(2), 255, false);
}

// Queues a marker for each draw point that may show. What lies underneath, the vertical line and
// the slider knob's shadow, goes into the queue first.
void CControlSurfaceVisual::queueMarkers(bool hideUnselected)
{
    const double viewX = getDrawOriginX();
    const double viewWidth = getLayoutRect().width;
    for (int i = 0; i < drawPoints.getCount(); ++i) {
        const CCSDrawPoint& d = drawPoints[i];
        const CCSLayerStruct* layer = getLayer(d.index.layer);
        if (layer == nullptr || isSweepTempPoint(d.index) || layer->isFreeformDrawing || layer->isPointsHidden)
            continue;
        const bool sel = getIsDrawPointSelectedOrActive(d);
        if (hideUnselected && !sel)
            continue;
        if (d.hasCurrentLine) {
            // The regions are indexed like the draw points, so the list is filled up to i even if
            // the points before it have no line. They are kept and moved at later drawings.
            while (currentLineRegions.getCount() <= i)
                currentLineRegions.add(addClipRegion());
            changeClipRegion(currentLineRegions[i], CRectangle(d.x, 0.0, 1.0, getLayoutRect().height));
            queueDrawFilledRect(currentLineRegions[i], slotColor(5), 255);
        }
        // A freehand stroke may change every point it can reach: they all look hovered.
        const bool stroked = isFreehandDrawing && layer->isEditable && !layer->isInactive && !layer->isPointsHidden;
        const bool hovered = stroked || hoveredPoints.find(d.index) >= 0;
        setBaseColor(hovered ? d.colorName + "_Hover" : d.colorName);
        int img = d.image;
        if (isSliderMode) {
            if (selection != nullptr && selection->isPointSelected(d.index)) {
                // A selected knob uses the image after its base (100 becomes 101) and has no
                // shadow. An unselected one first gets its shadow, 105, for which the base colour
                // changes and has to be set back for the knob itself.
                img += 1;
            } else if (!isUIStyleShadowHidden) {
                setBaseColor(CString("Shadow"));
                queueDrawImage(d.image + 5, true, d.pos, OwnRegion, 1.0, false, false, false, nullptr);
                setBaseColor(hovered ? d.colorName + "_Hover" : d.colorName);
            }
        } else if (isBandHidingEnabled && sel && img <= 9) {
            // With band hiding on, a selected point's image moves to the 300s: 0 becomes 300.
            // Images from 10 up stay as they are.
            img += 300;
        }
        // The factors multiply: a point of an inactive layer that is also out of range is drawn at
        // 0.125.
        double opacity = layer->isInactive ? 0.25 : 1.0;
        if (!d.isInRange)
            opacity *= 0.5;
        const CColor* color = nullptr;
        if (isColorizedBandsEnable && viewWidth > 0.0 && !d.isModeOff) {
            // Brought to full size in one go, before the first address is taken: queue items keep
            // pointers to these colours, and growing the list between two points could move them.
            while (bandColors.getCount() < drawPoints.getCount())
                bandColors.add();
            while (bandColors.getCount() > drawPoints.getCount())
                bandColors.erase(bandColors.getCount() - 1);
            CColor::CColorRGB rgb;
            // The colour follows the place in the view: a marker at 140 in a view that starts at
            // 40 and is 400 wide gives 0.25.
            CColor::getSpectrumColor((d.pos.x - viewX) / viewWidth, rgb);
            bandColors[i].assign(rgb, slotColor(6), true);
            color = &bandColors[i].getColor();
        }
        queueDrawImage(img, true, d.pos, OwnRegion, opacity, false, false, false, color);
    }
}

// Queues the rings after the markers, so that they lie over them. Slider mode has none, as its
// selected knobs have an image of their own.
void CControlSurfaceVisual::queueRings()
{
    for (int i = 0; i < drawPoints.getCount(); ++i) {
        const CCSDrawPoint& d = drawPoints[i];
        const CCSLayerStruct* layer = getLayer(d.index.layer);
        if (layer == nullptr || isSweepTempPoint(d.index) || layer->isFreeformDrawing || !getIsDrawPointSelectedOrActive(d))
            continue;
        // For image 0 a selected point gets ring 10 at half strength, the active one ring 20 at
        // full strength; band hiding turns these into 310 and 320. For image 30 the active ring
        // would be 40 and becomes 70, while a selected one stays 40.
        int img = d.image + 10;
        double opacity = 0.5;
        if (d.index == activePoint) {
            img = d.image <= 9 ? d.image + 20 : d.image + 10;
            opacity = 1.0;
            if (img >= 40 && img <= 49)
                img += 30;
        }
        if (isBandHidingEnabled) {
            if (img >= 10 && img <= 19)
                img += 300;
            if (img >= 20 && img <= 29)
                img += 300;
        }
        queueDrawImage(img, true, d.pos, OwnRegion, opacity, false, false, false, nullptr);
    }
}

void CControlSurfaceVisual::queueAddBandMarker()
{
    // A snap point with both coordinates at 0 stands for none.
    const bool hasSnapPoint = std::fabs(snapPoint.x) > DoubleEpsilon || std::fabs(snapPoint.y) > DoubleEpsilon;
    // While the button is held the marker shows only what its release would add.
    if (!isSnapAddBand || !hasSnapPoint || (isButtonDown && !isSnapInsertPending))
        return;
    // The same mapping as for the points in updateControlSurface, so that the marker shows where a
    // band at this position would appear; the two have to change together.
    const CPointInt pos{
        roundToIntSaturated((actualArea.width - 1.0) * snapPoint.x + actualArea.x + getDrawOriginX()),
        roundToIntSaturated((1.0 - snapPoint.y) * actualArea.height + actualArea.y + getDrawOriginY())};
    setBaseColor(CString("CSPoint"));
    const CColor* color = nullptr;
    if (isColorizedBandsEnable && getLayoutRect().width > 0.0) {
        CColor::CColorRGB rgb;
        CColor::getSpectrumColor(snapPoint.x, rgb);
        // A member rather than a local, because the queue item keeps a pointer to the colour until
        // it is drawn.
        snapPointColor.assign(rgb, slotColor(6), true);
        color = &snapPointColor.getColor();
    }
    queueDrawImage(0, true, pos, OwnRegion, 0.5, false, false, false, color);
}

void CControlSurfaceVisual::queueSelectionArea()
{
    // A see-through fill (the palette's "CSSelectBG" is translucent) under dashed edges, so that
    // the bands and the curve stay visible through what is being selected.
    queueDrawFilledRect(selectionAreaRegion, slotColor(0), 255);
    // Image 50 is tiled along x for the upper and lower edges, image 60 along y for the sides. The
    // selection's region clips all four, so the tiles end at the corners.
    queueDrawImage(50, true, selectionFrameTopLeft50, selectionAreaRegion, 1.0, true, false, false, nullptr);
    queueDrawImage(50, true, selectionFrameBottomRight50, selectionAreaRegion, 1.0, true, false, false, nullptr);
    queueDrawImage(60, true, selectionFrameTopLeft60, selectionAreaRegion, 1.0, false, true, false, nullptr);
    queueDrawImage(60, true, selectionFrameBottomRight60, selectionAreaRegion, 1.0, false, true, false, nullptr);
}

// Reads nothing but the queue, so what prepareDraw settled holds for each sector. Later items are
// painted over earlier ones.
void CControlSurfaceVisual::draw(const CSector& sector) const
{
    for (int i = 0; i < drawQueue.getCount(); ++i) {
        const CDrawQueueItem& item = drawQueue[i];
        switch (item.kind) {
        case DrawFilledRect:
            drawFilledRect(sector, item.clipRegion, item.color, item.alpha);
            break;
        case DrawPolyLine:
            // A line without a brush or without points is passed over, so the queueing side need
            // not check for either.
            if (item.brush != nullptr && item.points.getCapacity() > 0)
                drawPolyLine(sector, item.points, item.brush, item.opacity, item.color, item.alpha, item.isSpanClipped);
            break;
        case DrawImage:
            drawImage(sector, item.image, item.isImageInRange, item.colors, item.pos, item.clipRegion, item.opacity,
                      item.tileX, item.tileY, item.fullStrength);
            break;
        default:
            break;
        }
    }
}

} // namespace lumo
