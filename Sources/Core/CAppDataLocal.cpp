/*
 * Joins "VENDOR/GROUP/PRODUCT/" as the store's folder, adds "PRODUCT/", and names no alternative
 * folder.
 */
#include "CAppDataLocal.h"

namespace lumo {

CAppDataLocal::CAppDataLocal(const char* vendor, const char* group, const char* product)
    : CAppData(CString(vendor) + "/" + group + "/" + product + "/", CString(product) + "/",
               CString("AppDataLocal_"), CString())
{
}

} // namespace lumo
