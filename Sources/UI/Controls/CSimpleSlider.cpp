/*
 * Draws a bar with a movable handle and turns mouse gestures on the handle into edits of one
 * value. The layout step computes travel, the bar origin and the three bar pieces; prepareHandle
 * then places the handle from the cached value, and draw only reads the result. Mouse events do
 * not move the handle themselves: they go to the controller, and the changed value comes back
 * through updateParamState, which repositions and redraws. A running drag ends through endDrag,
 * whether by release, by cancel or by an event that shows the button is no longer held.
 */
#include "CSimpleSlider.h"

#include "CUIParam.h"
#include "CUIParamController.h"
#include "CViewArea.h"
#include "ImageCompactSize.h"
#include "CViewColors.h"
#include "DoubleEpsilon.h"
#include "EventParams.h"
#include "NumericHelpers.h"
#include "ViewHandlers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CSimpleSlider")

namespace lumo {

namespace {

int roundedHalfAway(double v)
{
    return roundToIntSaturated(v);
}

// The "button" of mouse events that drags the handle: the left one.
constexpr int DragButton = 'L';

} // namespace

CObject* CSimpleSlider::create()
{
    return new CSimpleSlider;
}

void CSimpleSlider::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    handlers.regAttribute(CString("ui-style-shadow-hidden"),
                          &Forward::attr<CSimpleSlider, &CSimpleSlider::attrUIStyleShadowHidden>);
}

long CSimpleSlider::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    dragScale = 0.0;
    isOverHandle = false;
    isShadowHidden = false;
    cachedValue = 0.0;
    isVertical = getBoolAttribute(CString("is-vertical"));
    // The three regions are reserved once here; each layout only changes their rectangles.
    for (int& region : pieceRegions)
        region = addClipRegion();
    return 0;
}

long CSimpleSlider::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CUIParamController*> found;
    if (long error = findObjectChecked(found, CString(".ui-param-controller")))
        return LUMO_ERROR_PASS(error, getFullName());
    controller = found;
    return 0;
}

void CSimpleSlider::activateParam(CUIParam*)
{
    // The callback returns nothing, so a failure can only be logged.
    if (long error = setIsDisabled(false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CSimpleSlider::deactivateParam(CUIParam*)
{
    if (long error = setIsDisabled(true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

long CSimpleSlider::updateParamState(CUIParam* param, int, int)
{
    if (param == nullptr)
        return 0;
    const double value = param->getAutomationValue(0, -1)[0];
    // Reports that leave the value where it was cost no redraw, for instance those for other
    // elements of the same handle.
    if (std::fabs(value - cachedValue) > DoubleEpsilon) {
        cachedValue = value;
        prepareHandle();
        redrawAll();
    }
    return 0;
}

long CSimpleSlider::attrUIStyleShadowHidden(CAttribute& attr)
{
    isShadowHidden = attr.getBool(false);
    redrawAll();
    return 0;
}

long CSimpleSlider::updateCompactSize()
{
    if (long error = setCompactSizeFromImage(*this, ImageHandle))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSimpleSlider::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    const double w = totalArea.width, h = totalArea.height;
    getFirstLayerSize(ImageHandle, true, handleWidth, handleHeight);
    // In a horizontal view 200 wide with a handle 20 wide, travel is 180 and dragScale 1/180, so a
    // drag of 90 pixels changes the value by 0.5.
    travel = isVertical ? h - handleHeight : w - handleWidth;
    // Without travel the scale is 0 instead of a division by zero, and a drag then changes
    // nothing.
    dragScale = std::fabs(travel) <= DoubleEpsilon ? 0.0 : 1.0 / travel;

    getAlignedImageCoords(ImageHandle, true, -1, -1, getFullAreaIndex(), barOrigin);
    // The coordinate across the bar is settled here for the whole layout; prepareHandle later
    // writes only the one along it.
    handlePosition = barOrigin;
    if (isVertical)
        handlePosition.x += roundedHalfAway(w * 0.5);
    else
        handlePosition.y += roundedHalfAway(h * 0.5);
    // The pieces take over the centre line while the position along the bar is still the bar's
    // origin, so this has to come before prepareHandle moves the handle. The middle piece keeps
    // this position.
    for (CPointInt& p : piecePositions)
        p = handlePosition;

    double w2 = 0.0, h2 = 0.0, w4 = 0.0, h4 = 0.0;
    getFirstLayerSize(ImageBarStart, true, w2, h2);
    getFirstLayerSize(ImageBarEnd, true, w4, h4);
    if (isVertical) {
        // The regions meet without overlapping, so each image shows only in its own stretch. In a
        // horizontal bar 200 wide with a start of 10 and an end of 16, they are 0 to 10, 10 to 184
        // and 184 to 200.
        changeClipRegion(pieceRegions[0], CRectangle(0.0, 0.0, w, h2));
        changeClipRegion(pieceRegions[1], CRectangle(0.0, h2, w, h - h2 - h4));
        changeClipRegion(pieceRegions[2], CRectangle(0.0, h - h4, w, h4));
        piecePositions[0].y += roundedHalfAway(0.5 * h2);
        piecePositions[2].y += roundedHalfAway(h - 0.5 * h4);
    } else {
        changeClipRegion(pieceRegions[0], CRectangle(0.0, 0.0, w2, h));
        changeClipRegion(pieceRegions[1], CRectangle(w2, 0.0, w - w2 - w4, h));
        changeClipRegion(pieceRegions[2], CRectangle(w - w4, 0.0, w4, h));
        // Images are placed by their centres: with the same numbers the start piece sits at 5 and
        // the end piece at 192 from the origin.
        piecePositions[0].x += roundedHalfAway(0.5 * w2);
        piecePositions[2].x += roundedHalfAway(w - 0.5 * w4);
    }
    // Travel and origin have just changed, so the handle is placed anew even though the value has
    // not.
    prepareHandle();
    return 0;
}

void CSimpleSlider::prepareHandle()
{
    // A stored value past an end (written by other software, or by an older version's drag) is
    // shown at that end: a handle off its strip could not be grabbed to bring the value back.
    const double shown = cachedValue < 0.0 ? 0.0 : (cachedValue > 1.0 ? 1.0 : cachedValue);
    // With a handle of 20, a travel of 180 and a value of 0.25, the centre lies 10 + 45 = 55
    // pixels from the origin.
    if (isVertical)
        handlePosition.y = barOrigin.y + roundedHalfAway(0.5 * handleHeight + shown * travel);
    else
        handlePosition.x = barOrigin.x + roundedHalfAway(0.5 * handleWidth + shown * travel);
}

bool CSimpleSlider::prepareDraw()
{
    prepareHandle();
    // The lists are emptied before the check for colours, so a view without them does not go on
    // using those of an earlier pass.
    barColors.clear();
    shadowColors.clear();
    handleColors.clear();
    if (colors == nullptr)
        return true;
    colors->setBaseColorName(CString("CSSliderBarPit"));
    // The empty state set here also serves the shadow. "Hover" is set only after both are
    // prepared, so it affects the handle alone.
    colors->setColorState(CString());
    // Only the middle piece is prepared; draw uses the same colours for both end pieces.
    prepareDrawImage(ImageBarMiddle, true, barColors);
    if (!isShadowHidden) {
        colors->setBaseColorName(CString("Shadow"));
        prepareDrawImage(ImageShadow, true, shadowColors);
    }
    colors->setBaseColorName(CString("CSSliderBar"));
    colors->setColorState(isOverHandle ? CString("Hover") : CString());
    prepareDrawImage(ImageHandle, true, handleColors);
    return true;
}

void CSimpleSlider::draw(const CSector& sector) const
{
    // The order is back to front: bar, then shadow, then handle. The shadow is left out during a
    // drag, when the dragged image replaces the normal one.
    const EImage pieces[3] = {ImageBarStart, ImageBarMiddle, ImageBarEnd};
    for (int i = 0; i < 3; ++i)
        drawImage(sector, pieces[i], true, barColors, piecePositions[i], pieceRegions[i], 1.0, false, false, false);
    const bool dragging = getIsDragging();
    if (!isShadowHidden && !dragging)
        drawImage(sector, ImageShadow, true, shadowColors, handlePosition, getFullAreaIndex(), 1.0, false, false,
                  false);
    drawImage(sector, dragging ? ImageHandleDragged : ImageHandle, true, handleColors, handlePosition,
              getFullAreaIndex(), 1.0, false, false, false);
}

bool CSimpleSlider::getIsDragging() const
{
    return controller != nullptr && controller->getDragInfo().getIsStarted();
}

CPoint CSimpleSlider::localHandle() const
{
    return CPoint(handlePosition.x - totalArea.x, handlePosition.y - totalArea.y);
}

bool CSimpleSlider::getIsInsideBar(double x, double y) const
{
    const CPoint handle = localHandle();
    // A handle 20 wide is hit up to 8 pixels to either side of its centre, so its outermost edge
    // does not respond.
    return std::fabs(x - handle.x) <= HitShare * handleWidth && std::fabs(y - handle.y) <= HitShare * handleHeight;
}

void CSimpleSlider::setOverHandle(bool over)
{
    if (over != isOverHandle) {
        isOverHandle = over;
        redrawAll();
    }
}

long CSimpleSlider::onMousePress(CAttributeMap& params)
{
    const double x = paramDouble(params, "x"), y = paramDouble(params, "y");
    // A press on the bar beside the handle does nothing; the handle does not jump to the pointer.
    if (!getIsInsideBar(x, y) || controller == nullptr)
        return 0;
    // The reset returns before a drag is started, so a double-click leaves no drag running.
    if (paramBool(params, "is-double-click")) {
        controller->reset(-1, -1);
        return 0;
    }
    const CPoint handle = localHandle();
    // endDrag needs this distance to put the pointer back on the same spot of the handle.
    grabOffset = CPoint(x - handle.x, y - handle.y);
    controller->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
    controller->setPrecision(dragScale);
    redrawAll();
    return 0;
}

long CSimpleSlider::onMouseMove(CAttributeMap& params)
{
    setOverHandle(getIsInsideBar(paramDouble(params, "x"), paramDouble(params, "y")));
    // This comes before the move is passed on, so an event that reveals a lost release ends the
    // drag without editing the value once more.
    endLostDrag(params);
    if (getIsDragging())
        controller->move(paramBool(params, "is-shift"), false, true);
    return 0;
}

void CSimpleSlider::endLostDrag(CAttributeMap& params)
{
    // The renderer names the held button in every move and wheel step (none is 63).
    if (getIsDragging() && paramInt(params, "button", DragButton) != DragButton)
        endDrag();
}

long CSimpleSlider::onMouseRelease(CAttributeMap&)
{
    if (getIsDragging())
        endDrag();
    return 0;
}

long CSimpleSlider::onMouseCancel()
{
    if (long error = CView::onMouseCancel())
        return LUMO_ERROR_PASS(error, getFullName());
    if (getIsDragging())
        endDrag();
    return 0;
}

// Callers check getIsDragging first, which also guarantees that there is a controller. The steps
// build on each other: the final value places the handle, and the handle places the pointer.
void CSimpleSlider::endDrag()
{
    controller->finish();
    // The value the drag left, whether or not its change has been reported yet.
    if (long error = updateParamState(controller->getUIParam(), 0, 0))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // updateParamState skips an unchanged value, so the position is brought up to date here in
    // either case.
    prepareHandle();
    const CPoint handle = localHandle();
    // A handle that ends at 55 and was grabbed 3 pixels right of its centre puts the pointer at
    // 58.
    const CPoint spot(handle.x + grabOffset.x, handle.y + grabOffset.y);
    moveCursorInView(spot);
    // Hover is tested at the new pointer position, since the event that ended the drag may have
    // come from somewhere else.
    setOverHandle(getIsInsideBar(spot.x, spot.y));
    redrawAll();
}

long CSimpleSlider::onMouseWheel(CAttributeMap& params)
{
    // The wheel works anywhere over the view, without a hit test, but a drag whose release was
    // lost is finished before the step is applied.
    endLostDrag(params);
    if (controller != nullptr)
        controller->shift(paramDouble(params, "delta"), 0, 1, paramBool(params, "is-shift"));
    return 0;
}

long CSimpleSlider::onMouseExit()
{
    setOverHandle(false);
    return 0;
}

} // namespace lumo
