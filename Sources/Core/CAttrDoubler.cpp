/*
 * Forwards each new "value" of this object to one attribute of several target objects. init
 * resolves the targets and the attribute name; after that, setting "value" reaches attrValue
 * through the registered static handler, which writes the text to the targets in turn. The copying
 * flag ties the steps together by cutting off a value that loops back.
 */
#include "CAttrDoubler.h"

#include "CStructArray.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CAttrDoubler")

namespace lumo {

CObject* CAttrDoubler::create()
{
    return new CAttrDoubler;
}

void CAttrDoubler::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute("value", &_attrValue);
}

// The cast relies on this handler being registered for doublers. Calling the virtual attrValue
// lets a subclass replace the copying.
long CAttrDoubler::_attrValue(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CAttrDoubler*>(object)->attrValue(attr))
        return LUMO_ERROR_PASS(error, lumo::getFullName());
    return 0;
}

CAttrDoubler::~CAttrDoubler() = default;

long CAttrDoubler::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());

    // Taken before the targets, so that the targets found before a missing one still receive
    // the values.
    attrName = getStringAttribute(CString("attr"));
    CStructArray<CString, 32> names;
    getStringAttribute(CString("target")).split(names, ' ', true, true);
    if (names.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAttrDoubler_init_NoTargets No target objects specified.");
    for (int i = 0; i < names.getCount(); ++i) {
        CObject* target = findObjectInternal(names[i]);
        if (target == nullptr)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CAttrDoubler_init_TargetNotFound Target object '%1' not found.", names[i]);
        targets.add(cptr<CObject*>(target));
    }
    return 0;
}

long CAttrDoubler::attrValue(CAttribute&)
{
    if (copying)
        return 0;
    copying = true;
    // A copy: a target's handler may change this doubler's attributes.
    const CString value(getStringAttribute(CString("value")));
    // The error is kept instead of returned from the loop, so that copying is cleared on failure
    // too; left set, it would make the doubler ignore later values.
    long error = 0;
    for (int i = 0; i < targets.getCount() && error == 0; ++i)
        error = targets[i]->setAttribute(attrName, value, true);
    copying = false;
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
