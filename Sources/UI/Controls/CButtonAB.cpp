/*
 * Keeps one flag for the current side and routes each change of it through setABState(), whether
 * it comes from a mouse release or from the side handle. Only the mouse release asks for
 * notification, which writes the handle and runs the plug-in control's event; a handle change just
 * stores the side and shows it. applyLook() derives the whole appearance from the flag, so it can
 * be repeated whenever another part turns up, such as the labels or the copy button. init() has to
 * come before initChilds(), because the look also reaches for what init() bound.
 */
#include "CButtonAB.h"

#include "CPluginControl.h"
#include "CUIParam.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CButtonAB")

namespace lumo {

CObject* CButtonAB::create()
{
    return new CButtonAB;
}

void CButtonAB::registerHandlers(CObjectHandlers& handlers)
{
    CButton::registerHandlers(handlers);
    handlers.regEvent(CString("copy-button-ready"), &_onCopyButtonReady);
}

// The cast relies on registerHandlers() tying this entry to CButtonAB objects; the event name is
// the one init() hands to listen().
long CButtonAB::_onCopyButtonReady(CObject* object)
{
    if (const long error = static_cast<CButtonAB*>(object)->onCopyButtonReady())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CButtonAB::CButtonAB() = default;

CButtonAB::~CButtonAB()
{
    copyButton.reset();
}

long CButtonAB::init()
{
    if (const long error = CButton::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The side handle may be missing (the button then only asks the engine), but a handle that
    // is there and unusable still disables the button.
    ignoreAbsent = true;
    // abSlot serves both directions: handleUIParam() compares incoming changes with it, and
    // setABState() looks up the handle to write by it.
    abSlot = registerUIParam(CString(ABStateParam), true);
    copyButton.bindByAttr(this, CString("copy-button-path"), CString(), nullptr);
    // The copy button usually comes later in the tree: its look is applied once it is ready.
    if (copyButton.get() == nullptr && !copyButton.getObjectName().isEmpty())
        copyButton.listen(CString("view-ready"), CString("copy-button-ready"));
    cptr<CPluginControl*> control;
    if (const long error = findObjectChecked(control, CString(PluginControlPath)))
        return LUMO_ERROR_PASS(error, getFullName());
    pluginControl = control;
    return 0;
}

long CButtonAB::initChilds()
{
    if (const long error = CButton::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CView*> labels, a, b;
    if (const long error = findObjectChecked(labels, CString(".labels")))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = findObjectChecked(a, CString(".labels.a")))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = findObjectChecked(b, CString(".labels.b")))
        return LUMO_ERROR_PASS(error, getFullName());
    labelsView = labels;
    labelA = a;
    labelB = b;
    // Passing the side already stored changes nothing and notifies nobody; it just runs
    // applyLook() now that the label pointers are set. A side received before this point reaches
    // the labels here.
    if (const long error = setABState(isACurrent, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButtonAB::onMouseRelease(CAttributeMap& params)
{
    if (const long error = setABState(!isACurrent, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = CButton::onMouseRelease(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButtonAB::handleUIParam(const CUIParamChangeData& change)
{
    if (const long error = CButton::handleUIParam(change))
        return LUMO_ERROR_PASS(error, getFullName());
    if (change.slot != abSlot || change.param == nullptr)
        return 0;
    // A value that rounds to 0 means A and everything else means B: 0.2 gives A, 1.0 gives B.
    const bool isA = roundToIntSaturated(change.param->getRealValue(0, -1)[0]) == 0;
    if (const long error = setABState(isA, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButtonAB::updatePushedState(int pushed)
{
    // The labels view is unknown until initChilds() has found it, so an earlier press or release
    // has nothing to mark and is no error.
    if (labelsView == nullptr)
        return 0;
    if (const long error = labelsView->setAttribute(CString("inner-border"), CString(pushed != 0 ? "LT1" : "BR1"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButtonAB::onCopyButtonReady()
{
    if (const long error = setABState(isACurrent, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButtonAB::setABState(bool isA, bool notify)
{
    if (isA != isACurrent) {
        // Stored before the handle is written: if that write leads back into handleUIParam(), the
        // side already matches and no second change starts.
        isACurrent = isA;
        if (notify) {
            // The handle is written before the event runs, so code answering "on-ab" can already
            // read the new side from it.
            if (CUIParam* param = getUIParam(abSlot))
                if (const long error = param->setRealValue(0, CSubDouble(isA ? 0.0 : 1.0), -1))
                    return LUMO_ERROR_PASS(error, getFullName());
            if (pluginControl != nullptr)
                if (const long error = pluginControl->runEvent(CString("on-ab")))
                    return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    if (const long error = applyLook())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CButtonAB::applyLook()
{
    const CString state("b-state");
    if (const long error = isACurrent ? unsetState(state, false) : setState(state, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (CButton* copy = copyButton.get())
        if (const long error = isACurrent ? copy->unsetState(state, false) : copy->setState(state, false))
            return LUMO_ERROR_PASS(error, getFullName());
    // The labels are still null when a handle change or the copy button's report arrives before
    // initChilds(), which applies the look again.
    if (labelA == nullptr || labelB == nullptr)
        return 0;
    // In this order: the colours first, so that a title never shows in the other side's colour.
    const struct {
        CView* label;
        const char* name;
        const char* ifA;
        const char* ifB;
    } steps[] = {{labelA, "color", CurrentColor, OtherColor},
                 {labelB, "color", OtherColor, CurrentColor},
                 {labelA, "title", "[B]A[/B]", "A"},
                 {labelB, "title", "B", "[B]B[/B]"}};
    // With B current the steps give label A "ButtonAB" and label B "Selection", then the titles
    // "A" and "[B]B[/B]". A failing step ends the loop and leaves the earlier ones applied.
    for (const auto& step : steps)
        if (const long error = step.label->setAttribute(CString(step.name), CString(isACurrent ? step.ifA : step.ifB), true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
