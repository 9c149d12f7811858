#pragma once
// The change record: one change of one audio parameter, the currency of every change road
// (editor requests, host automation, presets, undo, resets, filters). A record is a plain
// structure built on the stack for the length of one call; it points to values and items it
// does not own, and whoever must keep a change copies it.
//
// Meaning: elements elementOffset ... elementOffset + elementCount - 1 of group take the values
// (elementSize doubles each; for string and raw data one double per element holding an item
// key of data). A shorter run has its gap filled with default elements first; a longer run
// keeps its tail unless isReplacing is set. Group RedefinitionGroup (9999) is a redefinition:
// the receiver adopts storageInfo, takes the values as its default elements, drops every group
// and item and applies the record to group 0.
//
// Stream form (int32 little-endian; bools as 0 or 1): group, element offset, element count,
// replacing, element size, data type, single group, single element; then elementCount x
// elementSize doubles for data type 0, or elementCount keys followed by an item table holding
// exactly the items they name. The writer renumbers the items 1 ... elementCount in element
// order, one copy per element. The sender is never written.
#include "CAudioParamData.h"

#include <cstdint>

namespace lumo {

// The shape of a parameter's values, shared by the record, the storage and the description.
struct CAudioParamStorageInfo {
    static constexpr int DataTypeReal = 0;
    static constexpr int DataTypeString = 1;
    static constexpr int DataTypeRaw = 2;

    // Doubles per element; always 1 when the elements are item keys.
    int32_t elementSize = 1;
    // 0 real numbers, 1 strings, 2 raw byte blocks. Any type but 0 is read as item keys.
    int32_t dataType = DataTypeReal;
    // A change of group 0 concerns every group.
    bool isSingleGroup = false;
    // A change starting at element 0 concerns every element.
    bool isSingleElement = false;

    // Whether the elements are keys of an item table.
    bool hasItems() const { return dataType != DataTypeReal; }

    // Equal only when all four fields are.
    bool operator==(const CAudioParamStorageInfo& other) const = default;
};

class CAudioParamChangeData {
public:
    static constexpr int RedefinitionGroup = 9999;

    // The key of element i: values[i] rounded half away from zero, saturated to 32 bits (0 for
    // NaN or when there are no values).
    int getKey(int element) const;

    // Writes the stream form; the first failing write ends it.
    long store(COutputStream& stream) const;

    // Reads records. A loaded record points into the loader's buffers, so it stays valid until
    // the loader loads the next record or is destroyed.
    class CLoader {
    public:
        CLoader() = default;
        CLoader(const CLoader&) = delete;
        CLoader& operator=(const CLoader&) = delete;

        // Reads one record into record and gives it sender. Refused, with the field named: a
        // group outside 0 ... 9999, a negative offset or count, offset + count above the
        // storage's MaxElementCount, an element size below 1 (or not 1 for item keys), a run of
        // offset + count elements longer than the storage's MaxRunValues doubles, counts whose
        // bytes are not there and a key naming no item of the record's table. The fields read
        // before a failure stay in the record.
        long load(CInputStream& stream, CAudioParamChangeData& record, const void* sender);

    private:
        CBuffer<double, 64> values;
        CBuffer<int32_t, 64> keys;
        CAudioParamData data;
    };

    int32_t group = 0;
    int32_t elementOffset = 0;
    int32_t elementCount = 0;
    bool isReplacing = false;
    // The originator, compared by identity; never dereferenced.
    const void* sender = nullptr;
    CAudioParamStorageInfo storageInfo;
    // elementCount x elementSize doubles; may be null when elementCount is 0.
    const double* values = nullptr;
    // The items the keys name; ignored for data type 0.
    const CAudioParamData* data = nullptr;
};

} // namespace lumo
