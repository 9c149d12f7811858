#include "CAppDataGlobal.h"

namespace lumo {

// The alternative folder names the plug-in group literally, whatever group the store is for.
CAppDataGlobal::CAppDataGlobal(const char* vendor, const char* /*group*/)
    : CAppData(CString(vendor) + "/", CString(), CString("AppDataGlobal_"), CString(vendor) + "/Audio Plug-Ins/")
{
}

} // namespace lumo
