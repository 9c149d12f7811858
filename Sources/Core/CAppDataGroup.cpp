/*
 * Joins "VENDOR/GROUP/" as the store's folder and names no alternative folder.
 */
#include "CAppDataGroup.h"

namespace lumo {

CAppDataGroup::CAppDataGroup(const char* vendor, const char* group)
    : CAppData(CString(vendor) + "/" + group + "/", CString(), CString("AppDataGroup_"), CString())
{
}

} // namespace lumo
