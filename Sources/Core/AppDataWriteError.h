#pragma once
// What the user reads when an application-data store refused a write the user caused: that the
// change was not kept, and what would let the next one be kept (the store's own folder made
// writable).
#include "CString.h"

namespace lumo {

class CAppData;

CString appDataWriteErrorText(const CAppData& store);

} // namespace lumo
