/*
 * Shows one element of a parameter as a frame of an image set and turns mouse gestures into calls
 * on a CUIParamController. The value comes in through updateParamState, which caches it for
 * prepareDraw to choose the images and colours that draw then only reads. A gesture runs from
 * press through startDrag and onMouseMove to release and stopDrag, with dragMode telling which
 * kind of drag is running. Linked knobs follow through forEachLinked, steered by the leader's
 * isLinkedDragActive and isCurrentInversion. The knob is disabled unless it has an active
 * parameter and an element of zero or more.
 */
#include "CKnob.h"

#include "CColorSwatch.h"
#include "CConsole.h"
#include "CDragInfo.h"
#include "CGlobalSettings.h"
#include "CImage.h"
#include "CImageSet.h"
#include "CKnobLabels.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CViewColors.h"
#include "DoubleEpsilon.h"
#include "EventParams.h"

#include <algorithm>
#include <cmath>
#include <numbers>

LUMO_SOURCE_FILE("Sources/UI/Controls/CKnob")

namespace lumo {

namespace {

constexpr int ButtonLeft = 'L';
constexpr int ButtonRight = 'R';

} // namespace

CObject* CKnob::create()
{
    return new CKnob;
}

void CKnob::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("element"), &_attrElement);
}

long CKnob::_attrElement(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CKnob*>(object)->attrElement(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CKnob::~CKnob()
{
    // The list holds raw pointers that the knob owns, so they are deleted here before the list is
    // emptied.
    for (CTarget<CKnob*>* linked : linkedKnobs)
        delete linked;
    linkedKnobs.clear();
}

void CKnob::logError(long error) const
{
    if (error != 0)
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// ---- Set-up ----

long CKnob::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    colorSwatch.bindByAttr(this, CString("color-swatch"), CString(), nullptr);
    globalSettings.bindRequired(this, CString("ui.global-settings"), CString(), nullptr, CString());
    // The centre and the radii are fractions of the view's size; handleViewAreaUpdate turns them
    // into pixels.
    centerFractionX = getDoubleAttribute(CString("center-x"));
    centerFractionY = getDoubleAttribute(CString("center-y"));
    innerRadiusFraction = getDoubleAttribute(CString("inner-radius"));
    outerRadiusFraction = getDoubleAttribute(CString("outer-radius"));
    zoneStart = getDoubleAttribute(CString("zone-start"));
    zoneEnd = getDoubleAttribute(CString("zone-end"));
    colorIndex = getIntAttribute(CString("color-index"));
    if (CViewColors* colors = getViewColors()) {
        colors->setSlotColor(0, CString());
        colors->setSlotColor(1, CString("Indicator"));
        // An unresolved swatch is reported by its reference; slot 2 then takes the view's own
        // colour, as a swatch without that index gives.
        CColorSwatch* swatch = colorSwatch.operator->();
        colors->setSlotColor(2, CColorSwatch::getSlotColorName(swatch, colorIndex));
    }
    isLinkedDragActive = false;
    isCurrentInversion = false;
    isMultiChangeShown = false;
    isLinkInversed = getBoolAttribute(CString("is-link-inversed"));
    return 0;
}

long CKnob::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CUIParamController*> found;
    if (const long error = findObjectChecked(found, CString(".ui-param-controller")))
        return LUMO_ERROR_PASS(error, getFullName());
    controller = found;
    knobLabels.bind(this, CString(".knob-labels"), CString(), nullptr, CString());
    multiChange.bindByAttr(this, CString("knob-multichange"), CString(), nullptr);
    if (const long error = checkActivity())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CKnob::registerParam(CUIParam* candidate)
{
    const CString& full = candidate->getFullName();
    // Only the part after the last dot counts: in main.gain.ui-param the dot is at 9 and the
    // length 18, so substr takes 8 characters from 10. A name without a dot is compared whole, and
    // a later match replaces an earlier one.
    const int dot = full.rfindChar('.');
    const CString last = dot < 0 ? full : full.substr(dot + 1, full.getLength() - dot - 1);
    if (last == "ui-param")
        param = candidate;
}

void CKnob::activateParam(CUIParam* candidate)
{
    // Asks the parameter for its state again rather than relying on the event, and ignores
    // parameters other than the registered one; deactivateParam does the same.
    if (candidate == param)
        logError(checkActivity());
}

void CKnob::deactivateParam(CUIParam* candidate)
{
    if (candidate == param)
        logError(checkActivity());
}

long CKnob::checkActivity()
{
    const bool active = param != nullptr && param->checkActiveState();
    if (const long error = setIsDisabled(!active || element < 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::attrElement(CAttribute& attr)
{
    const int value = attr.getInt(0);
    if (value == element)
        return 0;
    // Stored first, because checkActivity and updateParamState both read element. The count of 0
    // passed below means the change is not limited to certain elements, so the value is read
    // again.
    element = value;
    if (const long error = checkActivity())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateParamState(param, 0, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::updateParamState(CUIParam* changed, int first, int count)
{
    if (changed == nullptr || changed != param || element < 0)
        return 0;
    // A positive count limits the change to a run of elements: first 4 and count 3 cover elements
    // 4 to 6, so a knob on element 7 returns here. A count of 0 covers all elements.
    if (count > 0 && (element < first || element > first + count - 1))
        return 0;
    const double value = param->getAutomationValue(element, -1);
    if (std::fabs(value - cachedValue) > DoubleEpsilon) {
        cachedValue = value;
        redrawAll();
    }
    return 0;
}

// ---- Geometry and drawing ----

long CKnob::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (const long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    getAlignedImageCoords(0, true, 0, 0, getFullAreaIndex(), imagePosition);
    const double w = totalArea.width;
    const double h = totalArea.height;
    centerX = w * centerFractionX;
    centerY = h * centerFractionY;
    // Both radii scale with the width, so the zones stay circles in a view that is not square.
    innerRadius = w * innerRadiusFraction;
    outerRadius = w * outerRadiusFraction;
    // An empty range, last below first, is what prepareDraw takes as nothing to draw; it stays so
    // when the image set or the named range is not found.
    rangeFirst = 0;
    rangeLast = -1;
    if (CImageSet* set = getImageSet()) {
        CString name = getCurrentImageSetRange();
        if (name.isEmpty())
            name = getStringAttribute(CString("image-set-range"));
        auto it = set->getRanges().find(name);
        if (it != set->getRanges().end()) {
            rangeFirst = it.value().first;
            rangeLast = it.value().last;
        }
    }
    return 0;
}

int CKnob::framePosition(double value, int count)
{
    const double p = std::clamp(value, 0.0, 1.0);
    // The ends hit the first and last frame: with 64 frames, 0 gives 0, 0.5 gives 31.5 rounded to
    // 32, and 1 gives 63. The clamp keeps the index inside the range.
    return count <= 0 ? 0 : static_cast<int>(std::round(p * (count - 1)));
}

const CColor* CKnob::layerColor(const CImage* image, int layer)
{
    CViewColors* colors = getViewColors();
    // A null colour tells draw to leave the layer out.
    if (colors == nullptr || image == nullptr || layer >= image->getLayerCount())
        return nullptr;
    if (getIsDisabledForDraw())
        return colors->getDisabledColor();
    const int slot = const_cast<CImage*>(image)->getLayer(layer).colorSlot;
    if (colors->isSlotResolved(slot))
        return colors->getSlotColor(slot);
    CConsole::log(getFullName(), "WRONG COLOR INDEX %i", slot);
    return colors->getPaletteDefaultColor();
}

bool CKnob::prepareDraw()
{
    frameImage = nullptr;
    baseImage = nullptr;
    drawData.colors.clear();
    CImageSet* set = getImageSet();
    // The images are null at this point, so draw returns at once although true is returned.
    if (set == nullptr || rangeLast < rangeFirst)
        return true;
    frameImage = set->getImage(rangeFirst + framePosition(cachedValue, rangeLast - rangeFirst + 1));
    baseImage = set->getImage(rangeFirst);
    if (frameImage == nullptr)
        frameImage = baseImage;
    // The order matches the layers in draw: 0 and 1 come from the frame for the value, 2 from the
    // range's first image, so the artwork of layer 2 does not change with the value.
    drawData.colors.add(layerColor(frameImage, 0));
    drawData.colors.add(layerColor(frameImage, 1));
    drawData.colors.add(layerColor(baseImage, 2));
    return true;
}

void CKnob::draw(const CSector& sector) const
{
    if (frameImage == nullptr || baseImage == nullptr || drawData.colors.getCount() != 3)
        return;
    const int clip = getFullAreaIndex();
    CImage* images[3] = {frameImage, frameImage, baseImage};
    for (int layer = 0; layer < 3; ++layer)
        if (drawData.colors[layer] != nullptr && layer < images[layer]->getLayerCount())
            drawImageLayer(sector, &images[layer]->getLayer(layer), imagePosition, clip, drawData.colors[layer], 1.0,
                           false, false);
}

// ---- Gestures ----

double CKnob::anglePosition(double dx, double dy)
{
    // atan2 gives -pi to pi, so the result runs from 0 to 1: straight along negative dy gives
    // 0.25, positive dx 0.5 and positive dy 0.75, with the wrap at negative dx.
    return std::atan2(dy, dx) / (2.0 * std::numbers::pi) + 0.5;
}

double CKnob::valueAtAngle(double f, double d, double e)
{
    // f is the pointer's position, d the zone start and e the zone end; the usable arc runs from d
    // up to 1 and on from 0 to e. With d = 0.875 and e = 0.625 the gap between them is split at
    // 0.75: 0.8 gives 0 and 0.7 gives 1.
    if (e < f && f < d)
        return f > (d + e) / 2.0 ? 0.0 : 1.0;
    // Past the wrap, the part from d to 1 is added: with the same numbers the arc is 0.75 long and
    // f = 0.25 gives 0.375 / 0.75 = 0.5.
    if (f < e)
        return (1.0 - d + f) / (1.0 + e - d);
    return (f - d) / (1.0 + e - d);
}

void CKnob::setOuterValue(double x, double y)
{
    if (controller != nullptr)
        controller->setValueManually(valueAtAngle(anglePosition(x - centerX, y - centerY), zoneStart, zoneEnd));
}

void CKnob::startDrag(bool forceRelative, double x, double y, bool isDoubleClick, CKnob* leader)
{
    if (getIsDisabled() || element < 0 || controller == nullptr)
        return;
    CGlobalSettings* settings = globalSettings.get();
    if (isDoubleClick) {
        controller->reset(element, 1);
    } else if (settings != nullptr && settings->isRadialKnobMode && !forceRelative) {
        dragMode = DragAngle;
        // The drag is opened before the first value is set, so the knob jumps to the pointer's
        // angle at the press.
        controller->startDrag(CUIParamController::ChangeModeManual, element, 1, nullptr);
        setOuterValue(x, y);
    } else {
        dragMode = DragRelative;
        // Remembered so that stopDrag can tell how far the view itself moved during the drag.
        dragStartViewX = totalArea.x;
        dragStartViewY = totalArea.y;
        controller->startDrag(CUIParamController::ChangeModeShift, element, 1,
                              leader != nullptr ? leader->controller : nullptr);
    }
    // Cleared for the new drag; press calls checkLinkedKnob only after this, or a link state set
    // there would be wiped.
    isLinkedDragActive = false;
    isCurrentInversion = false;
    updateLinkedKnob();
}

void CKnob::stopDrag()
{
    const int mode = dragMode;
    dragMode = DragNone;
    if (controller != nullptr) {
        if (mode == DragRelative) {
            // The hidden pointer comes back at the same place on the knob after the knob moved.
            controller->getDragInfo().moveOrigin(totalArea.x - dragStartViewX, totalArea.y - dragStartViewY);
        }
        controller->finish();
    }
    logError(updateParamState(param, 0, 0));
    if (isLinkedDragActive) {
        forEachLinked([](CKnob* linked) { linked->stopDrag(); });
        isLinkedDragActive = false;
        isCurrentInversion = false;
    }
}

long CKnob::press(CAttributeMap& params, bool linkRequest)
{
    if (getIsDisabled())
        return 0;
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");
    const bool doubleClick = paramBool(params, "is-double-click");
    const double dx = x - centerX, dy = y - centerY;
    // Squared distances save the square root. With radii 20 and 30, an offset of 15, 20 gives 625,
    // between 400 and 900: the outer ring, where an angle drag is possible. Inside the inner
    // radius, or from the level meter, the drag is relative; outside both, no drag starts.
    const double d2 = dx * dx + dy * dy;
    if (d2 < innerRadius * innerRadius || paramBool(params, "is-from-level-meter")) {
        startDrag(true, x, y, doubleClick, nullptr);
        checkLinkedKnob(linkRequest, x, y, doubleClick);
    } else if (d2 < outerRadius * outerRadius) {
        startDrag(false, x, y, doubleClick, nullptr);
        checkLinkedKnob(linkRequest, x, y, doubleClick);
    }
    if (const long error = updateMultiChangeVisibility(paramBool(params, "is-alt")))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateMultiChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::onMousePress(CAttributeMap& params)
{
    if (const long error = press(params, paramBool(params, "is-ctrl")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::onMousePressR(CAttributeMap& params)
{
    if (const long error = press(params, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::onMouseMove(CAttributeMap& params)
{
    if (getIsDisabled() || dragMode == DragNone || controller == nullptr)
        return 0;
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");
    const int button = paramInt(params, "button");
    const bool ctrl = paramBool(params, "is-ctrl");
    const bool fine = paramBool(params, "is-shift") || (button == ButtonLeft && paramBool(params, "is-button-r")) ||
        (button == ButtonRight && paramBool(params, "is-button-l"));
    const bool fromMeterInverse = paramBool(params, "is-from-level-meter-and-inverse");

    // The link steps: the right button always links, Ctrl links the left one; the right button
    // inverts with Ctrl, or without it on an inversed link.
    const bool request = button == ButtonRight || ctrl;
    bool inversion = button == ButtonRight && (isLinkInversed ? !ctrl : ctrl);
    if (fromMeterInverse)
        inversion = !inversion;
    if (inversion != isCurrentInversion) {
        isCurrentInversion = inversion;
        // Running linked drags restart from their present values in the new direction.
        checkLinkedKnob(false, x, y, false);
        checkLinkedKnob(true, x, y, false);
    }
    // After the restart above, this sets the link to what the current event asks for, which may be
    // off.
    checkLinkedKnob(request, x, y, false);
    const bool showLinked = isMultiChangeShown && isLinkedDragActive;
    // Keeps the first error: later knobs are skipped once it is set. It is still 0 when the second
    // loop reuses it.
    long linkedError = 0;
    forEachLinked([&](CKnob* linked) {
        if (linkedError == 0)
            linkedError = linked->updateMultiChangeVisibility(showLinked);
    });
    if (linkedError != 0)
        return LUMO_ERROR_PASS(linkedError, getFullName());

    // The leader moves itself first. Its direction depends only on fromMeterInverse, while linked
    // knobs take isCurrentInversion.
    if (dragMode == DragRelative)
        controller->move(fine, fromMeterInverse, !isLinkedDragActive);
    else if (dragMode == DragAngle)
        setOuterValue(x, y);

    if (isLinkedDragActive) {
        const int mode = dragMode;
        const bool inverted = isCurrentInversion;
        forEachLinked([&](CKnob* linked) {
            // The leader's mode decides, not the linked knob's own. Inversion reaches only
            // relative drags; in an angle drag each linked knob gets the same pointer position and
            // measures it from its own centre.
            if (mode == DragRelative) {
                if (linked->controller != nullptr)
                    linked->controller->move(fine, inverted, false);
            } else if (mode == DragAngle)
                linked->setOuterValue(x, y);
        });
    }
    if (const long error = updateMultiChange())
        return LUMO_ERROR_PASS(error, getFullName());
    forEachLinked([&](CKnob* linked) {
        if (linkedError == 0)
            linkedError = linked->updateMultiChange();
    });
    if (linkedError != 0)
        return LUMO_ERROR_PASS(linkedError, getFullName());
    return 0;
}

long CKnob::release()
{
    if (getIsDisabled())
        return 0;
    stopDrag();
    if (isLabelsHeldByDrag) {
        isLabelsHeldByDrag = false;
        // If the pointer has come back over the knob, the labels stay and are left for onMouseExit
        // to hide.
        if (!isPointerOver)
            if (CKnobLabels* labels = knobLabels.get())
                if (const long error = labels->unsetState(CString("show"), false))
                    return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long error = updateMultiChangeVisibility(false))
        return LUMO_ERROR_PASS(error, getFullName());
    long linkedError = 0;
    forEachLinked([&](CKnob* linked) {
        if (linkedError == 0)
            linkedError = linked->updateMultiChangeVisibility(false);
    });
    if (linkedError != 0)
        return LUMO_ERROR_PASS(linkedError, getFullName());
    return 0;
}

long CKnob::onMouseRelease(CAttributeMap&)
{
    if (const long error = release())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::onMouseReleaseR(CAttributeMap&)
{
    if (const long error = release())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::onMouseWheel(CAttributeMap& params)
{
    if (getIsDisabled() || element < 0 || controller == nullptr)
        return 0;
    const double delta = paramDouble(params, "delta");
    const bool fine = paramBool(params, "is-shift");
    controller->shift(delta, element, 1, fine);
    updateLinkedKnob();
    if (paramBool(params, "is-ctrl")) {
        // Linked knobs are shifted on this knob's element number, not their own.
        const int e = element;
        forEachLinked([&](CKnob* linked) {
            if (linked->controller != nullptr)
                linked->controller->shift(delta, e, 1, fine);
        });
    }
    return 0;
}

// The labels show while the pointer is over the knob; the knob itself keeps no hover look and
// runs no enter or exit commands.
long CKnob::onMouseEnter()
{
    if (getIsDisabled())
        return 0;
    isPointerOver = true;
    updateLinkedKnob();
    CKnobLabels* labels = knobLabels.get();
    CGlobalSettings* settings = globalSettings.get();
    // The setting only gates showing; onMouseExit and release hide without asking it, so labels
    // shown before it was switched off can still be hidden.
    if (labels != nullptr && settings != nullptr && settings->isShowKnobLabels)
        if (const long error = labels->setState(CString("show"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnob::onMouseExit()
{
    if (getIsDisabled())
        return 0;
    isPointerOver = false;
    updateLinkedKnob();
    // A drag that leaves the knob (a long vertical one does) keeps showing the value it sets.
    if (dragMode != DragNone) {
        // Hands the hiding over to release, which does it if the pointer is still outside.
        isLabelsHeldByDrag = true;
        return 0;
    }
    if (CKnobLabels* labels = knobLabels.get())
        if (const long error = labels->unsetState(CString("show"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
