/*
 * Fills a parameter-to-slot binding from its attributes in one pass, stopping with an error at the
 * first failed check, so the fields after it keep their defaults.
 */
#include "CAudioParamAllocDef.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamAllocDef")

namespace lumo {

CObject* CAudioParamAllocDef::create()
{
    return new CAudioParamAllocDef;
}

long CAudioParamAllocDef::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    paramName = getStringAttribute("param-name");
    if (paramName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamAllocDef_init_InvalidParamName Invalid parameter name specified.");
    index = getIntAttribute("index");
    // Index 0 passes, so an absent attribute is accepted; -1 is refused, with paramName already
    // stored for the message.
    if (index < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamAllocDef_init_InvalidIndex Invalid parameter's '%1' index '%2' specified.",
            paramName, CString::itos(index));
    // Read last and unchecked: no combination of these flags makes init fail.
    useAllGroups = getBoolAttribute("use-all-groups");
    useAllElements = getBoolAttribute("use-all-elements");
    isSmoothUpdate = getBoolAttribute("is-smooth-update");
    return 0;
}

} // namespace lumo
