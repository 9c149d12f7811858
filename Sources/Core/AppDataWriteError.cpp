#include "AppDataWriteError.h"

#include "CAppData.h"

namespace lumo {

CString appDataWriteErrorText(const CAppData& store)
{
    const CString& folder = store.getUserFolder();
    const CString head("File write error. The change was not stored. ");
    if (folder.isEmpty())
        return head + "No change can be kept without a preferences folder.";
    return head + "No change can be kept until this folder can be written:\n" + folder;
}

} // namespace lumo
