/*
 * Links a state object to its parent view: initialisation checks the parent and the name before
 * registering, and release takes the registration back.
 */
#include "CViewState.h"

#include "CViewBaseState.h"

LUMO_SOURCE_FILE("Sources/UI/CViewState")

namespace lumo {

CObject* CViewState::create()
{
    return new CViewState;
}

long CViewState::initChilds()
{
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    auto* owner = dynamic_cast<CViewBaseState*>(getParent());
    if (owner == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CViewState_initChilds_InvalidParent Parent object is not a view.");
    const CString& name = getStringAttribute(CString("state-name"));
    if (name.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CViewState_initChilds_NoStateName State name is empty.");
    view = owner;
    stateName = name;
    if (long error = owner->addViewState(stateName, this))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CViewState::performRelease()
{
    // The view is null when initialisation stopped at the parent or name check, so nothing is
    // removed then; clearing it afterwards makes a repeated release skip the removal.
    if (view != nullptr)
        view->removeViewState(stateName);
    view = nullptr;
    CObject::performRelease();
}

} // namespace lumo
