#pragma once
// A shared bank and one of its presets as the user picked them in the preset manager's lists,
// found again after the shared banks were read anew. Another editor, in this process or another,
// may have deleted, inserted or changed banks and presets in the meantime, which moves rows: a
// bank is known by its name and content, a preset by its bank, its name and its stored bytes, and
// row numbers only say where to look before the reading.
//
// What a reading makes of each:
//   Same       found alike (name and content); with several alike, the one at the same place
//              among them while there are as many as before, else the one alike at the row
//              shown
//   Changed    none alike but exactly one of that name: the same one, changed
//   Gone       none of that name: deleted or renamed
//   Ambiguous  several of that name and no single one alike, or several alike and none of the
//              rules above says which: the one picked cannot be told
// A pick used for its content alone (takeAnyAlike) takes any alike: the one at the place or row
// as above, else the nearest. A preset shares the fate of a bank that is gone or past telling.
//
// A bank this editor has just added, not yet named (markAsNewBank), is one of several alike when
// another editor added one at the same time: it is followed by the changes that lead from the list
// marked to the list read (newbanktrace::follow), and past telling when they do not say where it is.
// Filled by another editor it is found Changed: still there, and still its own editor's to name.
//
// A list held by its names alone (a menu) is told apart by the prints of its stored bytes
// (CListPrints), taken when it is read, in place of the prints of its records.
#include "CAudioPresetBank.h"
#include "NewBankTrace.h"

#include <cstdint>
#include <vector>

namespace lumo {

class CPresetManagerPick {
public:
    enum class EFound { Nothing, Same, Changed, Gone, Ambiguous };

    // The prints of a stored list's banks and presets, taken of their bytes as stored.
    struct CListPrints {
        std::vector<std::uint64_t> banks;
        std::vector<std::vector<std::uint64_t>> presets;

        // Takes the prints of the list form in data (a bank count, then the banks); false, with
        // no prints, when the form is not whole. A few milliseconds for the largest list.
        bool take(const unsigned char* data, int size);
        void clear();
    };

    CPresetManagerPick() = default;
    // Shared bank `bank` and its preset `preset` (an index out of range picks nothing). A fixed
    // bank is the one at its index whatever it holds (a window without a bank list shows bank 0).
    CPresetManagerPick(int bank, int preset, bool isBankFixed = false)
        : bankIndex(bank), presetIndex(preset), isBankFixed(isBankFixed),
          bankFound(bank >= 0 ? EFound::Same : EFound::Nothing),
          presetFound(bank >= 0 && preset >= 0 ? EFound::Same : EFound::Nothing)
    {
    }

    // The bank picked is the one this editor has just added and not yet named (see above); set
    // before mark(). Its list is marked and found by its records, whatever prints are given.
    void markAsNewBank() { isNewBank = true; }
    // The pick is used for its content alone (activated, written to a file, made the default):
    // entries alike in every byte all hold it, so any of them will do. Set before find(); a pick
    // that acts on its row (rename, delete, update, insert) does not set it.
    void takeAnyAlike() { isAnyAlike = true; }
    bool isAnyAlikeTaken() const { return isAnyAlike; }

    // Takes what the indices name in banks, the list as the user saw it, before a reading. It
    // costs a fingerprint of the bank and the preset: taken only when the store is read again. A
    // bank that an earlier reading lost stays lost.
    // prints: those of banks as stored, for banks held by their names; null: the records' own.
    void mark(const CAudioPresetBank::CBankList& banks, const CListPrints* prints = nullptr);
    // Finds what mark() took in banks, the list read again: the indices become where the bank and
    // preset are now, -1 for one lost. Nothing marked is nothing found. prints as for mark().
    void find(const CAudioPresetBank::CBankList& banks, const CListPrints* prints = nullptr);

    // What the user is told when the pick was lost: its bank or preset gone or past telling, or
    // changed where the action needs it alike (isBankAlike, isPresetAlike); empty when the action
    // may go on. isBankNamed: the window shows the bank's name (one without a bank list does not).
    CString lostText(bool isBankAlike, bool isPresetAlike, bool isBankNamed) const;

    bool hasSameRows(const CPresetManagerPick& other) const
    {
        return bankIndex == other.bankIndex && presetIndex == other.presetIndex && isBankFixed == other.isBankFixed;
    }
    int getBank() const { return bankIndex; }
    int getPreset() const { return presetIndex; }
    // Same until a reading finds otherwise; Nothing when nothing was picked.
    EFound getBankFound() const { return bankFound; }
    EFound getPresetFound() const { return presetFound; }
    bool isBankLost() const { return bankFound == EFound::Gone || bankFound == EFound::Ambiguous; }
    bool isPresetLost() const { return presetFound == EFound::Gone || presetFound == EFound::Ambiguous; }
    // The names as marked (a preset's with its registry id), cut as a list held for showing
    // holds them.
    const CString& getBankName() const { return bankMark.name; }
    const CString& getPresetName() const { return presetMark.name; }

    // A fingerprint of a record's stream form.
    static std::uint64_t printOf(const CAudioPresetBank& bank);
    static std::uint64_t printOf(const CAudioPreset& preset);

private:
    struct CMark {
        bool isSet = false;
        CString name;
        std::uint64_t print = 0;
        int row = -1;  // where it was shown
        int alike = 0; // entries of that name and print when marked
        int place = 0; // this one's place among them
        // Found: entries alike now, and whether the pick was lost for their number alone.
        int alikeNow = 0;
        bool isLostAmongAlike = false;
    };

    int bankIndex = -1;
    int presetIndex = -1;
    bool isBankFixed = false;
    bool isAnyAlike = false;
    EFound bankFound = EFound::Nothing;
    EFound presetFound = EFound::Nothing;
    CMark bankMark;
    CMark presetMark;
    // A new bank's list as marked, where it is followed from.
    bool isNewBank = false;
    std::vector<newbanktrace::CBankShape> newBankList;

    // Where the new bank stands in banks, the list read again: bankIndex set, what was found told.
    EFound findNewBank(const CAudioPresetBank::CBankList& banks);
};

} // namespace lumo
