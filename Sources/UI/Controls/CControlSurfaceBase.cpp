/*
 * Sets up an equalizer surface from its attributes and answers questions about its points,
 * selection and filter types. init reads the switches and binds the partners; initChilds then
 * wires the remaining parts and announces that the surface is ready. Selections are kept one per
 * context name: rebuildSelectionContextName composes the name, and updateSelectionContext makes or
 * fetches the matching object and has switchSelection carry marks over from the former one. The
 * methods share the layers, the edit layer and the current selection, and a layer looked up by
 * number may be null.
 */
#include "CControlSurfaceBase.h"

#include "CAudioInterfaceClient.h"
#include "CDynamicPalette.h"
#include "CGlobalSettings.h"
#include "CRuler.h"
#include "CTextView.h"
#include "CViewArea.h"
#include "CValueList.h"
#include "CViewColors.h"
#include "NumericHelpers.h"
#include "CParamBridge.h"
#include "CUIParam.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {


CControlSurfaceBase::CControlSurfaceBase() = default;

// The map owns the selections, while selection merely points at one of them, so that pointer is
// cleared and not deleted a second time.
CControlSurfaceBase::~CControlSurfaceBase()
{
    for (auto it = selections.begin(); it != selections.end(); ++it)
        delete it.value();
    selections.clear();
    selection = nullptr;
}

long CControlSurfaceBase::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Once this succeeds, selection is not null, whatever the context name holds.
    if (long error = updateSelectionContext())
        return LUMO_ERROR_PASS(error, getFullName());
    globalSettings.bindRequired(this, CString("ui.global-settings"), CString(), nullptr, CString());
    graph.bindByAttr(this, CString("graph"), CString(), nullptr);
    interfaceClient.bindByAttr(this, CString("interface-client"), CString(), nullptr);
    colorSwatch.bindByAttr(this, CString("color-swatch"), CString(), nullptr);
    colorSwatch.setRequired(true);
    palette.bind(this, CString("ui.palette"), CString(), nullptr, CString());
    palette.listen(CString("dynamic-palette-updated"), CString("dynamic-palette-updated"));
    // A surface without an interface client still starts; its undo group is then simply not given
    // one.
    if (CAudioInterfaceClient* client = interfaceClient.get())
        groupUndo.setInterfaceClient(client);

    // The attribute is a list of paths separated by spaces: "a b" gives two rulers, each bound in
    // place in the array.
    CStructArray<CString, 32> paths;
    getStringAttribute(CString("ruler")).split(paths, ' ', true, true);
    for (int i = 0; i < paths.getCount(); ++i) {
        CTarget<CRuler*>& ruler = rulers.add();
        ruler.bind(this, paths[i], CString(), nullptr, CString());
    }

    brushSizeHorizonSegment = getDoubleAttribute(CString("brush-size-horizon-segment"));
    brushSizeHoveredSegment = getDoubleAttribute(CString("brush-size-hovered-segment"));
    brushSizeSegment = getDoubleAttribute(CString("brush-size-segment"));
    freehandRightButtonDelta = getDoubleAttribute(CString("freehand-right-button-delta"));
    copyFreqToClipboard = getBoolAttribute(CString("copy-freq-to-clipboard"));
    isDblclickAddPoint = getBoolAttribute(CString("is-dblclick-add-point"));
    isDrawSegments = getBoolAttribute(CString("is-draw-segments"));
    isExportX = getBoolAttribute(CString("is-export-x"));
    isExportY = getBoolAttribute(CString("is-export-y"));
    isExportBW = getBoolAttribute(CString("is-export-bw"));
    isExportDyn = getBoolAttribute(CString("is-export-dyn"));
    isFreehandModeAllowed = getBoolAttribute(CString("is-freehand-mode-allowed"));
    isGainShown = getBoolAttribute(CString("is-gain-shown"));
    isReadoutPositionFixed = getBoolAttribute(CString("is-readout-position-fixed"));
    isScaleMultiplePoints = getBoolAttribute(CString("is-scale-multiple-points"));
    isSelectionAreaEnabled = getBoolAttribute(CString("is-selection-area-enabled"));
    isSimpleXYIgnoreMinMax = getBoolAttribute(CString("is-simple-xy-ignore-minmax"));
    isSimpleXYParamMode = getBoolAttribute(CString("is-simple-xy-param-mode"));
    isSnapAddBand = getBoolAttribute(CString("is-snap-add-band"));
    isSweepingEnabled = getBoolAttribute(CString("is-sweeping-enabled"));
    isZoomingEnabled = getBoolAttribute(CString("is-zooming-enabled"));
    maxPointNumberShown = getIntAttribute(CString("max-point-number-shown"));
    maxPointNumberShownGroups = getIntAttribute(CString("max-point-number-shown-groups"));
    // Simple XY mode turns freehand on even where its attribute says no, so this has to follow the
    // reading of both switches.
    if (isSimpleXYParamMode)
        isFreehandModeAllowed = true;
    needsUpdate = true;

    static const char* const readoutTexts[][2] = {{"curpos-active-color", "Default"}, {"curpos-alignment", "bottom"}};
    // A failure in any of these attribute writes ends init here, before the clip regions, colours,
    // rules and timer below are set up.
    for (const auto& [name, value] : readoutTexts)
        if (long error = setAttribute(CString(name), CString(value), true))
            return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setAttribute(CString("curpos-band-sel"), -1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    for (const char* name : {"curpos-hide-labels", "curpos-hide-spectrum", "curpos-hide-values", "curpos-hide-td-values"})
        if (long error = setAttribute(CString(name), 1, true))
            return LUMO_ERROR_PASS(error, getFullName());

    // The area starts tiny but not empty, so dividing by its width or height before a real size is
    // known does not divide by zero.
    actualArea = CRectangle(0.0, 0.0, 0.001, 0.001);
    selectionAreaRegion = addClipRegion();
    crosshairRegionX = addClipRegion();
    crosshairRegionY = addClipRegion();
    isCrosshairShown = false;
    isShowHairlines = getBoolAttribute(CString("is-show-hairlines"));

    // Slots 3 and 6 take their colour names from attributes, the others use fixed palette names.
    // Without a colour table the step is skipped and init goes on.
    if (colors != nullptr) {
        colors->setColor(0, CString("/CSSelectBG"));
        colors->setColor(1, CString("/CSSelectLine"));
        colors->setColor(2, CString("/CSSegment"));
        colors->setColor(3, getStringAttribute(CString("segment-underlay-color")));
        colors->setColor(4, CString("/CrosshairLine"));
        colors->setColor(5, CString("/GraphCurrentLines"));
        colors->setColor(6, getStringAttribute(CString("colorized-bands-color-modifier")));
    }

    // Clearing first keeps a repeated init from adding the rules twice. The text is a flat comma
    // list read in threes: lower bound, upper bound, filter type. "20,100,3,101,500,1" gives two
    // rules; one or two items left over at the end are ignored, because i + 2 must stay below the
    // count.
    addBandAutoTypes.clear();
    const CString& autoTypes = getStringAttribute(CString("add-band-auto-types"));
    if (!autoTypes.isEmpty()) {
        CStructArray<CString, 32> items;
        autoTypes.split(items, ',', false, true);
        for (int i = 0; i + 2 < items.getCount(); i += 3) {
            CAddBandAutoTypeStruct& rule = addBandAutoTypes.add();
            rule.freqFrom = items[i].trim().getInt(0);
            rule.freqTo = items[i + 1].trim().getInt(0);
            rule.filterType = items[i + 2].trim().getInt(0);
        }
    }

    scrollerBaseViewX.bindByAttr(this, CString("scroller-base-view-x"), CString(), nullptr);
    scrollerBaseViewY.bindByAttr(this, CString("scroller-base-view-y"), CString(), nullptr);
    scrollerBaseViewYAlt.bindByAttr(this, CString("scroller-base-view-y-alt"), CString(), nullptr);
    spectrumContainer.bindByAttr(this, CString("spectrum-container"), CString(), nullptr);
    autoScrollTimer.bindByAttr(this, CString("auto-scroll-timer"), CString(), nullptr);
    autoScrollTimer.setRequired(true);
    autoScrollTimer.listen(CString("tick"), CString("auto-scroll-timer"));

    // The surface awaits these two events from itself: the full name passed is its own.
    listenObject(getFullName(), CString("on-csv-load"), CString("perform-csv-load"));
    listenObject(getFullName(), CString("on-csv-save"), CString("perform-csv-save"));
    return 0;
}

void CControlSurfaceBase::releaseListeners()
{
    // The undo group is closed before the base class lets its listeners go, while the client
    // binding is still in place to be passed on.
    groupUndo.close(interfaceClient.get());
    CView::releaseListeners();
}

long CControlSurfaceBase::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The sweep and the exported read-outs are set up before the two events at the end go out, so
    // a listener reacting to them finds those parts in place.
    if (long error = sweep.setControlSurface(this))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    // The label is bound and marked as required only with zooming on, so a layout without zooming
    // need not supply one.
    if (isZoomingEnabled) {
        zoomInLabel.bindByAttr(this, CString("zoom-in-label"), CString(), nullptr);
        zoomInLabel.setRequired(true);
    }
    if (long error = sendEvent(CString("control-surface-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = sendEvent(CString("colorized-bands-enable-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CControlSurfaceBase::requestLayout()
{
    // Without a view area the request is dropped.
    if (CViewArea* area = getViewArea())
        area->flagForReport();
}

// Tells which parameter holds a point's horizontal position; simple XY mode uses a different one.
// The result can be null when the layer lacks it, so callers test it.
CUIParam* CControlSurfaceBase::xParamOf(const CCSLayerStruct& layer) const
{
    return isSimpleXYParamMode ? layer.paramXY : layer.paramX;
}

// The parameter whose group and bridge name the selection context; here it is the horizontal one.
CUIParam* CControlSurfaceBase::positionParamOf(const CCSLayerStruct& layer) const
{
    return xParamOf(layer);
}

// Fills the seven slots in a fixed order. The pointers are copied unchecked, so a slot may be null
// and has to be tested before use.
void CControlSurfaceBase::layerValueParams(const CCSLayerStruct& layer, CUIParam* (&out)[7]) const
{
    out[0] = layer.paramXY;
    out[1] = layer.paramX;
    out[2] = layer.paramY;
    out[3] = layer.paramBW;
    out[4] = layer.paramDyn;
    out[5] = layer.paramFilterMode;
    out[6] = layer.paramPrevFilterMode;
}

// ---- The graph's view ----

bool CControlSurfaceBase::canScalePoint(CUIParam* param, int element)
{
    // With no selection there is nothing to forbid it, so the answer is yes.
    return selection == nullptr || selection->canScalePoint(param, element);
}

// The index counts points of the edit layer, not draw points. A stored x of 1.2 comes back as 1.0.
// A missing layer or bad index gives 0.0, which a caller cannot tell from a point at position 0.
double CControlSurfaceBase::getPointSpectrumPos(int index)
{
    CCSLayerStruct* layer = getLayer(editLayer);
    if (layer == nullptr || index < 0 || index >= layer->points.getCount())
        return 0.0;
    return std::clamp(layer->points[index].x, 0.0, 1.0);
}

// Returns true only when the newly built list differs from currentList, and then the old content
// moves to previousList. On false both lists stay untouched. Order counts: a change from 2, 5 to
// 5, 2 is reported as a difference.
bool CControlSurfaceBase::getSelectedPointIndices(int current, CIndexList& currentList, CIndexList& previousList)
{
    if (selection == nullptr)
        return false;
    CIndexList list;
    bool currentAdded = false;
    const CCSLayerStruct* layer = getLayer(editLayer);
    const CControlSurfaceSelection::CIndexList& selected = selection->getSelectedPoints();
    for (int i = 0; i < selected.getCount(); ++i) {
        const CCSPointIndex& index = selected[i];
        // The resulting list holds bare point numbers without a layer, so points of other layers
        // must not get in.
        if (index.layer != editLayer || layer == nullptr)
            continue;
        // A filter mode of 0 is what togglePointFilterType writes to switch a point off; such
        // points are left out even when selected.
        if (layer->paramFilterMode != nullptr &&
            std::fabs(static_cast<double>(layer->paramFilterMode->getRealValue(index.point, -1))) <= DoubleEpsilon)
            continue;
        list.add(index.point);
        currentAdded = currentAdded || index.point == current;
    }
    // The current point joins the list even if it is unselected or was left out above for its
    // mode, but never twice. A negative value adds nothing.
    if (current >= 0 && !currentAdded)
        list.add(current);
    bool same = list.getCount() == currentList.getCount();
    for (int i = 0; same && i < list.getCount(); ++i)
        same = list[i] == currentList[i];
    if (same)
        return false;
    // The old list must be saved before it is overwritten.
    previousList = currentList;
    currentList = list;
    return true;
}

long CControlSurfaceBase::updateGraphs()
{
    // If the glued heights fail, the snap point is left as it was.
    if (long error = updateGluedY())
        return LUMO_ERROR_PASS(error, getFullName());
    updateSnapPoint();
    return 0;
}

bool CControlSurfaceBase::getIsDrawPointSelectedOrActive(const CCSDrawPoint& point) const
{
    if (selection == nullptr)
        return false;
    // Being active is kept apart from being selected, because the selection rectangle below may
    // overrule the latter but not the former.
    const bool active = point.index == activePoint;
    bool selected = selection->isPointSelected(point.index);
    // A zoom rectangle selects nothing.
    if (isDrawingSelectionArea && !getIsZoomSelecting() && isInsideSelectionArea(point.x, point.y)) {
        const CCSLayerStruct* layer = getLayer(point.index.layer);
        if (layer != nullptr && layer->isEditable)
            selected = true;
        // Comes after the editable test so that it wins: inside the rectangle, a point of an
        // inactive or hidden layer does not count as selected, even if the selection holds it.
        if (layer != nullptr && (layer->isInactive || layer->isPointsHidden))
            selected = false;
    }
    return selected || active;
}

// ---- Switches of the editing half ----

void CControlSurfaceBase::setIsGluedMode(bool on)
{
    isGluedMode = on;
    // Switching either way discards the glued heights: each y goes back to the point's own
    // visualY, clamped to the visual range.
    isGluedYValid = false;
    for (int l = 0; l < layers.getCount(); ++l)
        for (int i = 0; i < layers[l].points.getCount(); ++i)
            layers[l].points[i].y = clampVisualPosY(layers[l].points[i].visualY);
    requestLayout();
}

void CControlSurfaceBase::setIsSliderMode(bool on)
{
    isSliderMode = on;
    // The rebuild flag is set before the layout is requested, so the pass that follows can see it.
    needsRebuild = true;
    requestLayout();
}

void CControlSurfaceBase::setIsCrosshairShown(bool on)
{
    // The crosshair alters no layout, so a redraw is enough.
    isCrosshairShown = on;
    redrawAll();
}

// ---- Filter types and popups ----

double CControlSurfaceBase::getFilterAutoType(int layer, double automationX)
{
    // The first matching rule wins, in the order the attribute gave them, with both bounds
    // included. With 20 to 100 as type 3 and 100 to 500 as type 1, a value of 100 gives 3. No
    // match, or a missing layer, parameter or bridge, gives 0.
    const CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return 0.0;
    CUIParam* param = xParamOf(*record);
    CParamBridge* bridge = param != nullptr ? param->getBridge() : nullptr;
    if (bridge == nullptr)
        return 0.0;
    // The bounds are whole numbers, so the value is rounded first. Rules ending at 100 and
    // starting at 101 then leave no gap: 100.4 counts as 100 and 100.6 as 101.
    const int f = roundToIntSaturated(bridge->convertAutomationToRealValue(automationX, 0));
    for (const CAddBandAutoTypeStruct& rule : addBandAutoTypes)
        if (rule.freqFrom <= f && f <= rule.freqTo)
            return rule.filterType;
    return 0.0;
}

// Mode 0 is the off state. Switching off stores the mode in the previous-mode parameter and writes
// 0; switching on writes the stored one back, so mode 3 goes to 0 and returns to 3. With
// onlySwitchOn a point that is already on keeps its mode. gluedRestore turns true only when a
// stored mode came back while the glued heights were valid.
long CControlSurfaceBase::togglePointFilterType(const CCSPointIndex& point, bool onlySwitchOn, bool submitUndo,
                                                bool& gluedRestore)
{
    gluedRestore = false;
    CCSLayerStruct* layer = getLayer(point.layer);
    if (layer == nullptr || layer->paramFilterMode == nullptr || layer->paramPrevFilterMode == nullptr)
        return 0;
    CUIParam* mode = layer->paramFilterMode;
    CUIParam* previous = layer->paramPrevFilterMode;
    const int m = roundToIntSaturated(mode->getRealValue(point.point, -1));
    const int p = roundToIntSaturated(previous->getRealValue(point.point, -1));
    getGroupUndo().registerParamChange(mode);
    if (m == 0) {
        CSubDouble type = p != 0 ? previous->getRealValue(point.point, -1) : CSubDouble(0.0);
        // With no stored mode, the type comes from the auto-type rules at the point's position,
        // which must first be converted from visual to automation units.
        if (p == 0) {
            const CCSPointStruct* record = getPointStruct(point);
            const double x = record != nullptr ? record->x : 0.0;
            type = CSubDouble(getFilterAutoType(point.layer, convertNormVisualPosToAutomation(x, false, point.layer)));
        }
        if (long error = mode->setRealValue(point.point, type, -1))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = updateCurrentGraphPointAttr(true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (p != 0 && isGluedYValid)
            gluedRestore = true;
    } else {
        if (onlySwitchOn)
            return 0;
        groupUndo.registerParamChange(previous);
        // The mode has to be stored before it is set to 0, or the 0 itself would be stored and the
        // type lost.
        if (long error = previous->setRealValue(point.point, mode->getRealValue(point.point, -1), -1))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = mode->setRealValue(point.point, CSubDouble(0.0), -1))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // When submitUndo is false the submit is left to the caller, who can gather several toggles
    // into one undo step.
    if (submitUndo)
        groupUndo.submit(CString("Filter type change"));
    // The event names the point by its index alone, without its layer.
    CAttributeMap params;
    params[CString("index")] = point.point;
    if (long error = sendEvent(CString("band-mode-changed"), params, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceBase::showPopupForPointAt(double x, double y)
{
    if (isSliderMode || isSimpleXYParamMode || selection == nullptr)
        return 0;
    const int i = getNearestDrawPoint(x, y, true, false, 1e10, false);
    if (i < 0)
        return 0;
    const CCSLayerStruct* layer = getLayer(drawPoints[i].index.layer);
    // A popup needs a value list to show; a layer that names none gets no popup.
    if (layer == nullptr || layer->filterModeValueListName.isEmpty())
        return 0;
    // The old selection goes first, so that the popup does not also apply to points chosen
    // earlier.
    selection->clearSelectedPoints(false);
    if (long error = selection->selectPointAt(x, y, false, true))
        return LUMO_ERROR_PASS(error, getFullName());
    skipNextPointUpdate = true;

    const double scale = applyScale(1.0);
    CAttributeMap params;
    params[CString("popup-tag")].assignString(getStringAttribute(CString("popup-list-tag")));
    params[CString("is-manual-coords")].assignBool(true);
    params[CString("is-popup-toggle-always-create")].assignBool(true);
    // The draw origin is added and the sum divided by the UI scale, giving unscaled units. At
    // scale 2 with an origin of 10, an x of 90 becomes 50.
    params[CString("shift-x")] = (x + getDrawOriginX()) / scale;
    params[CString("shift-y")] = (y + getDrawOriginY()) / scale;
    params[CString("popup-inner-border")].assignString(CString("LR6"));
    params[CString("popup-text-source")].assignString(layer->filterModeValueListName);
    // A current item is marked only for exactly one selected point, since several points may have
    // different types.
    if (selection->getSelectedPointCount(false) == 1) {
        const CCSPointIndex& chosen = selection->getSelectedPoint(0, false);
        const CCSLayerStruct* chosenLayer = getLayer(chosen.layer);
        if (chosenLayer != nullptr && chosenLayer->paramFilterMode != nullptr) {
            if (auto* list = dynamic_cast<CValueList*>(findObject(chosenLayer->filterModeValueListName))) {
                const int type = roundToIntSaturated(chosenLayer->paramFilterMode->getRealValue(chosen.point, -1));
                // The list's fixed items come before the filter types, so with 2 fixed items type
                // 3 is item 5.
                params[CString("selected-item")] = list->getFixedItemCount() + type;
            }
        }
    }
    if (long error = runEvent(CString("popup-toggle"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceBase::updateSelectionContext()
{
    // An unchanged name alone is not enough to stop here: while selection is still null, one has
    // to be made.
    if (selection != nullptr && currentSelectionContextName == selectionContextName)
        return 0;
    if (selections.findNode(selectionContextName) == nullptr) {
        auto* made = new CControlSurfaceSelection;
        if (long error = made->setControlSurface(this)) {
            // The new object is not in the map yet, so nothing else would free it.
            delete made;
            return LUMO_ERROR_PASS(error, getFullName());
        }
        selections[selectionContextName] = made;
    }
    // Remembered before the pointer moves, so that switchSelection can carry marks over from it.
    CControlSurfaceSelection* former = selection;
    currentSelectionContextName = selectionContextName;
    selection = selections[selectionContextName];
    return switchSelection(former);
}

// Layers with an active selection parameter on a single-group bridge share their marks between
// contexts: the new selection's points of such a layer are replaced by the former one's marked
// points. Other layers keep what this context held before. With no former selection nothing is
// carried over.
long CControlSurfaceBase::switchSelection(CControlSurfaceSelection* former)
{
    if (former != nullptr && former != selection) {
        for (int l = 0; l < layers.getCount(); ++l) {
            CUIParam* sel = layers[l].paramSel;
            if (sel == nullptr || !sel->isActive() || sel->getBridge() == nullptr || !sel->getBridge()->isSingleGroup())
                continue;
            // The points are collected first, because clearing them while walking the selection's
            // own list would change that list underfoot.
            CControlSurfaceSelection::CIndexList dropped;
            for (const CCSPointIndex& index : selection->getSelectedPoints())
                if (index.layer == l)
                    dropped.add(index);
            for (const CCSPointIndex& index : dropped)
                selection->clearSelectedPoint(index);
            for (const CCSPointIndex& index : former->getMarkedPoints())
                if (index.layer == l)
                    selection->selectPoint(index, true);
        }
    }
    // Done even when nothing was carried over, since a selection kept from earlier may name points
    // that went away in the meantime.
    selection->validateSelectedPoints();
    return 0;
}

void CControlSurfaceBase::rebuildSelectionContextName(int layer)
{
    const CCSLayerStruct* record = getLayer(layer);
    // Only the editable layer being edited decides the context; a call for another layer leaves
    // the name alone.
    if (record == nullptr || !record->isEditable || layer != editLayer)
        return;
    CUIParam* position = positionParamOf(*record);
    if (position == nullptr || position->getBridge() == nullptr)
        return;
    // Group 2 on a bridge named "eq" gives "Group=2,Bridge=eq", so each such pair has its own
    // selection. Just the name changes here; the selection itself follows at the next
    // updateSelectionContext.
    selectionContextName = CString("Group=") + CString::itos(position->getGroup()) + ",Bridge=" +
                           position->getBridge()->getFullName();
}

} // namespace lumo
