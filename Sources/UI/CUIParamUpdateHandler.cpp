/*
 * Routes the reports of parameter handles to their owner, either straight to a virtual operation
 * or through named slots. In slot mode, registration fills the slot whose path matches, and each
 * report leads to checkUIParamActivity, which derives one activity flag from the required slots,
 * updates the disabled state of a view owner and announces a change of the flag. A value change is
 * delivered only after that check has left the owner active. Errors from the owner's operations
 * are passed back to the reporting handle.
 */
#include "CUIParamUpdateHandler.h"

#include "CConsole.h"
#include "CObject.h"
#include "CUIParam.h"
#include "CView.h"
#include "CViewStateInterface.h"
#include "ErrorCodes.h"

#include <cstdarg>
#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CUIParamUpdateHandler")

namespace lumo {

CUIParamUpdateHandler::~CUIParamUpdateHandler() = default;

const CObject* CUIParamUpdateHandler::ownerObject() const
{
    // This class doesn't derive from CObject, so the cast goes across to the other base of the
    // complete object and gives null when there is none.
    return dynamic_cast<const CObject*>(this);
}

CString CUIParamUpdateHandler::ownerName() const
{
    const CObject* owner = ownerObject();
    return owner != nullptr ? owner->getFullName() : CString::EmptyString;
}

// Lines longer than 1023 characters are cut. Callers build the arguments even while diagnostics
// are off.
void CUIParamUpdateHandler::trace(const char* format, ...) const
{
    if (!diagnostics)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    CConsole::logText(ownerName(), line);
}

// Slots are numbered from 0 in order of registration. Handles are matched only when they register,
// so a slot has to be added before its handle reports in.
int CUIParamUpdateHandler::registerUIParam(const CString& name, bool isRequired)
{
    slotMode = true;
    const int slot = nextSlot++;
    CUIParamHandlerStruct& entry = slots.insertNode(slot)->value;
    entry.isRequired = isRequired;
    entry.name = name;
    entry.param = nullptr;
    trace("registerUIParam %i %s", slot, name.convertToASCII().getASCIIPtr());
    return slot;
}

CUIParam* CUIParamUpdateHandler::getUIParam(int slot) const
{
    if (!slotMode || !active)
        return nullptr;
    const auto* node = slots.findNode(slot);
    return node != nullptr ? node->value.param : nullptr;
}

long CUIParamUpdateHandler::performRegisterParam(CUIParam* param)
{
    if (!slotMode) {
        registerParam(param);
        return 0;
    }
    const CObject* owner = ownerObject();
    if (owner == nullptr)
        return LUMO_ERROR(0, ownerName(), "@lumostr_CUIParamUpdateHandler_registerUIParam_NotObject Not an object.");
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        CUIParamHandlerStruct& slot = it.value();
        // Slot names are relative to the owner, so they are expanded to full paths before
        // comparing. The search ends at the first match: of two slots with the same name, only the
        // one with the lower index is filled.
        if (owner->buildObjectName(slot.name) != param->getFullName())
            continue;
        slot.param = param;
        trace("performRegisterUIParam %i %s %p", it.key(), slot.name.convertToASCII().getASCIIPtr(),
            static_cast<void*>(param));
        return checkUIParamActivity();
    }
    trace("performRegisterUIParam NOT HANDLED %s", param->getFullName().convertToASCII().getASCIIPtr());
    return 0;
}

long CUIParamUpdateHandler::performActivateParam(CUIParam* param)
{
    if (!slotMode) {
        activateParam(param);
        return 0;
    }
    // Which handle reported doesn't matter here, since the owner's activity depends on all
    // required slots together.
    return checkUIParamActivity();
}

long CUIParamUpdateHandler::performDeactivateParam(CUIParam* param)
{
    if (!slotMode) {
        deactivateParam(param);
        return 0;
    }
    return checkUIParamActivity();
}

long CUIParamUpdateHandler::performUpdateParamState(CUIParam* param, int elementOffset, int elementCount)
{
    if (!slotMode) {
        if (const long error = updateParamState(param, elementOffset, elementCount))
            return LUMO_ERROR_PASS(error, ownerName());
        return 0;
    }
    // The check runs first because this report may be what makes the owner active;
    // handleUIParamActivity then runs before the first handleUIParam.
    if (const long error = checkUIParamActivity())
        return error;
    trace("handleUIParam active=%i", active ? 1 : 0);
    if (!active)
        return 0;
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        if (it.value().param != param)
            continue;
        CUIParamChangeData change;
        change.elementOffset = elementOffset;
        change.elementCount = elementCount;
        change.param = param;
        change.slot = it.key();
        if (const long error = handleUIParam(change))
            return LUMO_ERROR_PASS(error, ownerName());
        return 0;
    }
    return 0;
}

bool CUIParamUpdateHandler::isOwnDisabled(const CViewStateInterface* view) const
{
    // A view's disabled state also holds what the last check decided: started from it, a view
    // disabled once would stay disabled when its parameters arrive.
    if (const auto* placed = dynamic_cast<const CView*>(this))
        return placed->getBoolAttribute("is-disabled");
    return view->getIsDisabled();
}

long CUIParamUpdateHandler::checkUIParamActivity()
{
    // Kept apart from the stored flag until the end: a handle re-checked here may report its own
    // change, which runs this check nested, and that inner check must see the last result, not a
    // half-made one (nor report a change twice).
    bool now = true;
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        const CUIParamHandlerStruct& slot = it.value();
        if (!slot.isRequired)
            continue;
        if (slot.param == nullptr && ignoreAbsent)
            continue;
        // checkActiveState recomputes the handle's activity instead of reading its stored flag.
        // Slots after the first failing one are not re-checked in this pass. With no required
        // slots the loop finds nothing to fail and the owner counts as active.
        if (slot.param == nullptr || !slot.param->checkActiveState()) {
            now = false;
            trace("param %s is absent or inactive", slot.name.convertToASCII().getASCIIPtr());
            break;
        }
    }

    if (disableWhenAbsent || disableWhenInactive) {
        auto* view = dynamic_cast<CViewStateInterface*>(this);
        // Starts from the view's own setting, so a view disabled by its description stays disabled
        // whatever its slots hold, and the loop below is skipped.
        bool disabled = view != nullptr && isOwnDisabled(view);
        for (auto it = slots.begin(); it != slots.end() && !disabled; ++it) {
            const CUIParamHandlerStruct& slot = it.value();
            if (!slot.isRequired)
                continue;
            if (slot.param == nullptr) {
                // With ignoreAbsent set, an empty slot neither disables the view nor, in the loop
                // above, makes the owner inactive.
                disabled = disableWhenAbsent && !ignoreAbsent;
            } else if (disableWhenInactive && !slot.param->isActive()) {
                disabled = true;
                trace("param %s is inactive", slot.param->getFullName().convertToASCII().getASCIIPtr());
            }
        }
        trace("checkUIParamActivity active=%i disable=%i", now ? 1 : 0, disabled ? 1 : 0);
        // The view is updated at every check, even when the activity stays the same. An error
        // returns before active is stored, so the next check still sees the change.
        if (view != nullptr)
            if (const long error = view->setIsDisabled(disabled))
                return LUMO_ERROR_PASS(error, ownerName());
    }

    if (now == active)
        return 0;
    // Stored before the owner is told, so that getUIParam already hands out the handles inside
    // handleUIParamActivity(true) and returns null inside handleUIParamActivity(false).
    active = now;
    if (const long error = handleUIParamActivity(active))
        return LUMO_ERROR_PASS(error, ownerName());
    return 0;
}

} // namespace lumo
