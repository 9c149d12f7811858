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
#include "CString.h"

#include <functional>

namespace lumo {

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

    CAudioPreset() = default;
    CAudioPreset(const CAudioPreset& other) = default;
    // Copies the name in its own character width and every item with its bytes.
    CAudioPreset& operator=(const CAudioPreset& other) = default;

    // Removes every item; the name stays.
    void clear() { items.clear(); }

    long exportData(COutputStream& stream) const;
    // Reads the form in place of the items, as if the preset had been cleared first (entries
    // whose keys come again in their order are kept and overwritten, not made anew). An item
    // count of 0 or less gives no items; a key read twice keeps the later bytes. Refused: a
    // negative item length and counts whose bytes are not there. The items read before a
    // failure stay.
    long importData(CInputStream& stream);
    // importData entering only the items whose key keep accepts (the others are read past
    // and counted into dropped), so that items nothing takes cost no memory.
    long importData(CInputStream& stream, const std::function<bool(const CString&)>& keep, int& dropped);
    // Reads presets from memory the way importData would, up to count of them side by side, as
    // long as each has the plain form (names and keys of ASCII, every count and length within
    // the data). How many were read; the stream stands behind them, at the first preset not
    // taken, which importData then reads (or refuses) on its own.
    static int importPlainRun(CMemoryReader& stream, CAudioPreset* const* presets, int count);
    // Reads the embedded resource of that name, else the file of that path: one compressed
    // block tagged "aprs" holding the preset form.
    long load(const CString& name);

    // The bytes of one compressed block of the tag, read from the embedded resource of that name
    // or else the file of that path (the first step of every preset and bank load).
    static long readFileBlock(const CString& name, int tag, CBuffer<unsigned char, 48>& out);
    // readFileBlock, then import(stream) over the bytes; the first error is returned as it is.
    template <class Import>
    static long readFile(const CString& name, int tag, Import import)
    {
        CBuffer<unsigned char, 48> bytes;
        if (long error = readFileBlock(name, tag, bytes))
            return error;
        CMemoryReader reader(bytes);
        return import(reader);
    }

    CString name;
    CMap<CString, CAudioPresetItem> items;

private:
    // Both importData forms; keep null enters every item.
    long importItems(CInputStream& stream, const std::function<bool(const CString&)>* keep, int& dropped);
};

} // namespace lumo
