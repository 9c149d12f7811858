/*
 * Words the message for a refused write from the most specific cause at hand: the refused file,
 * then the lack of a preferences folder, then the folder itself. The form without a refusal uses
 * the store's latest one.
 */
#include "AppDataWriteError.h"

namespace lumo {

CString appDataRefusedTargetText(const CAppData::CRefusedTarget& refused, const CString& shownFile)
{
    // Without a kind, the cause is already worded and only the path is added.
    if (refused.kind.isEmpty())
        return refused.cause + ":\n" + shownFile;
    return "Its file is " + refused.kind + ", not a plain file:\n" + shownFile;
}

CString appDataWriteErrorText(CAppData& store)
{
    return appDataWriteErrorText(store, store.getRefusedTarget());
}

CString appDataWriteErrorText(CAppData& store, const CAppData::CRefusedTarget& refused)
{
    // An unreadable file refuses the write before any is tried: no write failed.
    const CString head(refused.isUnread ? "The change was not stored. " : "File write error. The change was not stored. ");
    if (!refused.file.isEmpty())
        return head + appDataRefusedTargetText(refused, refused.file);
    const CString& folder = store.getUserFolder();
    if (folder.isEmpty())
        return head + "No change can be kept without a preferences folder.";
    return head + "No change can be kept until this folder can be written:\n" + folder;
}

} // namespace lumo
