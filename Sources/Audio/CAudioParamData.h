#pragma once
// The data items of string (data type 1) and raw (data type 2) parameters. Their elements do not
// hold the values inline: each element holds, as a double, an integer key into a table of items
// that travels with the values (in a storage, a change record, an audio-thread event, undo
// data). Numeric parameters never use a table.
//
// Keys handed out by one table are lastKey + 1 at the time: 1, 2, 3, ... Removing an item never
// lowers lastKey, so a table never hands out a key twice; a load may place items under any keys
// it reads and raises lastKey to the largest. The table owns its items.
//
// Stream form of a table (int32 little-endian): the item count, then per item in ascending key
// order its key, its type (1 or 2) and its body: a core string for type 1, an int32 byte count
// and the bytes for type 2.
#include "CBuffer.h"
#include "CInputStream.h"
#include "CMap.h"
#include "COutputStream.h"
#include "CPtrKeeper.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CAudioParamDataItem : public CCheckedObject {
public:
    virtual ~CAudioParamDataItem() = default;

    // A new item of the same kind and content, owned by the caller.
    virtual CAudioParamDataItem* copy() const = 0;
    virtual long store(COutputStream& stream) = 0;
    virtual long load(CInputStream& stream) = 0;
    // 1 for a string item, 2 for a raw item.
    virtual int getDataType() const = 0;
};

class CAudioParamDataItemString : public CAudioParamDataItem {
public:
    static constexpr int DataType = 1;

    CAudioParamDataItemString() = default;
    explicit CAudioParamDataItemString(const CString& text) : text(text) { }

    CAudioParamDataItem* copy() const override { return new CAudioParamDataItemString(text); }
    long store(COutputStream& stream) override;
    long load(CInputStream& stream) override;
    int getDataType() const override { return DataType; }

    CString text;
};

class CAudioParamDataItemRaw : public CAudioParamDataItem {
public:
    static constexpr int DataType = 2;

    CAudioParamDataItem* copy() const override;
    long store(COutputStream& stream) override;
    // A negative byte count, or one whose bytes are not there, is refused.
    long load(CInputStream& stream) override;
    int getDataType() const override { return DataType; }

    CBuffer<unsigned char, 48> bytes;
};

class CAudioParamData : public CCheckedObject {
public:
    // Keys a load accepts: a larger one would leave the table too few keys to hand out.
    static constexpr int MaxLoadedKey = (1 << 30) - 1;

    // Returned by getRawData when there is no such raw item, and copied by addEmptyRawData.
    static const CBuffer<unsigned char, 48> EmptyRawData;

    CAudioParamData() = default;
    ~CAudioParamData() = default;
    // A table changes hands through assign(), which says what it costs.
    CAudioParamData(const CAudioParamData&) = delete;
    CAudioParamData& operator=(const CAudioParamData&) = delete;

    // Each adds one item under a new key and returns the key.
    int addString(const CString& text);
    int addRawData(const CBuffer<unsigned char, 48>& bytes);
    int addEmptyRawData();
    // Takes over the caller's buffer, which is left empty.
    int moveRawData(CBuffer<unsigned char, 48>& bytes);
    // Copies the item under key in source (which may be this table) under a new key. The item is
    // looked up before the new key is taken. Returns 0 (never a key handed out) and adds nothing
    // when source is null or holds no item under key.
    int copyItem(int key, const CAudioParamData* source);
    // As copyItem, but an absent item adds an empty item of dataType instead (an empty string
    // for 1, no bytes otherwise), so that every element still gets an item of its own.
    int copyItemOrEmpty(int key, const CAudioParamData* source, int dataType);
    // Destroys the item under key, if any.
    void removeItem(int key);
    // Destroys every item and sets lastKey to 0.
    void clear();

    // The text of a string item under key, else the empty string.
    const CString& getString(int key) const;
    // The bytes of a raw item under key, else EmptyRawData.
    const CBuffer<unsigned char, 48>& getRawData(int key) const;
    // The item under key, or null.
    const CAudioParamDataItem* findItem(int key) const;
    bool hasItem(int key) const { return findItem(key) != nullptr; }
    int getItemCount() const { return items.getCount(); }
    int getLastKey() const { return lastKey; }

    // An equal copy of other: its lastKey and a copy of each of its items under the same key.
    void assign(const CAudioParamData& other);

    long store(COutputStream& stream) const;
    // Replaces the whole content. An item count below 1 gives an empty table; an unknown type, a
    // key outside 0 ... MaxLoadedKey and counts whose bytes are not there fail the load. The
    // items read before a failure stay.
    long load(CInputStream& stream);

    using CItemMap = CMap<int32_t, CPtrKeeper<CAudioParamDataItem*>>;
    const CItemMap& getItems() const { return items; }

private:
    int addItem(CAudioParamDataItem* item);

    int32_t lastKey = 0;
    CItemMap items;
};

} // namespace lumo
