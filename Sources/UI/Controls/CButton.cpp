/*
 * Turns pointer, wheel, popup and attribute events into view commands, look states and parameter
 * writes. Static handlers registered by name forward to virtual members, and the pointer handlers
 * pair a command with showPushed, which moves state, hook and shadow together. Attributes form a
 * second path: "is-active" leads to setActiveState, and updateDisabledState sets
 * "is-item-list-empty", whose handler recomputes the disabled state. Both paths share
 * isMousePushed and isActive; press, release and setActiveState update them before calling out,
 * because those calls may come back into the button.
 */
#include "CButton.h"

#include "PictureAlignment.h"

#include "CDynListObject.h"
#include "CDynListValueList.h"
#include "CGlobalSettings.h"
#include "CSharedAttribute.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "NumericHelpers.h"
#include "WriteErrorWindow.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CButton")

namespace lumo {

namespace {

// The forwarders of the registered names reach the virtual members, so that a derived control's
// override applies; each adds its position line to a failure.
template <long (CButton::*Member)(CAttribute&)>
long forwardAttr(CObject* object, CAttribute& attr)
{
    if (const long error = (static_cast<CButton*>(object)->*Member)(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

template <long (CButton::*Member)()>
long forwardPlain(CObject* object)
{
    if (const long error = (static_cast<CButton*>(object)->*Member)())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

} // namespace

CObject* CButton::create()
{
    return new CButton;
}

// Lists the names this class adds. attrIsDisabled and the pointer handlers are overrides of base
// virtuals and have no entry here.
void CButton::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("image-set-index"), &_attrImageSetIndex);
    handlers.regAttribute(CString("is-item-list-empty"), &_attrIsItemListEmpty);
    handlers.regAttribute(CString("is-active"), &_attrIsActive);
    handlers.regAttribute(CString("is-temp-pushed"), &_attrIsTempPushed);
    handlers.regAttribute(CString("selected-item"), &_attrSelectedItem);
    handlers.regAttribute(CString("title"), &_attrTitle);
    handlers.regAttribute(CString("ui-style-shadow-hidden"), &_attrUIStyleShadowHidden);
    handlers.regEvent(CString("item-list-updated"), &_onItemListUpdated);
    handlers.regEvent(CString("popup-toggle-check-press"), &_onPopupToggleCheckPress);
    handlers.regEvent(CString("popup-toggle-check-release"), &_onPopupToggleCheckRelease);
    handlers.regEvent(CString("shared-attr-toggle"), &_onSharedAttrToggle);
}

long CButton::_attrImageSetIndex(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrImageSetIndex>(object, attr);
}

long CButton::_attrIsItemListEmpty(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrIsItemListEmpty>(object, attr);
}

long CButton::_attrIsActive(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrIsActive>(object, attr);
}

long CButton::_attrIsTempPushed(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrIsTempPushed>(object, attr);
}

long CButton::_attrSelectedItem(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrSelectedItem>(object, attr);
}

long CButton::_attrTitle(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrTitle>(object, attr);
}

long CButton::_attrUIStyleShadowHidden(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CButton::attrUIStyleShadowHidden>(object, attr);
}

long CButton::_onItemListUpdated(CObject* object)
{
    return forwardPlain<&CButton::onItemListUpdated>(object);
}

// Written out because forwardPlain takes members without parameters, and this event carries a map
// that is handed on to the popup.
long CButton::_onPopupToggleCheckPress(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CButton*>(object)->onPopupToggleCheckPress(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CButton::_onPopupToggleCheckRelease(CObject* object)
{
    return forwardPlain<&CButton::onPopupToggleCheckRelease>(object);
}

long CButton::_onSharedAttrToggle(CObject* object)
{
    return forwardPlain<&CButton::onSharedAttrToggle>(object);
}

CButton::CButton() = default;

// The bindings are dropped in the body, while the other members and the CFrame base are still
// alive.
CButton::~CButton()
{
    sharedAttribute.reset();
    itemList.reset();
    globalSettings.reset();
}

long CButton::init()
{
    if (const long error = CFrame::init())
        return LUMO_ERROR_PASS(error, getFullName());
    sharedAttribute.bindByAttr(this, CString("shared-attribute"), CString(), nullptr);
    globalSettings.bindRequired(this, CString("ui.global-settings"), CString(), nullptr, CString());
    // Must come before updateDisabledState below: the handler of "is-item-list-empty" looks up the
    // handle through this slot.
    activitySlot = registerUIParam(CString(ActivityParam), false);
    // The flags from here on are read once; changing these attributes later does not alter the
    // members.
    isMouseWheelDisabled = getBoolAttribute(CString("is-mouse-wheel-disabled"));
    isPicture = getBoolAttribute(CString("is-picture"));
    isXButtonAllowed = getBoolAttribute(CString("is-x-button-allowed"));
    if (isPicture) {
        picAlignmentH = pictureAlignmentOf(getStringAttribute(CString("pic-alignment-h")), "right");
        picAlignmentV = pictureAlignmentOf(getStringAttribute(CString("pic-alignment-v")), "bottom");
    }
    isInverse = getBoolAttribute(CString("is-inverse"));
    isCheckbox = getBoolAttribute(CString("is-checkbox"));
    isRightClickAllowed = getBoolAttribute(CString("is-right-click-allowed"));
    // The event named here is the one registered for onItemListUpdated, so a changed list
    // recomputes the empty and undefined flags. The list has to be assigned before the first
    // updateDisabledState, which counts its items.
    if (const long error = CDynListValueList::assignValueList(this, itemList, CString("item-list"),
                                                            CString("item-list-updated"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateDisabledState())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::initChilds()
{
    if (const long error = CFrame::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The same test as in setActiveState: off and inverse shows "active", on and inverse does not.
    if (isActive != isInverse)
        if (const long error = setState(CString("active"), true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Pointer input ----

long CButton::runPlain(const char* event)
{
    if (const long error = runCommand(CString(event), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// states may hold several names separated by a space, as in "hover pushed". The three steps run in
// order and the first failure ends them, so the hook already sees the new state while the shadow
// follows last.
long CButton::showPushed(bool pushed, const char* states)
{
    const long stateError = pushed ? setState(CString(states), false) : unsetState(CString(states), false);
    if (stateError != 0)
        return LUMO_ERROR_PASS(stateError, getFullName());
    if (const long error = updatePushedState(pushed ? 1 : 0))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateShadow(pushed ? 1 : 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMousePress(CAttributeMap&)
{
    // Set before the command, because a popup opened by it clears the flag in onPopupToggle;
    // setting it afterwards would bring the pushed look back under the open popup.
    isMousePushed = true;
    if (const long error = runPlain("mouse-press"))
        return LUMO_ERROR_PASS(error, getFullName());
    // The command may have opened a popup, which takes the pushed look back.
    if (isMousePushed)
        if (const long error = showPushed(true, "pushed"))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseRelease(CAttributeMap&)
{
    // Cleared before the command, so that a change of the active state made by it computes the
    // shadow as not pushed. The look itself is taken back after the command.
    isMousePushed = false;
    if (const long error = runPlain("mouse-release"))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = showPushed(false, "pushed"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Differs from a release in the command it runs, so a description can undo what the press began
// without acting on the click.
long CButton::onMouseCancel()
{
    isMousePushed = false;
    if (const long error = runPlain("mouse-cancel"))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = showPushed(false, "pushed"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMousePressR(CAttributeMap&)
{
    // Returns before touching isMousePushed, which the left and right buttons share, so an ignored
    // right press cannot disturb a left press in progress.
    if (!isRightClickAllowed)
        return 0;
    isMousePushed = true;
    if (const long error = runPlain("mouse-press-r"))
        return LUMO_ERROR_PASS(error, getFullName());
    if (isMousePushed)
        if (const long error = showPushed(true, "pushed"))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseReleaseR(CAttributeMap&)
{
    // Must mirror the test in onMousePressR, or an ignored right press would still end in a
    // release command.
    if (!isRightClickAllowed)
        return 0;
    isMousePushed = false;
    if (const long error = runPlain("mouse-release-r"))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = showPushed(false, "pushed"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseCancelR()
{
    if (!isRightClickAllowed)
        return 0;
    isMousePushed = false;
    if (const long error = runPlain("mouse-cancel-r"))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = showPushed(false, "pushed"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseEnterTop()
{
    if (getIsDisabled())
        return 0;
    // The pointer may come back with the button still held; the pushed look then returns together
    // with the hover. Here the look changes before the command runs, unlike on a press.
    if (isMousePushed) {
        if (const long error = showPushed(true, "hover pushed"))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (const long error = setState(CString("hover"), false)) {
        return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long error = runPlain("mouse-enter"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseExitTop()
{
    if (getIsDisabled())
        return 0;
    // isMousePushed stays set, since leaving does not end the press: the look goes, and
    // onMouseEnterTop can restore it.
    if (isMousePushed) {
        if (const long error = showPushed(false, "hover pushed"))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (const long error = unsetState(CString("hover"), false)) {
        return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long error = runPlain("mouse-exit"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseWheel(CAttributeMap& params)
{
    if (isMouseWheelDisabled)
        return 0;
    CGlobalSettings* settings = globalSettings.get();
    if (settings == nullptr || !settings->isMouseWheelOnLists)
        return 0;
    CAttributeMap xbutton;
    // The wheel is recast as an extra button: a delta above 0 becomes 1 and steps forward, any
    // other becomes 2 and steps back. The "mouse-xbutton-release" command therefore runs for the
    // wheel too, and "is-x-button-allowed" also governs wheel stepping.
    xbutton[CString("xbutton")] = paramDouble(params, "delta") > 0.0 ? 1 : 2;
    if (const long error = onMouseXButtonRelease(xbutton))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onMouseXButtonRelease(CAttributeMap& params)
{
    // The wheel switch blocks real extra buttons as well, including their command.
    if (isMouseWheelDisabled)
        return 0;
    if (const long error = runCommand(CString("mouse-xbutton-release"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    // Tested after the command: without permission the command still runs and just the list step
    // is left out.
    if (!isXButtonAllowed)
        return 0;
    const int button = paramInt(params, "xbutton");
    if (button != 1 && button != 2)
        return 0;
    if (const long error = selectNextItem(button == 1 ? 1 : -1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Lists ----

int CButton::itemListCount()
{
    CDynListObject* list = itemList.get();
    // -1 keeps a missing list apart from an empty one: onPopupToggleCheckPress sends
    // "popup-toggle" for the first but not for the second.
    return list != nullptr ? list->getListItemCount(0) : -1;
}

int CButton::nextToggleIndex(int selected, int count)
{
    if (count <= 0)
        return -1;
    // A selection left over from a longer list may lie anywhere, below 0 included.
    return ((selected + 1) % count + count) % count;
}

long CButton::selectNextItem(int step, bool combineChanges)
{
    CDynListObject* list = itemList.get();
    if (list == nullptr)
        return 0;
    CDynList::Strings items;
    list->getListItems(0, items, false);
    const int count = items.getCount();
    const int start = getIntAttribute(CString("selected-item"));
    int index = start;
    bool found = false;
    // At most count tries, so a list without a usable item ends the search. With 4 items, start 3
    // and step 1, index 4 wraps to 0; if item 0 is disabled, the next try takes 1.
    for (int tried = 0; tried < count; ++tried) {
        index += step;
        if (index < 0)
            index = count - 1;
        else if (index >= count)
            index = 0;
        // An item can be barred in two ways, by its record's flag or by its text, and either one
        // skips it.
        if (!list->getListItemRecord(0, index).isDisabled && CTextWrapper::getItemEnabled(items[index])) {
            found = true;
            break;
        }
    }
    // A full circle can end on the starting item itself; sending that would report a change that
    // is none.
    if (!found || index == start)
        return 0;
    // "selected-item" is not written here. The choice goes out as the same event that
    // onPopupToggleCheckRelease sends, with the added wish to combine changes.
    CAttributeMap result;
    result[CString("index")] = index;
    result[CString("combine-changes")] = combineChanges ? 1 : 0;
    if (const long error = runEvent(CString("popup-result"), result))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onPopupToggleCheckPress(CAttributeMap& params)
{
    const int count = itemListCount();
    // Splits the work with onPopupToggleCheckRelease by the same limit, so press and release do
    // not both act: 1 or 2 items wait for the release, 3 or more open the popup now, and an empty
    // list does nothing on either.
    if (count >= 0 && count <= ToggleListMax)
        return 0;
    if (const long error = runEvent(CString("popup-toggle"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onPopupToggleCheckRelease()
{
    CDynListObject* list = itemList.get();
    if (list == nullptr)
        return 0;
    const int count = list->getListItemCount(0);
    // An empty list has nothing to step to; a longer one opens its popup instead.
    if (count < 1 || count > ToggleListMax)
        return 0;
    // Two items alternate, 0 to 1 and 1 to 0. A single item yields index 0 again, and the result
    // is still sent.
    const int index = nextToggleIndex(getIntAttribute(CString("selected-item")), count);
    // Unlike selectNextItem, this does not look further: if the next item's text is not enabled,
    // the toggle ends without an event.
    if (!CTextWrapper::getItemEnabled(list->getListItem(0, index, false)))
        return 0;
    CAttributeMap result;
    result[CString("index")] = index;
    if (const long error = runEvent(CString("popup-result"), result))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onPopupToggle(CAttributeMap& params)
{
    if (const long error = CFrame::onPopupToggle(params))
        return LUMO_ERROR_PASS(error, getFullName());
    // The base call toggles, so the popup may just as well have closed; that direction is handled
    // by onPopupClosed.
    if (!getIsPopupOpen())
        return 0;
    // Set with its handler, so it runs through attrIsActive into setActiveState and also reaches
    // the activity handle.
    if (const long error = setAttribute(CString("is-active"), 1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    // Tells an onMousePress still waiting for its command not to apply the pushed look.
    isMousePushed = false;
    if (const long error = showPushed(false, "pushed"))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onPopupClosed()
{
    if (const long error = CFrame::onPopupClosed())
        return LUMO_ERROR_PASS(error, getFullName());
    // Takes back what onPopupToggle set, again through the handler, so the handle gets 0.0 if the
    // state was on.
    if (const long error = setAttribute(CString("is-active"), 0, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onItemListUpdated()
{
    if (const long error = updateDisabledState())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::onSharedAttrToggle()
{
    CSharedAttribute* shared = sharedAttribute.get();
    if (shared == nullptr)
        return 0;
    // Two lookups: the string "attribute" names the attribute that holds the on/off value. An
    // unset or odd value follows getBoolAttribute's reading, and the opposite is written as text.
    const bool current = shared->getBoolAttribute(shared->getStringAttribute(CString("attribute")));
    // Refused: the box keeps showing what is stored, and the user hears why.
    showWriteError(*this, shared->setValue(CString(current ? "false" : "true")));
    // A failed write has been given to showWriteError and is not returned as a failure of the
    // event.
    return 0;
}

// ---- Attributes ----

long CButton::attrImageSetIndex(CAttribute& attr)
{
    // The index is kept outside picture mode too, but a redraw is needed just where draw uses it.
    imageIndex = attr.getInt(0);
    if (isPicture)
        redrawAll();
    return 0;
}

long CButton::attrIsItemListEmpty(CAttribute&)
{
    // The emptiness is read in isDisabledByOwnRules. Passing the stored "is-disabled" keeps a
    // button disabled by that attribute from being enabled when its list fills up.
    if (const long error = handleIsDisabled(getBoolAttribute(CString("is-disabled"))))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::attrIsActive(CAttribute& attr)
{
    // A value set through the attribute is written to the handle; handleUIParam avoids this by
    // storing the attribute without its handler.
    if (const long error = setActiveState(attr.getBool(false), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::attrIsTempPushed(CAttribute& attr)
{
    const bool pushed = attr.getBool(false);
    // A repeated value changes nothing. This look is separate from the mouse: neither
    // isMousePushed nor the hook nor the shadow is touched.
    if (pushed == isTempPushed)
        return 0;
    isTempPushed = pushed;
    const long error = pushed ? setState(CString("temp-pushed"), false) : unsetState(CString("temp-pushed"), false);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::attrSelectedItem(CAttribute&)
{
    if (const long error = updateDisabledState())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::attrTitle(CAttribute&)
{
    if (const long error = updateDisabledState())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::attrUIStyleShadowHidden(CAttribute&)
{
    if (const long error = updateShadow(isMousePushed ? 1 : 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::attrIsDisabled(CAttribute& attr)
{
    if (const long error = handleIsDisabled(attr.getBool(false)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- States ----

bool CButton::isDisabledByOwnRules(bool recheck)
{
    if (CUIParam* param = getUIParam(activitySlot)) {
        // Without a handle there is no objection from this side. setIsDisabled asks for the
        // verdict as it stands, because the parameter layer's own check arrives there and should
        // not start another.
        const bool usable = recheck ? param->checkActiveState() : param->isActive();
        if (!usable)
            return true;
    }
    return getBoolAttribute(CString("is-item-list-empty"));
}

long CButton::handleIsDisabled(bool isDisabled)
{
    const bool disabled = isDisabled || isDisabledByOwnRules(true);
    // Calls the base directly: the button's own rules are already in the value, and the override
    // would evaluate them a second time.
    if (const long error = CFrame::setIsDisabled(disabled))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::setIsDisabled(bool disabled)
{
    if (const long error = CFrame::setIsDisabled(disabled || isDisabledByOwnRules(false)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::updateDisabledState()
{
    // Stays false without a list, so a plain button is not disabled for having no items.
    bool empty = false;
    if (CDynListObject* list = itemList.get()) {
        const int count = list->getListItemCount(0);
        empty = count == 0 || (count == 1 && list->getListItem(0, 0, false) == NoValueTitle);
    }
    const CString& title = getStringAttribute(CString("title"));
    // A title of "---" or "?" marks the value as undefined but does not disable the button; that
    // takes an empty list.
    const bool undefined = title == NoValueTitle || title == UnknownValueTitle;
    if (const long error = setAttribute(CString("is-value-undefined"), static_cast<int>(empty || undefined), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The handler of this attribute is what carries an empty list into the disabled state, through
    // attrIsItemListEmpty and handleIsDisabled.
    if (const long error = setAttribute(CString("is-item-list-empty"), static_cast<int>(empty), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::updateShadow(int pushed)
{
    // pushed is passed in rather than read from isMousePushed, because onMouseExitTop removes the
    // look while the button is still held. Being on hides the shadow too, except for a checkbox,
    // which keeps it.
    const bool hidden = getBoolAttribute(CString("ui-style-shadow-hidden")) || pushed != 0 || (isActive && !isCheckbox);
    if (const long error = setAttribute(CString("is-shadow-hidden"), static_cast<int>(hidden), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Does nothing by itself; showPushed calls it for derived controls to override.
long CButton::updatePushedState(int)
{
    return 0;
}

long CButton::setActiveState(bool active, bool writeParam)
{
    if (active == isActive)
        return 0;
    // Stored before the handle is written, so an update that comes back with the same value finds
    // no difference in handleUIParam and stops there.
    isActive = active;
    if (const long error = updateShadow(isMousePushed ? 1 : 0))
        return LUMO_ERROR_PASS(error, getFullName());
    if (writeParam)
        if (CUIParam* param = getUIParam(activitySlot)) {
            if (const long error = param->startChange(false, 0, nullptr))
                return LUMO_ERROR_PASS(error, getFullName());
            const long written = param->setRealValue(0, CSubDouble(active ? 1.0 : 0.0), -1);
            // The bracket closes whatever the write did, or the next click would join this one.
            const long finished = param->finishChange();
            // One error can be returned, and the write's comes first; a failure to finish is then
            // echoed so that it is not lost.
            if (written != 0) {
                if (finished != 0)
                    echoErrorChain(finished);
                return LUMO_ERROR_PASS(written, getFullName());
            }
            if (finished != 0)
                return LUMO_ERROR_PASS(finished, getFullName());
        }
    // An inverse button shows the opposite: turned on, it loses "active"; turned off, it gains it.
    const long error = active != isInverse ? setState(CString("active"), false) : unsetState(CString("active"), false);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButton::handleUIParam(const CUIParamChangeData& change)
{
    if (change.slot != activitySlot || change.param == nullptr)
        return 0;
    // Rounded to the nearest whole number, and anything but 0 is on: 0.4 is off, 0.6 and 2.0 are
    // on.
    const bool active = roundToIntSaturated(change.param->getRealValue(0, -1)[0]) != 0;
    if (active == isActive)
        return 0;
    // Stored without its handler: an update is shown, never written back.
    if (const long error = setAttribute(CString("is-active"), static_cast<int>(active), false))
        return LUMO_ERROR_PASS(error, getFullName());
    // isActive still holds the old value here, so setActiveState updates the shadow and the look;
    // false keeps the value from going back to the handle.
    if (const long error = setActiveState(active, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Picture mode ----

bool CButton::prepareDraw()
{
    if (!isPicture)
        return CFrame::prepareDraw();
    // draw is const and just reads these colours, so they must be prepared for the current
    // imageIndex beforehand.
    prepareDrawImage(imageIndex, true, drawData.colors);
    return true;
}

long CButton::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (const long error = CFrame::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    // The offset is worked out here, after the frame has taken the new area, and kept in
    // imageOffset for draw.
    if (isPicture)
        getAlignedImageCoords(imageIndex, true, picAlignmentH, picAlignmentV, getFullAreaIndex(), imageOffset);
    return 0;
}

void CButton::draw(const CSector& sector) const
{
    if (!isPicture) {
        CFrame::draw(sector);
        return;
    }
    // Relies on the colours from prepareDraw and the offset from handleViewAreaUpdate; nothing is
    // computed here.
    drawImage(sector, imageIndex, true, drawData.colors, imageOffset, getFullAreaIndex(), 1.0, false, false, false);
}

bool CButton::getOpaqueDrawArea(const CSector& sector, CRectangleInt& area) const
{
    // For a picture the test stops before the frame's call, so area is left as it was given.
    return !isPicture && CFrame::getOpaqueDrawArea(sector, area);
}

long CButton::updateCompactSize()
{
    if (!isPicture)
        return 0;
    double width = 0.0, height = 0.0;
    getFirstLayerSize(imageIndex, true, width, height);
    // A missing view area or a scale of 0 or less counts as 1.0, which keeps the divisions below
    // valid. An image 48 wide at scale 1.5 gives a compact width of 32.
    const double scale = getViewArea() != nullptr && getViewArea()->getUIScale() > 0.0 ? getViewArea()->getUIScale()
                                                                                       : 1.0;
    if (const long error = setAttribute(CString("compact-width"), width / scale, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("compact-height"), height / scale, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
