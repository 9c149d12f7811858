#pragma once
// A bank: a named, ordered list of presets ("Factory ROM", "Session Bank", or the name stored in
// a bank file). Each preset lives in a pool block of its own, so a reference to one stays valid
// while others are added. Not thread-safe: the owner guards it.
//
// Stream form (int32 little-endian, core strings): the name, the preset count, then the presets
// in bank order. Bank files ("cbf") and the factory bank hold it in one compressed block tagged
// "abnk". A shared preset list (application data, a block tagged "alst") is an int32 bank count
// followed by that many banks.
#include "CAppData.h"
#include "CAudioPreset.h"
#include "CRecordFileRefusal.h"
#include "CStructArray.h"

#include <functional>

namespace lumo {

class CAudioPresetBank : public CCheckedObject {
public:
    // "abnk" as stored: the first four bytes of a bank file.
    static constexpr int FileTag = 0x6B6E6261;
    // "alst": the block of a shared preset list.
    static constexpr int ListTag = 0x74736C61;

    // Most presets one bank may bring: far more than anyone browses in a list (the product's
    // factory bank holds 21), far fewer than would stall the editor that shows them.
    static constexpr int MaxPresetCount = 1024;
    // Most bytes the stream form of one bank may take, the bound of its block (bank files, the
    // factory bank, the host's bank chunk): MaxPresetCount presets of the product's size (about
    // 10 KB each) with room to spare. A bank Load reads the file's bank beside the shared banks
    // the preset manager holds, so this also bounds what that costs (see MaxListCost).
    static constexpr int MaxFormBytes = 16 << 20;
    // Most banks a shared preset list may hold, most presets in all of them together, and most
    // bytes of its block: what every editor of the process reads at its opening.
    static constexpr int MaxListBankCount = 256;
    static constexpr int MaxListPresetCount = 4096;
    static constexpr int MaxListFormBytes = 64 << 20;
    // Most items all the presets of one bank, and of one shared preset list, may bring: 128 a
    // preset on average. An item takes 8 bytes in the form at the least but a map node of a few
    // hundred in memory, so the bytes do not bound what a record costs once read: the items do.
    // The product's presets hold 77 items each (about 9 KB), so full banks and lists of them fit
    // with room to spare.
    static constexpr int MaxBankItemCount = 1 << 17;
    static constexpr int MaxListItemCount = 1 << 19;
    // Most a shared preset list may cost in memory once read (listCost): its block, as the store
    // caches it, and its records (CAudioPreset::CHeldCost: strings at one byte a character, or
    // four where one is above 255, item bytes and CAudioPreset::ItemHeldBytes an item), counted
    // as they are read. The items bound and the bytes bound each hold alone, but not both at
    // once, and a store of long texts of wide characters holds fewer bytes. The preset manager
    // holds the list as the store caches its block and as its records, and a bank Load adds the
    // bank's records; this keeps every gesture of an editor on the largest lists these bounds
    // accept within 256 MB. A full list of the product's presets (4096 of 9 KB) costs 137 MB.
    static constexpr long long MaxListCost = 144LL << 20;
    // Most the records of one bank may cost in memory once read (a bank file is read as it
    // inflates, without its block): what a bank of plain texts at its bytes and items bounds
    // costs, so that only a bank of wide texts meets it.
    static constexpr long long MaxBankCost =
        MaxFormBytes + static_cast<long long>(CAudioPreset::ItemHeldBytes) * MaxBankItemCount;

    // What a list of formBytes bytes whose records cost held costs in memory once read.
    static constexpr long long listCost(long long formBytes, long long held) { return formBytes + held; }
    using CBankList = CStructArray<CAudioPresetBank, 32>;
    // The items of all the presets of the banks.
    static long long countItems(const CBankList& banks);
    // What the records of the banks cost in memory as a reader would take them in from their form.
    static long long heldBytes(const CBankList& banks);

    CAudioPresetBank() = default;
    CAudioPresetBank(const CAudioPresetBank& other) = default;
    // Copies the name, resizes the list to the source's count and copies every preset.
    CAudioPresetBank& operator=(const CAudioPresetBank& other);
    // Takes the name and the presets over without copying them (a bank just loaded holds up to
    // tens of MB); other is left with the presets this bank held.
    CAudioPresetBank& operator=(CAudioPresetBank&& other) noexcept;

    // The preset at index, which the caller keeps within 0 ... getItemCount() - 1.
    CAudioPreset& operator[](int index) { return presets[index]; }
    const CAudioPreset& operator[](int index) const { return presets[index]; }
    int getItemCount() const { return presets.getCount(); }
    void setName(const CString& text) { name = text; }

    long exportData(COutputStream& stream) const;
    // The bytes exportData writes, counted without holding them.
    long long formBytes() const;
    // Reads the name and the count and resizes the list to it (surplus presets destroyed, new
    // ones empty), then reads every preset. A count below 0 or above MaxPresetCount, or whose
    // bytes are not there, presets of more than MaxBankItemCount items together and records that
    // cost more than MaxBankCost are refused. After a failure the presets not yet read stay as
    // they were after resizing; on a stream that cannot tell its size the list grows only as
    // presets arrive.
    long importData(CInputStream& stream);
    // What the bank's records cost in memory as a reader would take them in from its form.
    long long heldBytes() const;
    // One compressed block tagged "abnk" from the resource, else the file, of that name, holding
    // the bank form and nothing after it, the file ending with the block. Read as it inflates:
    // the block never lies in memory whole beside the presets made from it.
    long load(const CString& name);
    // load into a store that has room left: the bank's form and records may cost that much in
    // all (listCost), in place of MaxBankCost, so that a bank the store holds loads back wherever
    // it fits, and one that does not fit is refused as it is read, before it costs more. A
    // failure fills why (NoRoom: the cost passed the room).
    long load(const CString& name, long long room, CRecordFileRefusal& why);

    // The shared preset list: an int32 bank count, then the banks; it is the whole content of
    // its stream. A bank count below 0 or above MaxListBankCount, more than MaxListPresetCount
    // presets or MaxListItemCount items in all, a cost past MaxListCost (the stream's bytes as
    // the block, when it can tell them, and the records as they are read), and bytes after the
    // last bank (when the stream can tell) are refused. banks is replaced only after the whole
    // list has been read; on failure it stays as it was.
    static long exportList(COutputStream& stream, const CBankList& banks);
    static long importList(CInputStream& stream, CBankList& banks);
    // importList with a list to read aside into. Banks, presets and entries are overwritten in
    // place where the new list matches them, so a list read again over its previous reading
    // frees and allocates next to nothing. A list in memory is checked whole first (at once
    // where names and keys are ASCII, what the store mostly holds, else by walking it as
    // checkList does) and then read over banks directly, spare left alone: a refused list leaves
    // banks unchanged, and no list is held twice. A list from any other stream is read into
    // spare, which is swapped with banks after a complete read: on success spare holds the banks
    // replaced, on failure banks is unchanged and spare holds a part read.
    static long importList(CInputStream& stream, CBankList& banks, CBankList& spare);
    // importList entering into the presets only the items keep accepts (none when it refuses
    // every key): a list shown by its names costs its names, not its items. The bounds count
    // every stored item all the same, so a list reads here exactly when it reads whole.
    static long importList(CInputStream& stream, CBankList& banks, CBankList& spare,
                           const CAudioPreset::ItemFilter& keep);
    // importList(keep) for a list shown in a menu: the names are held cut as they are read (the
    // banks' by presetname::shown, the presets' by presetname::heldForShowing), so that the list
    // costs what its rows show, however long the names stored. The bounds count the names as
    // stored.
    static long importShownList(CInputStream& stream, CBankList& banks, CBankList& spare,
                                const CAudioPreset::ItemFilter& keep);
    // Reads the preset at index of bank `bank` from a whole list (which must read as importList
    // reads it, bounds included, up to that preset) into out. Fails when the list does not read
    // or holds no such preset.
    static long importListPreset(CInputStream& stream, int bank, int index, CAudioPreset& out);
    // The name of bank `bank` of a whole list, read as importListPreset reads a preset.
    static long importListBankName(CInputStream& stream, int bank, CString& name);
    // Walks a whole list as importList reads it, bounds and end included, holding nothing of it:
    // 0 exactly when importList would read it. cost starts as listCost's block (the stream's
    // bytes when it can tell them) and ends with what the list costs once read, or where it was
    // refused; cost.isPassed() then tells a list refused for its cost.
    static long checkList(CInputStream& stream, CAudioPreset::CHeldCost& cost);
    // The shared preset list stored under key (CAppData::getShared), checked by checkList as it
    // inflates from its file: a list the bounds refuse, its cost included, is damage found before
    // the rest of it inflates, and one refused for its cost is set aside with that reason
    // (refusalText) for the window that tells the user. A forced reading lets the block read
    // before go first (CAppData::letGo): the readers keep what they read from it. A reader that
    // holds the records of a large list asks to have the file walked first (isHolding): a file
    // that reads whole then inflates into its whole length at once, so that the reading never
    // holds the records, its block and the room a growing block copies together.
    // letGoHeld, when given, is called once such a file has been walked whole and before it
    // inflates: a holder lets go of the records it read before, so that the replacement never
    // inflates beside them.
    static CAppData::EDataState readStore(CAppData& store, const CString& key, bool forceReload,
                                          CAppData::CSharedBlock& block, bool isHolding = false,
                                          const std::function<void()>& letGoHeld = {});
    // Why a list of formBytes bytes was refused for its cost, for the log and the user: its size,
    // and the bound its cost in memory once read passes (the message window holds five short
    // lines).
    static CString refusalText(long long formBytes);
    // The preset at index of bank `bank` of the list stored under key (read as a reader of the
    // store reads it, from its cache when it holds the key), provided it is still named name: a
    // list shown by its names fetches a picked preset's items this way. A name held cut for
    // showing (presetname::heldForShowing) names the presets whose names it is the cut of. False
    // when the store holds no such preset.
    static bool readStoredPreset(CAppData& store, const CString& key, int bank, int index, const CString& name,
                                 CAudioPreset& out);

    CString name;
    CStructArray<CAudioPreset, 32> presets;

private:
    // How a list or bank is read: the items entered (keep, as importList's), whether its bytes
    // were found plain whole (CAudioPreset::importBounded's checked), whether it is only walked
    // (each record read over the one before it, which is all the list then holds) and what its
    // records' cost is taken from (null: the list's own count).
    struct CReading {
        const CAudioPreset::ItemFilter* keep;
        bool checked;
        bool walking;
        CAudioPreset::CHeldCost* cost;
        // The names held cut for showing (importShownList).
        bool namesShown = false;
    };
    // importData with at most mostPresets presets and itemsLeft items, taken from it; count
    // receives the preset count read.
    long readBank(CInputStream& stream, int mostPresets, int& itemsLeft, const CReading& how, int& count);
    // load with the records' cost taken from cost. A file that goes on after its block is
    // refused, and after (when given) receives how many bytes follow.
    long loadBounded(const CString& name, CAudioPreset::CHeldCost& cost, long long* after = nullptr);
    // The list form read into banks as it comes: a failure leaves them half read.
    static long readList(CInputStream& stream, CBankList& banks, const CReading& how);
    // readList of the whole content of the stream: bytes after the last bank are refused.
    static long readWholeList(CInputStream& stream, CBankList& banks, const CReading& how);
    // The length the list stored under key in the store's user folder inflates to, walked whole
    // as checkList walks it with nothing of it held; 0 when it does not read.
    static int wholeLength(CAppData& store, const CString& key);
    // checkList, stopping at the preset at index of bank `bank` to read it into out when out is
    // given.
    // Stops at the head of bank `bank` instead, its name into bankName, when that is given.
    static long walkList(CInputStream& stream, CAudioPreset::CHeldCost& cost, int bank, int index, CAudioPreset* out,
                         CString* bankName = nullptr);
    static long importList(CInputStream& stream, CBankList& banks, CBankList& spare,
                           const CAudioPreset::ItemFilter* keep, bool namesShown = false);
};

} // namespace lumo
