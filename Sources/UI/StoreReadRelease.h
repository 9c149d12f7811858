#pragma once
// What every reader of a preset list in application data does once it holds what it shows (the
// preset manager's records, a drop-down's or menu's names): the block it read them from is let
// go by the store and given back to the system; a reading from the file gets its room at once.
// Two windows on two stores then hold their records alone, not each list twice. The reader stays
// current for the store (CAppData::isCurrentBlock) until another reading or a write; the next
// reading of the key, a pick's, inflates into the block's length at once.
#include "CAppData.h"
#include "CAudioPresetBank.h"
#include "CPresetManagerPick.h"

namespace lumo::storeread {

// Before a reading of key's list: a reading from its file walks the block first and inflates it
// into its length at once (CAppData::walkAtNextReading), so that the block never grows by copies
// beside what other windows hold.
void prepare(CAppData& store, const CString& key);

// Ends block (the caller's hold of what it read from key) and has the store forget it, unless
// another reader still holds it, then gives freed memory back.
void release(CAppData& store, const CString& key, CAppData::CSharedBlock& block);

// How a list read for showing holds its presets: the items keep accepts (none, when it refuses
// every key), and the names whole or, for a menu, cut as its rows show them
// (CAudioPresetBank::importShownList).
struct CShown {
    const CAudioPreset::ItemFilter& keep;
    bool isNameCut;
};

// Reads block, key's reading of a list that holds bytes, into banks for showing, its records
// where they give their pages back once let go: replaced only after a complete read (spare as
// importList's), whose prints it then takes (to tell the presets apart by what is stored), and
// the block is released whether it read or not. The import's error.
long readForShowing(CAppData& store, const CString& key, CAppData::CSharedBlock& block,
                    CAudioPresetBank::CBankList& banks, CAudioPresetBank::CBankList& spare, const CShown& how,
                    CPresetManagerPick::CListPrints& prints);

} // namespace lumo::storeread
