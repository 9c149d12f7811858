/*
 * Implements the table of strings and byte blocks that parameter elements refer to by integer key.
 * The add and copy methods all end in addItem(), which picks the key and hands the item to the
 * table; the getters go through findItem() and answer a missing or mistyped item with an empty
 * value. store() and load() mirror each other field by field, so a change to one needs the same
 * change in the other. The class takes no lock, so callers must keep changes and reads of one
 * table apart.
 */
#include "CAudioParamData.h"

#include "CAudioParamReader.h"
#include "ErrorCodes.h"
#include "StaticInitOrder.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamData")

namespace lumo {

// getRawData() returns references to this object, so it must exist before the first lookup and
// outlast the last one.
LUMO_STATIC_ORDER(LUMO_ORDER_PARAM_EMPTY_DATA) const CBuffer<unsigned char, 48> CAudioParamData::EmptyRawData{};

namespace {

// Key, type and the smallest body (a count) of one item in the stream.
constexpr int MinItemBytes = 12;

} // namespace

long CAudioParamDataItemString::store(COutputStream& stream)
{
    if (long error = stream.writeString(text))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioParamDataItemString::load(CInputStream& stream)
{
    if (long error = stream.readString(text))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CAudioParamDataItem* CAudioParamDataItemRaw::copy() const
{
    auto* item = new CAudioParamDataItemRaw;
    item->bytes.copy(bytes);
    return item;
}

long CAudioParamDataItemRaw::store(COutputStream& stream)
{
    // The count goes first, so three bytes take seven in the stream and an empty block takes four.
    long error = stream.writeInt32(bytes.getCapacity());
    if (error == 0 && bytes.getCapacity() > 0)
        error = stream.write(bytes.getPtr(), bytes.getCapacity());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioParamDataItemRaw::load(CInputStream& stream)
{
    CAudioParamReader reader(stream);
    int count = 0;
    // The count is checked against the stream before readBytes() is asked for that many bytes.
    long error = reader.readCount(count, "raw byte count", 0, INT32_MAX, 1);
    if (error == 0)
        error = reader.readBytes(bytes, count);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CAudioParamData::addItem(CAudioParamDataItem* item)
{
    // Incrementing first makes 1 the first key and leaves 0 free as the "nothing copied" result of
    // copyItem().
    const int key = ++lastKey;
    items[key] = item;
    return key;
}

int CAudioParamData::addString(const CString& text)
{
    return addItem(new CAudioParamDataItemString(text));
}

int CAudioParamData::addRawData(const CBuffer<unsigned char, 48>& bytes)
{
    auto* item = new CAudioParamDataItemRaw;
    item->bytes.copy(bytes);
    return addItem(item);
}

int CAudioParamData::addEmptyRawData()
{
    return addRawData(EmptyRawData);
}

int CAudioParamData::moveRawData(CBuffer<unsigned char, 48>& bytes)
{
    auto* item = new CAudioParamDataItemRaw;
    item->bytes.moveFrom(bytes);
    return addItem(item);
}

int CAudioParamData::copyItem(int key, const CAudioParamData* source)
{
    const CAudioParamDataItem* item = source != nullptr ? source->findItem(key) : nullptr;
    // The copy is finished before addItem() touches the map, which is what lets source be this
    // same table.
    return item != nullptr ? addItem(item->copy()) : 0;
}

int CAudioParamData::copyItemOrEmpty(int key, const CAudioParamData* source, int dataType)
{
    // A copied item keeps its own type; dataType matters just for the empty replacement and is not
    // compared with the item found.
    if (const int copied = copyItem(key, source))
        return copied;
    return dataType == CAudioParamDataItemString::DataType ? addString(CString::EmptyString) : addEmptyRawData();
}

void CAudioParamData::removeItem(int key)
{
    items.erase(key);
}

void CAudioParamData::clear()
{
    items.clear();
    // Numbering starts over, so keys kept from before a clear() may later name different items.
    lastKey = 0;
}

const CAudioParamDataItem* CAudioParamData::findItem(int key) const
{
    const auto* node = items.findNode(key);
    return node != nullptr ? node->value.get() : nullptr;
}

const CString& CAudioParamData::getString(int key) const
{
    const CAudioParamDataItem* item = findItem(key);
    // The type check must come before the cast, because strings and raw blocks share one key
    // range.
    if (item == nullptr || item->getDataType() != CAudioParamDataItemString::DataType)
        return CString::EmptyString;
    return static_cast<const CAudioParamDataItemString*>(item)->text;
}

const CBuffer<unsigned char, 48>& CAudioParamData::getRawData(int key) const
{
    const CAudioParamDataItem* item = findItem(key);
    if (item == nullptr || item->getDataType() != CAudioParamDataItemRaw::DataType)
        return EmptyRawData;
    return static_cast<const CAudioParamDataItemRaw*>(item)->bytes;
}

void CAudioParamData::assign(const CAudioParamData& other)
{
    // Without this test, assigning a table to itself would destroy the items before they could be
    // copied.
    if (&other == this)
        return;
    items.clear();
    // lastKey cannot be worked out from the items: with keys 1 to 3 handed out and 3 removed, the
    // next key must still be 4.
    lastKey = other.lastKey;
    for (auto it = other.items.begin(); it != other.items.end(); ++it)
        items[it.key()] = it.value()->copy();
}

long CAudioParamData::store(COutputStream& stream) const
{
    // lastKey is not written. A table holding keys 1 and 3 with lastKey 5 loads again with lastKey
    // 3 and hands out 4 next.
    long error = stream.writeInt32(items.getCount());
    for (auto it = items.begin(); error == 0 && it != items.end(); ++it) {
        error = stream.writeInt32(it.key());
        if (error == 0)
            error = stream.writeInt32(it.value()->getDataType());
        if (error == 0)
            error = it.value()->store(stream);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioParamData::load(CInputStream& stream)
{
    clear();
    int count = 0;
    if (long error = stream.readInt32(count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (count < 1)
        return 0;
    // Ten items need at least 120 bytes, so an oversized count is refused before the loop creates
    // anything.
    if (long error = CAudioParamReader(stream).checkBytes(count, "item count", MinItemBytes))
        return LUMO_ERROR_PASS(error, getFullName());
    for (int i = 0; i < count; ++i) {
        int key = 0;
        int type = 0;
        long error = stream.readInt32(key);
        // The largest key accepted, 1073741823, still leaves 1073741824 keys below the 32-bit
        // limit for addItem().
        if (error == 0)
            error = CAudioParamReader::checkRange(key, "item key", 0, MaxLoadedKey);
        if (error == 0)
            error = stream.readInt32(type);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        // Items may come in any key order: after keys 7 and 2, lastKey is 7 and the next new key
        // is 8.
        if (key > lastKey)
            lastKey = key;
        CAudioParamDataItem* item;
        if (type == CAudioParamDataItemString::DataType)
            item = new CAudioParamDataItemString;
        else if (type == CAudioParamDataItemRaw::DataType)
            item = new CAudioParamDataItemRaw;
        else
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamData_load_TypeError Unknown data type %1 encountered", CString::itos(type));
        // The table owns the item before its body is read, so a failing load leaks nothing. When a
        // key occurs twice, the later item takes the place of the earlier.
        items[key] = item;
        if ((error = item->load(stream)) != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
