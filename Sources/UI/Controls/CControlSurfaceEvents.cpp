/*
 * Connects the surface to the attributes and events it receives: registerHandlers maps each name
 * to a method, and the methods change switches, react to timers or carry out commands. The switch
 * handlers compare with the current state before calling a setter, and updateFPS makes, retunes or
 * removes the timer that drives sendLayerUpdates. The commands walk the layers or the selection
 * and act through the params, with reset and the popup answer grouping their changes for undo.
 * Errors are passed up with the surface's full name added.
 */
#include "CControlSurfaceEvents.h"

#include "CAudioInterfaceClient.h"
#include "CConsole.h"
#include "CMinMax.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "NumericHelpers.h"
#include "ViewHandlers.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

void CControlSurfaceEvents::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using C = CControlSurfaceEvents;
    // The view's handlers are registered first, so that a name registered again below replaces the
    // view's entry; the other order would bring the view's handler back.
    CView::registerHandlers(handlers);
    // The forwarder has to match the method: attr hands over the attribute, params the event's
    // attribute map, and plain is for handlers that take nothing.
    handlers.regAttribute(CString("colorized-bands-enable"), &Forward::attr<C, &C::attrColorizedBandsEnable>);
    handlers.regAttribute(CString("is-band-hiding-enabled"), &Forward::attr<C, &C::attrIsBandHidingEnabled>);
    handlers.regAttribute(CString("is-crosshair-shown"), &Forward::attr<C, &C::attrIsCrosshairShown>);
    handlers.regAttribute(CString("is-glued-mode"), &Forward::attr<C, &C::attrIsGluedMode>);
    handlers.regAttribute(CString("is-slider-mode"), &Forward::attr<C, &C::attrIsSliderMode>);
    handlers.regAttribute(CString("ui-style-shadow-hidden"), &Forward::attr<C, &C::attrUIStyleShadowHidden>);
    handlers.regAttribute(CString("update-fps"), &Forward::attr<C, &C::attrUpdateFPS>);
    handlers.regEvent(CString("auto-scroll-timer"), &Forward::plain<C, &C::onAutoScrollTimer>);
    handlers.regEvent(CString("csv-load"), &Forward::plain<C, &C::onCSVLoad>);
    handlers.regEvent(CString("csv-save"), &Forward::plain<C, &C::onCSVSave>);
    handlers.regEvent(CString("copy-group"), &Forward::params<C, &C::onCopyGroup>);
    handlers.regEvent(CString("disable-freeform-drawing"), &Forward::plain<C, &C::onDisableFreeformDrawing>);
    // Replaces the view's entry: the surface's palette change is its read-outs' colours.
    handlers.regEvent(CString("dynamic-palette-updated"), &Forward::plain<C, &C::onDynamicPaletteUpdated>);
    handlers.regEvent(CString("freq-notify-timer"), &Forward::plain<C, &C::onFreqNotifyTimer>);
    handlers.regEvent(CString("min-max-update"), &Forward::params<C, &C::onMinMaxUpdate>);
    handlers.regEvent(CString("perform-csv-load"), &Forward::params<C, &C::onPerformCSVLoad>);
    handlers.regEvent(CString("perform-csv-save"), &Forward::params<C, &C::onPerformCSVSave>);
    handlers.regEvent(CString("reset"), &Forward::params<C, &C::onReset>);
    handlers.regEvent(CString("sel-next"), &Forward::plain<C, &C::onSelNext>);
    handlers.regEvent(CString("sel-prev"), &Forward::plain<C, &C::onSelPrev>);
    handlers.regEvent(CString("toggle-freeform-drawing"), &Forward::params<C, &C::onToggleFreeformDrawing>);
    handlers.regEvent(CString("unhold-timer"), &Forward::plain<C, &C::onUnholdTimer>);
    handlers.regEvent(CString("update-timer"), &Forward::plain<C, &C::onUpdateTimer>);
    // "popup-result" keeps the view's entry, which reaches onPopupResult below.
}

CControlSurfaceEvents::CControlSurfaceEvents() = default;

CControlSurfaceEvents::~CControlSurfaceEvents() = default;

// ---- Switches ----

long CControlSurfaceEvents::attrColorizedBandsEnable(CAttribute& attr)
{
    // In this mode the attribute's value is not even read: the switch can only go off, and a
    // request to turn it on does nothing.
    if (isSimpleXYParamMode) {
        // Simple x-y points carry no bands to colour.
        if (!isColorizedBandsEnable)
            return 0;
        setIsColorizedBandsEnable(false);
    } else {
        const bool on = attr.getBool(false);
        if (on == isColorizedBandsEnable)
            return 0;
        setIsColorizedBandsEnable(on);
        // The published colour of the active point depends on this switch, so the read-outs are
        // renewed before listeners hear of the change.
        if (long error = updateExportedReadouts())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // The change event is held back until the init state reaches 3, so values set earlier during
    // start-up raise no event.
    if (getInitState() >= 3)
        if (long error = sendEvent(CString("colorized-bands-enable-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

// The redraw is tied to a real change, so setting the same value again costs nothing.
long CControlSurfaceEvents::attrIsBandHidingEnabled(CAttribute& attr)
{
    const bool on = attr.getBool(false);
    if (on != isBandHidingEnabled) {
        setIsBandHidingEnabled(on);
        redrawAll();
    }
    return 0;
}

// Unlike band hiding, this handler requests no redraw itself; it only passes a changed value to
// the setter.
long CControlSurfaceEvents::attrIsCrosshairShown(CAttribute& attr)
{
    const bool on = attr.getBool(false);
    if (on != isCrosshairShown)
        setIsCrosshairShown(on);
    return 0;
}

long CControlSurfaceEvents::attrIsGluedMode(CAttribute& attr)
{
    const bool on = attr.getBool(false);
    if (on != isGluedMode)
        setIsGluedMode(on);
    return 0;
}

long CControlSurfaceEvents::attrIsSliderMode(CAttribute& attr)
{
    const bool on = attr.getBool(false);
    if (on != isSliderMode)
        setIsSliderMode(on);
    return 0;
}

// There is no comparison here, so each write redraws the surface, even with the same value.
long CControlSurfaceEvents::attrUIStyleShadowHidden(CAttribute& attr)
{
    isUIStyleShadowHidden = attr.getBool(false);
    redrawAll();
    return 0;
}

long CControlSurfaceEvents::attrUpdateFPS(CAttribute& attr)
{
    // The product links the rate to the settings' frame rate, which arrives as a decimal text
    // ("40.0000"): read as a whole number it gave 0 and no timer, so nothing was sent while held.
    const int fps = roundToIntSaturated(attr.getDouble(0.0));
    const CString fpsName("fps");
    if (fps > 0) {
        if (CObject* timer = updateTimer.get()) {
            // A running timer gets the new rate in place, which keeps its binding intact and
            // avoids a second timer.
            if (long error = timer->setAttribute(fpsName, fps, true))
                return LUMO_ERROR_PASS(error, getFullName());
            return 0;
        }
        // The rate is given as a creation attribute, so the timer has it from the start and not
        // only after a later write.
        CAttributeMap createAttrs;
        createAttrs[fpsName] = fps;
        CObject* child = nullptr;
        if (long error = createChild(child, getStringAttribute(CString("timer-tag")), CString("update-timer"), true,
                                     &createAttrs, nullptr)) {
            // A timer that failed its start would never tick; nothing half made stays behind.
            if (child != nullptr)
                child->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        updateTimer.bind(this, child->getFullName(), CString(), nullptr, CString());
        updateTimer.setRequired(true);
        return 0;
    }
    // A rate of 0 or less removes the timer, and marked changes are then no longer sent by ticks.
    // The listener is removed first because that needs the timer's full name; the target is reset
    // before the release so that it does not keep a dead object.
    if (CObject* timer = updateTimer.get()) {
        unlistenObject(timer->getFullName(), CString("tick"));
        updateTimer.reset();
        timer->release();
    }
    return 0;
}

// ---- Timers ----

long CControlSurfaceEvents::onUpdateTimer()
{
    // Changes marked since the last tick go out together here, so update-fps sets how often a drag
    // reaches the params.
    if (long error = sendLayerUpdates())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The called method also releases the timer, so the delay ends with its first tick.
long CControlSurfaceEvents::onUnholdTimer()
{
    if (long error = doUnholdEditableLayers())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The notice is moved to a local and both members are cleared before it is released. A call that
// arrives during the release finds nullptr and does nothing, so the notice cannot be released
// twice.
long CControlSurfaceEvents::onFreqNotifyTimer()
{
    if (freqNotice != nullptr) {
        CObject* notice = freqNotice;
        freqNotice = nullptr;
        freqNoticeTimer.reset();
        notice->releaseBridged();
    }
    return 0;
}

// Scrolls towards the cursor during an area selection, or towards the selected and active points
// while auto-scrolling. scrollToPoint is called for the points first, and one scrollToPointAdvance
// follows them. Slider, bandwidth, dyn and freehand modes do not scroll.
long CControlSurfaceEvents::onAutoScrollTimer()
{
    if (isSliderMode || isBandwidthMode || isDynMode || isFreehandDrawing)
        return 0;
    // The cursor is divided by these sizes below, so an area that is almost empty is left alone.
    if (actualArea.width < 0.1 || actualArea.height < 0.1)
        return 0;
    if (isAreaSelecting) {
        CPoint cursor;
        getCursorCoords(cursor, false);
        scrollToPointStart();
        // Pixels are turned into normalized positions with y pointing up: y = 75 in a height of
        // 300 gives 0.75. A cursor beyond the edge gives a value outside 0 to 1.
        scrollToPoint(cursor.x / actualArea.width, 1.0 - cursor.y / actualArea.height, true);
        if (long error = scrollToPointAdvance())
            return LUMO_ERROR_PASS(error, getFullName());
        // The selection is worked out again after the scroll step, because the content has moved
        // under a cursor that may be standing still.
        if (long error = handleSelectArea(cursor.x, cursor.y))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (!isAutoScrolling)
        return 0;
    // first is true for just one call per tick, the one that starts the set of points. If nothing
    // is selected it is still true for the active point, which then starts the set itself.
    bool first = true;
    if (selection != nullptr)
        for (const CCSPointIndex& index : selection->getSelectedPoints())
            if (const CCSPointStruct* point = getPointStruct(index)) {
                scrollToPoint(point->x, point->y, first);
                first = false;
            }
    if (const CCSPointStruct* point = getPointStruct(activePoint))
        scrollToPoint(point->x, point->y, first);
    if (long error = scrollToPointAdvance())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The active point's colour is published as a ready text, so the read-outs have to be written
// again to renew it.
long CControlSurfaceEvents::onDynamicPaletteUpdated()
{
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Commands ----

long CControlSurfaceEvents::onSelNext()
{
    // Without a selection object, or in the simple x-y mode, stepping is ignored without an error.
    if (isSimpleXYParamMode || selection == nullptr)
        return 0;
    if (long error = selection->selectNextActivePoint(+1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onSelPrev()
{
    if (isSimpleXYParamMode || selection == nullptr)
        return 0;
    if (long error = selection->selectNextActivePoint(-1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The state is taken from the edit layer itself, so a change made elsewhere is respected. A
// missing layer counts as off, and the call then asks for the mode to be turned on.
long CControlSurfaceEvents::onToggleFreeformDrawing(CAttributeMap&)
{
    const CCSLayerStruct* layer = getLayer(editLayer);
    const bool on = layer != nullptr && layer->isFreeformDrawing;
    if (long error = setFreeformDrawingMode(editLayer, !on))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Sets the mode off whatever it was, so unlike the toggle it can be sent repeatedly with the same
// result.
long CControlSurfaceEvents::onDisableFreeformDrawing()
{
    if (long error = setFreeformDrawingMode(editLayer, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onCopyGroup(CAttributeMap& params)
{
    CAttribute* text = valueOf(params, CString("text"));
    // The text counts groups from one and the param from zero: "3" becomes group 2. A missing text
    // gives -1.
    const int group = (text != nullptr ? text->getInt(0) : 0) - 1;
    for (int l = 0; l < layers.getCount(); ++l) {
        const CCSLayerStruct& layer = layers[l];
        if (!layer.isEditable || layer.isInactive)
            continue;
        // One parameter copies the whole group: the engine copies every parameter of it.
        CUIParam* const candidates[] = {layer.paramCount, layer.paramXY, layer.paramX, layer.paramY,
                                        layer.paramBW, layer.paramDyn, layer.paramFilterMode, layer.paramPrevFilterMode};
        // The first param present stands for its layer, and the break keeps the others from
        // repeating the same copy. Layers that are inactive or not editable are passed over.
        for (CUIParam* param : candidates)
            if (param != nullptr) {
                if (long error = param->copyToGroup(group))
                    return LUMO_ERROR_PASS(error, getFullName());
                break;
            }
    }
    return 0;
}

// The group name is used only together with a title: "Bands" and "Left" give "Bands (Left) reset".
// Without a title a general text is returned.
CString CControlSurfaceEvents::getResetUndoTitle(const CString& title, const CString& groupName)
{
    if (title.isEmpty())
        return CString("Control surface reset");
    return title + " (" + groupName + ") reset";
}

// Resets the params of all active, editable layers under one undo record. Without an audio client
// there is nowhere to keep that record, so nothing is reset.
long CControlSurfaceEvents::onReset(CAttributeMap& params)
{
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return 0;
    CAttribute* titleAttr = valueOf(params, CString("title"));
    CAttribute* groupAttr = valueOf(params, CString("group"));
    const CString title = titleAttr != nullptr ? titleAttr->getString() : CString();
    const int group = groupAttr != nullptr ? groupAttr->getInt(0) : 0;
    const CString undoTitle = getResetUndoTitle(title, title.isEmpty() ? CString() : client->getGroupName(group));
    const int undoId = client->createUndoData(undoTitle, false, -1);
    // An id of -1 means that no shared record was made. ownUndo then tells each reset so, along
    // with the id.
    const bool ownUndo = undoId == -1;
    // The error is kept in a variable instead of being returned at once, because submitUndoData
    // has to run on each path after the record was made. Both loops stop calling reset once it is
    // set.
    long error = 0;
    for (int l = 0; l < layers.getCount() && error == 0; ++l) {
        const CCSLayerStruct& layer = layers[l];
        if (layer.isInactive || !layer.isEditable)
            continue;
        if (layer.paramFreeformDrawing != nullptr)
            error = layer.paramFreeformDrawing->reset(0, ownUndo, false, -1, undoId);
        // paramCount stands last, so the number of points is reset only after the values of the
        // points.
        CUIParam* const all[] = {layer.paramXY, layer.paramX, layer.paramY, layer.paramBW,
                                 layer.paramDyn, layer.paramFilterMode, layer.paramPrevFilterMode, layer.paramCount};
        for (CUIParam* param : all)
            if (param != nullptr && error == 0)
                error = param->reset(-1, ownUndo, false, -1, undoId);
    }
    // The record is closed even when a reset failed, so that what was reset stays undoable.
    client->submitUndoData(undoId, CString());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMinMaxUpdate(CAttributeMap& params)
{
    CAttribute* senderAttr = valueOf(params, CString("sender"));
    const CString sender = senderAttr != nullptr ? senderAttr->getString() : CString();
    // The sender's name is resolved through a temporary target, which gives an object to compare
    // with the layers' ranges. A name that cannot be found is logged and the event ends without an
    // error.
    CTarget<CMinMax*> range;
    range.bind(this, sender, CString(), this, CString());
    if (range.get() == nullptr) {
        CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
        sender.convertToUTF8(utf8);
        CConsole::log(getFullName(), "Unable to find min/max object: %s", reinterpret_cast<const char*>(utf8.getPtr()));
        return 0;
    }
    for (int l = 0; l < layers.getCount(); ++l) {
        CCSLayerStruct& layer = layers[l];
        // The same range object may serve several layers or both axes, so all layers are compared.
        // range is not null at this point, so a layer without a range cannot match by accident.
        const bool isX = layer.minMaxX.get() == range.get();
        const bool isY = layer.minMaxY.get() == range.get();
        // A paramXY covers both axes, so it is updated once even when the range serves both x and
        // y.
        if (layer.paramXY != nullptr && (isX || isY))
            if (long error = updateParamState(l, layer.paramXY, 0, 0))
                return LUMO_ERROR_PASS(error, getFullName());
        if (isX && layer.paramX != nullptr)
            if (long error = updateParamState(l, layer.paramX, 0, 0))
                return LUMO_ERROR_PASS(error, getFullName());
        if (isY && layer.paramY != nullptr)
            if (long error = updateParamState(l, layer.paramY, 0, 0))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CControlSurfaceEvents::onPopupResult(CAttributeMap& params)
{
    // The view handles the answer first, and if it fails nothing is applied to the points.
    if (long error = CView::onPopupResult(params))
        return LUMO_ERROR_PASS(error, getFullName());
    // An answer that comes when nothing is selected has no band to apply to: the popup was
    // opened for a band that has gone since.
    if (selection == nullptr || selection->getSelectedPoints().getCount() == 0)
        return 0;
    CAttribute* indexAttr = valueOf(params, CString("index"));
    const int index = indexAttr != nullptr ? indexAttr->getInt(0) : 0;
    // A copy: deleting a band changes the selection.
    const CControlSurfaceSelection::CIndexList points(selection->getSelectedPoints());
    for (const CCSPointIndex& point : points) {
        // Handling one point may remove others of the copied list, so each index is looked up
        // again before it is used.
        const CCSLayerStruct* layer = getLayer(point.layer);
        if (getPointStruct(point) == nullptr || layer == nullptr)
            continue;
        const auto* list = dynamic_cast<const CValueList*>(findObject(layer->filterModeValueListName));
        if (list == nullptr)
            continue;
        // The list begins with fixed items ahead of the modes, so their number is taken off: with
        // two fixed items, index 3 is mode 1 and index 0 gives -2.
        const int m = index - list->getFixedItemCount();
        // The delete entry is the last fixed item in the simple x-y mode and the one before the
        // last otherwise. Choosing it ends the handler after the first usable point; other
        // negative results change nothing.
        if (m == (isSimpleXYParamMode ? -1 : -2)) {
            if (long error = deletePoint(point, false, -1))
                return LUMO_ERROR_PASS(error, getFullName());
            return 0;
        }
        if (m >= 0 && layer->paramFilterMode != nullptr) {
            CUIParamGroupUndo& undo = getGroupUndo();
            undo.registerParamChange(layer->paramFilterMode);
            const long error = layer->paramFilterMode->setRealValue(point.point, CSubDouble(m), -1);
            // The record is submitted before the error is looked at, so a failed write does not
            // leave it open. Each point gets its own submit.
            undo.submit(CString());
            if (error != 0)
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

} // namespace lumo
