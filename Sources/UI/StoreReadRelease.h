#pragma once
// What every reader of a preset list in application data does once it holds what it shows (the
// preset manager's records, a drop-down's or menu's names): the block it read them from is let
// go by the store and given back to the system; a reading from the file gets its room at once. Two windows on two stores then hold their records
// alone, not each list twice. The reader stays current for the store (CAppData::isCurrentBlock)
// until another reading or a write; the next reading of the key, a pick's, inflates into the
// block's length at once.
#include "CAppData.h"

namespace lumo::storeread {

// Before a reading of key's list: a reading from its file walks the block first and inflates it
// into its length at once (CAppData::walkAtNextReading), so that the block never grows by copies
// beside what other windows hold.
void prepare(CAppData& store, const CString& key);

// Ends block (the caller's hold of what it read from key) and has the store forget it, unless
// another reader still holds it, then gives freed memory back.
void release(CAppData& store, const CString& key, CAppData::CSharedBlock& block);

} // namespace lumo::storeread
