/*
 * Resolves which parameter is tied to which key of which application-data store. Initialisation
 * stops at the first attribute it can't accept, so the store pointer is set only after both names
 * have been taken and stays null after a failure.
 */
#include "CAudioParamSharedStorage.h"

#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamSharedStorage")

namespace lumo {

CObject* CAudioParamSharedStorage::create()
{
    return new CAudioParamSharedStorage;
}

long CAudioParamSharedStorage::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    paramName = getStringAttribute("param");
    if (paramName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamSharedStorage_init_InvalidParamName Invalid parameter name specified.");
    dataName = getStringAttribute("data-name");
    if (dataName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamSharedStorage_init_InvalidDataName Invalid shared data name specified.");
    const CString& type = getStringAttribute("storage-type");
    // There is no default store: an empty type matches none of the three and fails. The pointer
    // refers to an existing object that this class neither creates nor frees.
    if (type == "local")
        appData = &AppDataLocal;
    else if (type == "group")
        appData = &AppDataGroup;
    else if (type == "global")
        appData = &AppDataGlobal;
    else
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamSharedStorage_init_InvalidStorageType Invalid storage type \"%1\" specified.", type);
    return 0;
}

} // namespace lumo
