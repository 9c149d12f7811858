/*
 * Copies one object's slot attributes into the colour table of its parent view, once, during init.
 */
#include "CViewColorSlot.h"

#include "CViewColors.h"
#include "CViewStateInterface.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CViewColorSlot")

namespace lumo {

CObject* CViewColorSlot::create()
{
    return new CViewColorSlot;
}

void CViewColorSlot::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

CViewColorSlot::~CViewColorSlot() = default;

long CViewColorSlot::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    view = dynamic_cast<CViewStateInterface*>(getParent());
    if (view == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CViewColorSlot_init_InvalidParent Parent object is not a view.");
    // Writing the slot marks the table dirty if it changed, so the ramp is resolved at the table's
    // next update; a view without a table is skipped.
    if (CViewColors* colors = view->getViewColors())
        colors->setSlotColor(getIntAttribute(CString("slot-index")), getStringAttribute(CString("color")));
    return 0;
}

} // namespace lumo
