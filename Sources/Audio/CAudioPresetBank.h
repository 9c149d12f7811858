#pragma once
// A bank: a named, ordered list of presets ("Factory ROM", "Session Bank", or the name stored in
// a bank file). Each preset lives in a pool block of its own, so a reference to one stays valid
// while others are added. Not thread-safe: the owner guards it.
//
// Stream form (int32 little-endian, core strings): the name, the preset count, then the presets
// in bank order. Bank files ("cbf") and the factory bank hold it in one compressed block tagged
// "abnk". A shared preset list (application data, a block tagged "alst") is an int32 bank count
// followed by that many banks.
#include "CAudioPreset.h"
#include "CStructArray.h"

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
    // 10 KB each) three times over.
    static constexpr int MaxFormBytes = 32 << 20;
    // Most banks a shared preset list may hold, most presets in all of them together, and most
    // bytes of its block: what every editor of the process reads at its opening.
    static constexpr int MaxListBankCount = 256;
    static constexpr int MaxListPresetCount = 4096;
    static constexpr int MaxListFormBytes = 64 << 20;

    using CBankList = CStructArray<CAudioPresetBank, 32>;

    CAudioPresetBank() = default;
    CAudioPresetBank(const CAudioPresetBank& other) = default;
    // Copies the name, resizes the list to the source's count and copies every preset.
    CAudioPresetBank& operator=(const CAudioPresetBank& other);

    // The preset at index, which the caller keeps within 0 ... getItemCount() - 1.
    CAudioPreset& operator[](int index) { return presets[index]; }
    const CAudioPreset& operator[](int index) const { return presets[index]; }
    int getItemCount() const { return presets.getCount(); }
    void setName(const CString& text) { name = text; }

    long exportData(COutputStream& stream) const;
    // Reads the name and the count and resizes the list to it (surplus presets destroyed, new
    // ones empty), then reads every preset. A count below 0 or above MaxPresetCount, or whose
    // bytes are not there, is refused. After a failure the presets not yet read stay as they
    // were after resizing; on a stream that cannot tell its size the list grows only as presets
    // arrive.
    long importData(CInputStream& stream);
    // One compressed block tagged "abnk" from the resource, else the file, of that name, holding
    // the bank form and nothing after it.
    long load(const CString& name);

    // The shared preset list: an int32 bank count, then the banks; it is the whole content of
    // its stream. A bank count below 0 or above MaxListBankCount, more than MaxListPresetCount
    // presets in all, and bytes after the last bank (when the stream can tell) are refused.
    // banks is replaced only after the whole list has been read; on failure it stays as it was.
    static long exportList(COutputStream& stream, const CBankList& banks);
    static long importList(CInputStream& stream, CBankList& banks);
    // importList with a list to read aside into. Banks, presets and entries are overwritten in
    // place where the new list matches them, so a list read again over its previous reading
    // frees and allocates next to nothing. A list in memory that has been checked whole before
    // (names and keys of ASCII, every count and length within the data: what the store writes)
    // is read over banks directly and spare is left alone. Any other is read into spare, which
    // is swapped with banks after a complete read: on success spare holds the banks replaced,
    // on failure banks is unchanged and spare holds a part read.
    static long importList(CInputStream& stream, CBankList& banks, CBankList& spare);

    CString name;
    CStructArray<CAudioPreset, 32> presets;

private:
    // importData with at most mostPresets presets.
    long readBank(CInputStream& stream, int mostPresets);
    // The list form read into banks as it comes: a failure leaves them half read.
    static long readList(CInputStream& stream, CBankList& banks);
};

} // namespace lumo
