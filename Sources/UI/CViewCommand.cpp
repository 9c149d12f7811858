/*
 * Ties a command object to its parent view: init adds it under its event name and performRelease
 * takes it out before the base class releases the object.
 */
#include "CViewCommand.h"

#include "CViewBaseState.h"

LUMO_SOURCE_FILE("Sources/UI/CViewCommand")

namespace lumo {

CObject* CViewCommand::create()
{
    return new CViewCommand;
}

long CViewCommand::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    auto* owner = dynamic_cast<CViewBaseState*>(getParent());
    if (owner == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CViewCommand_init_InvalidParent Parent object is not a view.");
    view = owner;
    view->addViewCommand(getStringAttribute(CString("on-event")), this);
    return 0;
}

void CViewCommand::performRelease()
{
    // Null when init failed before registering, so there is nothing to remove.
    if (view != nullptr)
        view->removeViewCommand(getStringAttribute(CString("on-event")), this);
    view = nullptr;
    CObject::performRelease();
}

} // namespace lumo
