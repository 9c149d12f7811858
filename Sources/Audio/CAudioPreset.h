#pragma once
// A preset: the stored state of the parameters of one registry. Each item holds the bytes a
// member parameter writes of itself (its definition's full name as a core string, then its data
// set), keyed by the parameter's name relative to the registry's hierarchy; the bytes are opaque
// here. The name is the registry's id, a colon and the preset's own name. Not thread-safe: the
// owner guards it.
//
// Stream form (int32 little-endian, core strings), without version or padding: the name, the
// item count, then per item in ascending key order (by character code) its key, its length and
// its bytes. Preset files ("cpf"), the host state chunk and the user's default preset hold it in
// one compressed block tagged "aprs"; editor messages carry it uncompressed.
#include "CBuffer.h"
#include "CInputStream.h"
#include "CMap.h"
#include "CMemoryReader.h"
#include "COutputStream.h"
#include "CPosInputStream.h"
#include "CString.h"

#include <cstdint>
#include <functional>

namespace lumo {

class CRecordFileRefusal;

class CAudioPresetItem : public CCheckedObject {
public:
    CAudioPresetItem() = default;
    CAudioPresetItem(const CAudioPresetItem& other) { data.copy(other.data); }
    CAudioPresetItem& operator=(const CAudioPresetItem& other)
    {
        data.copy(other.data);
        return *this;
    }

    // Exactly the stored bytes: up to 48 inline, more in one pool block of their length.
    CBuffer<unsigned char, 48, CLumoMemAllocator> data;
};

class CAudioPreset : public CCheckedObject {
public:
    // "aprs" as stored: the first four bytes of a preset file.
    static constexpr int FileTag = 0x73727061;
    // Most items a preset may bring: one per stored parameter of its registry (the product's
    // master registry stores under a hundred of its few hundred parameters).
    static constexpr int MaxItemCount = 4096;
    // Most bytes the stream form of one preset may take, the bound of every block that holds one
    // (preset files, the state chunk, the default preset). The product's presets take about 10 KB,
    // numbers of a few channel groups and short texts; this leaves room for every text a user
    // may name at its longest, and keeps what a file can claim to a few MB.
    static constexpr int MaxFormBytes = 4 << 20;
    // What an item costs in memory once read beyond its key and its bytes: its map node (160
    // bytes, with the key's first 27 characters and the first 48 bytes inside) and the rounding of
    // the pool blocks a longer key and longer bytes take.
    static constexpr int ItemHeldBytes = 192;

    // What records cost in memory as a reader takes them in, and the most they may cost: the
    // reader refuses the string or item that takes them past it, before it reads on (and before
    // an item's bytes). Records cost their strings (heldBytes), their items' bytes and
    // ItemHeldBytes an item, whether a filter keeps the item or not.
    struct CHeldCost {
        long long held = 0;
        long long most = INT64_MAX;
        // held grows by bytes; refused ("memory cost") once it passes most.
        long take(long long bytes);
        bool isPassed() const { return held > most; }
    };
    // What a string costs once held: its characters, one byte each, or four when one of them is
    // above 255 (the string is then 32-bit).
    static long long heldBytes(const CString& text);
    // What a string of n bytes of UTF-8 costs once read (readString's width).
    static long long heldBytes(const unsigned char* utf8, int n);
    // What the preset costs in memory as a reader would take it in from its form.
    long long heldBytes() const;

    CAudioPreset() = default;
    CAudioPreset(const CAudioPreset& other) = default;
    // Copies the name in its own character width and every item with its bytes.
    CAudioPreset& operator=(const CAudioPreset& other) = default;

    // Removes every item; the name stays.
    void clear() { items.clear(); }

    long exportData(COutputStream& stream) const;
    // The bytes exportData writes, counted without holding them.
    long long formBytes() const;
    // Reads the form in place of the items, as if the preset had been cleared first (entries
    // whose keys come again in their order are kept and overwritten, not made anew). A key read
    // twice keeps the later bytes. Refused: an item count below 0 or above MaxItemCount, a
    // negative item length and counts whose bytes are not there. The items read before a
    // failure stay.
    long importData(CInputStream& stream);
    // importData entering only the items whose key keep accepts (the others are read past
    // and counted into dropped), so that items nothing takes cost no memory. An empty filter
    // takes no item at all (the names alone), and costs no call per item.
    using ItemFilter = std::function<bool(const CString&)>;
    long importData(CInputStream& stream, const ItemFilter& keep, int& dropped);
    // importData within what the record holding the preset has left: an item count past
    // itemsLeft is refused like one past MaxItemCount, and the count read is taken from it
    // (the items keep drops included, which the store holds all the same). keep may be null.
    // checked: the stream is a CMemoryReader over bytes found plain as a whole list already
    // (isPlainList), which are then walked without being checked again.
    // cost, when given, takes the preset's strings and items (not counted when checked).
    long importBounded(CInputStream& stream, int& itemsLeft, const ItemFilter* keep, bool checked = false,
                       CHeldCost* cost = nullptr);
    // Reads presets from memory the way importBounded would, up to count of them side by side, as
    // long as each has the plain form (names and keys of ASCII, every count and length within
    // the data and itemsLeft). How many were read; the stream stands behind them, at the first
    // preset not taken, which importBounded then reads (or refuses) on its own.
    // checked as for importBounded: every preset is then taken, unchecked. cost as for
    // importBounded: a preset that would take it past its most is left to importBounded.
    static int importPlainRun(CMemoryReader& stream, CAudioPreset* const* presets, int count, int& itemsLeft,
                              bool checked = false, CHeldCost* cost = nullptr);
    // Reads the embedded resource of that name, else the file of that path: one compressed
    // block tagged "aprs" holding the preset form and nothing after it.
    long load(const CString& name);
    // load, telling why when it fails.
    long load(const CString& name, CRecordFileRefusal& why);
    // The preset form as the whole content of a block (the default preset in application data):
    // bytes after the record are refused as damage.
    long importBlock(const CBuffer<unsigned char, 48>& block);

    // The first fields of a preset or bank form: its name, then the count (named field) of at most
    // most records.
    struct CFormHead {
        const char* field;
        int most;
    };

    // The bytes of one compressed block of the tag, read from the embedded resource of that name
    // or else the file of that path (the first step of every preset and bank load). A block that
    // states more than maxLength bytes is refused before anything is inflated; with a head, a
    // count past its most is refused once the name and count have come out, before the rest.
    // With a head, a file that goes on after its block is refused too, and after (when given)
    // receives how many bytes follow.
    static long readFileBlock(const CString& name, int tag, CBuffer<unsigned char, 48>& out,
                              int maxLength = CInputStream::MaxBlockLength, const CFormHead* head = nullptr,
                              long long* after = nullptr);
    // readFileBlock, then import(stream) over the bytes, which the record must fill exactly; the
    // first error is returned as it is.
    template <class Import>
    static long readFile(const CString& name, int tag, int maxLength, const CFormHead* head, Import import)
    {
        CBuffer<unsigned char, 48> bytes;
        if (long error = readFileBlock(name, tag, bytes, maxLength, head))
            return error;
        CMemoryReader reader(bytes);
        if (long error = import(reader))
            return error;
        return checkEnd(reader, "record");
    }
    template <class Import>
    static long readFile(const CString& name, int tag, Import import)
    {
        return readFile(name, tag, CInputStream::MaxBlockLength, nullptr, import);
    }
    // Refuses bytes the stream still holds after the whole content was read.
    static long checkEnd(CInputStream& stream, const char* field);

    CString name;
    CMap<CString, CAudioPresetItem> items;

private:
    // readFileBlock's reading with a head: the head's count is checked before the rest inflates.
    static long readHeadFirst(CPosInputStream& source, int tag, int maxLength, const CFormHead& head,
                              CBuffer<unsigned char, 48>& out, long long* after);
    // Every importData form; keep null enters every item.
    long importItems(CInputStream& stream, const ItemFilter* keep, int& dropped, int& itemsLeft, bool checked = false,
                     CHeldCost* cost = nullptr);
};

} // namespace lumo
