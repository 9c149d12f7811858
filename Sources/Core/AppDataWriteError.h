#pragma once
// What the user reads when an application-data store refused a write the user caused: that the
// change was not kept, and what would let the next one be kept (what stands in the place of the
// key's file moved away, its file made readable, room made on a full disk, the store's own folder
// made writable), from the cause the store found.
#include "CAppData.h"
#include "CString.h"

namespace lumo {

CString appDataWriteErrorText(CAppData& store);
// The same for a write refused earlier, refused being what stood in its key's place then (empty:
// not refused for that).
CString appDataWriteErrorText(CAppData& store, const CAppData::CRefusedTarget& refused);
// The advice for a write refused for what stands at the key's file or in its folder (see
// CAppData::CRefusedTarget); shownFile is the refused file's path as the message shows it.
CString appDataRefusedTargetText(const CAppData::CRefusedTarget& refused, const CString& shownFile);

} // namespace lumo
