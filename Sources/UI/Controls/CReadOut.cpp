/*
 * Ties a text view to one element of a parameter handle created as its own child. init makes the
 * handle and, on request, the gesture controller; registerParam remembers the handle, and
 * handleElement picks the element, then refreshes the disabled state and the title. Text travels
 * out through elementText and updateParamState into the title, and back through handleTextChange
 * into the handle. Mouse events go to the controller first, where there is one, and then on to the
 * text view.
 */
#include "CReadOut.h"

#include "CUIParam.h"
#include "CUIParamController.h"
#include "EventParams.h"
#include "ViewHandlers.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CReadOut")

namespace lumo {

CObject* CReadOut::create()
{
    return new CReadOut;
}

void CReadOut::registerHandlers(CObjectHandlers& handlers)
{
    CTextView::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    handlers.regAttribute(CString("element"), &Forward::attr<CReadOut, &CReadOut::attrElement>);
}

long CReadOut::init()
{
    if (long error = CTextView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Starting at -1 makes the first handleElement call with element 0 count as a change, so the
    // title gets filled.
    element = -1;
    const CString bridge = getStringAttribute(CString("bridge"));
    const CString sharedAttribute = getStringAttribute(CString("shared-attribute"));
    isSharedAttribute = !sharedAttribute.isEmpty();
    if (bridge.isEmpty() && !isSharedAttribute)
        return 0;

    CAttributeMap paramAttrs;
    paramAttrs[CString("bridge")] = bridge;
    paramAttrs[CString("group-selector")] = getStringAttribute(CString("group-selector"));
    paramAttrs[CString("shared-attribute")] = sharedAttribute;
    const CString sharedName = getStringAttribute(CString("shared-attribute-name"));
    if (!sharedName.isEmpty())
        paramAttrs[CString("shared-attribute-value")] = CString("{*/") + sharedAttribute + " " + sharedName + "}";
    CObject* made = nullptr;
    // A run-time template of the tag, where there is one, supplies what the read-out does not pass;
    // creation attributes are set after the template's, so the read-out's own win.
    if (long error = createChild(made, getStringAttribute(CString("ui-param-tag")), CString("ui-param"), false,
                                 &paramAttrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (!getBoolAttribute(CString("needs-ui-param-controller")))
        return 0;

    CAttributeMap controllerAttrs;
    controllerAttrs[CString("is-vertical")] = getBoolAttribute(CString("is-vertical-controller"));
    // The controller finds the handle by its full name, so the handle has to be created first.
    controllerAttrs[CString("ui-param")] = made->getFullName();
    controllerAttrs[CString("update-fps")] = getDoubleAttribute(CString("update-fps"));
    cptr<CUIParamController*> made2;
    if (long error = createChild(made2, getStringAttribute(CString("ui-param-controller-tag")),
                                 CString("ui-param-controller"), false, &controllerAttrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    controller = made2;
    return 0;
}

long CReadOut::initChilds()
{
    if (long error = CTextView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // Has no effect unless registerParam has supplied the handle by now.
    if (long error = handleElement(getIntAttribute(CString("element"))))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CReadOut::attrElement(CAttribute& attr)
{
    return handleElement(attr.getInt(0));
}

void CReadOut::registerParam(CUIParam* registered)
{
    param = registered;
}

void CReadOut::activateParam(CUIParam* reported)
{
    if (reported != param)
        return;
    if (long error = checkActivity())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CReadOut::deactivateParam(CUIParam* reported)
{
    // checkActivity asks the handle for its present state, so both reports can share one path.
    activateParam(reported);
}

long CReadOut::handleElement(int e)
{
    if (param == nullptr || e == element)
        return 0;
    // Stored before the two calls below because both of them read the member, not the argument.
    element = e;
    if (long error = checkActivity())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateParamState(param, 0, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CReadOut::checkActivity()
{
    // handleElement returns early without a handle, so it does not disable a plain text box,
    // although the element there stays -1.
    const bool disabled = (param != nullptr && !param->isActive()) || element < 0;
    if (long error = setIsDisabled(disabled))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CString CReadOut::elementText(bool trimmed)
{
    CString text;
    if (param != nullptr && element >= 0)
        param->getStringValue(element, text, -1, -1, 0);
    // Trimming comes before the empty test: a text of blanks becomes "default-value" when trimmed
    // is set, and stays blanks otherwise.
    if (trimmed)
        text = trimBlanks(text);
    return text.isEmpty() ? getStringAttribute(CString("default-value")) : text;
}

long CReadOut::updateParamState(CUIParam*, int, int)
{
    valueText = elementText(false);
    if (long error = setAttribute(CString("title"), valueText, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CReadOut::handleTextChange()
{
    editor->update();
    // Just the first paragraph is read; text in later ones is ignored.
    const CString typed = trimBlanks(paragraphText(0));
    if (param != nullptr) {
        const CString old = elementText(true);
        // Clearing the box asks for "default-value". With the default "0" and the element at "5",
        // clearing writes "0"; if the element already reads "0", nothing is written.
        const CString wanted = typed.isEmpty() ? getStringAttribute(CString("default-value")) : typed;
        // Put back before the write, not after it, so that a title set by a change report during
        // the write is not overwritten with the old text.
        if (long error = setAttribute(CString("title"), old, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (!(wanted == old)) {
            // The bracket makes the write one undo step; text the converter cannot read writes
            // nothing, so the bracket closes empty and no step is left.
            if (long error = param->startChange(false, -1, nullptr))
                return LUMO_ERROR_PASS(error, getFullName());
            // The result is held, not returned at once, because finishChange must close the
            // bracket after a failed write too. If both calls fail, the write's error is returned
            // and the other one logged.
            const long written = param->setStringValue(element, wanted, 0);
            const long finished = param->finishChange();
            if (written != 0) {
                if (finished != 0)
                    echoErrorChain(finished);
                return LUMO_ERROR_PASS(written, getFullName());
            }
            if (finished != 0)
                return LUMO_ERROR_PASS(finished, getFullName());
        }
    } else if (!isSharedAttribute) {
        // With a shared attribute but no handle the typed text is not made the title.
        if (long error = setAttribute(CString("title"), typed, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (long error = sendEvent(CString("text-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CReadOut::onMousePress(CAttributeMap& params)
{
    if (controller != nullptr)
        controller->startDrag(CUIParamController::ChangeModeShift, element, 1, nullptr);
    return CTextView::onMousePress(params);
}

long CReadOut::onMouseMove(CAttributeMap& params)
{
    if (controller != nullptr)
        controller->move(paramBool(params, "is-shift"), false, true);
    return CTextView::onMouseMove(params);
}

long CReadOut::onMouseRelease(CAttributeMap& params)
{
    if (controller != nullptr)
        controller->finish();
    return CTextView::onMouseRelease(params);
}

long CReadOut::onMouseWheel(CAttributeMap& params)
{
    // A wheel step needs no press before it: shift is handed the element, while move and finish
    // carry on from startDrag.
    if (controller != nullptr)
        controller->shift(paramDouble(params, "delta"), element, 1, paramBool(params, "is-shift"));
    return CTextView::onMouseWheel(params);
}

} // namespace lumo
