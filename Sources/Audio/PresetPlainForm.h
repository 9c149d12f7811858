#pragma once
// The plain form of stored presets, banks and preset lists: every string (names, keys) plain
// ASCII without a zero, which readString copies unchanged, and every count and length within the
// bytes that remain and the records' limits, their cost in memory included (a plain string costs
// its bytes). Bytes in memory that have it can be read in place without a failure to expect;
// anything else goes to the stream readers, which know the exact refusal. Pure functions over
// the bytes; at is the offset read from and stands behind what was checked.
#include "CInputStream.h"
#include "LittleEndian.h"

#include <cstdint>

namespace lumo::presetform {

// A record (a preset or a bank) in the stream at the least: an empty name and a count of 0;
// an item likewise: an empty key and a length of 0.
constexpr int MinRecordBytes = 8;

inline int loadInt32(const unsigned char* data)
{
    return static_cast<int32_t>(loadLE32(data));
}

// A plain string with room for the int32 that follows it.
inline bool isPlainString(const unsigned char* data, int available, int& at)
{
    if (available - at < 4)
        return false;
    const int length = loadInt32(data + at);
    if (length < 0 || length > CInputStream::MaxStringBytes || length > available - at - 8)
        return false;
    at += 4;
    unsigned outside = 0;
    for (int i = 0; i < length; ++i)
        outside |= static_cast<unsigned>(static_cast<unsigned>(data[at + i]) - 1u >= 0x7Fu);
    at += length;
    return outside == 0;
}

// The most entries each record may bring (the readers refuse more, with their message).
struct Limits {
    int items;       // of a preset
    int presets;     // of a bank
    int banks;       // of a list
    int listPresets; // of all the banks of a list
    int bankItems;   // of all the presets of a bank
    int listItems;   // of all the presets of a list
    long long cost;  // what the records of a list may cost in memory (strings, item bytes, items)
    int itemHeld;    // what an item costs beyond its key and bytes
};

// The int32 count of a record's entries, each at least MinRecordBytes long: 0 to most, and at
// most what the remaining bytes can hold. at must leave room for it.
inline bool isPlainCount(const unsigned char* data, int available, int& at, int& count, int most)
{
    count = loadInt32(data + at);
    at += 4;
    return count >= 0 && count <= most && count <= (available - at) / MinRecordBytes;
}

// How many of count items from at are plain (a plain key, an int32 length, that many bytes);
// the run stops early once it has taken runBytes bytes. at stands behind the items taken.
inline int countPlainItems(const unsigned char* data, int available, int& at, int count, int runBytes)
{
    const int start = at;
    int items = 0;
    while (items < count && at - start < runBytes) {
        int next = at;
        if (!isPlainString(data, available, next))
            break;
        const int length = loadInt32(data + next);
        next += 4;
        if (length < 0 || length > available - next)
            break;
        at = next + length;
        ++items;
    }
    return items;
}

// Steps at past count items of bytes already found plain (isPlainList over the list holding
// them): no check is left to make, only the lengths to follow.
inline void skipCheckedItems(const unsigned char* data, int& at, int count)
{
    for (int i = 0; i < count; ++i) {
        at += 4 + loadInt32(data + at);
        at += 4 + loadInt32(data + at);
    }
}

// A whole preset (name, item count, items) in the plain form, of at most itemsLeft items, which
// it then takes from; what it costs goes into held, which stays within the limits' cost.
inline bool isPlainPreset(const unsigned char* data, int available, int& at, const Limits& limits, int& itemsLeft,
                          long long& held)
{
    const int start = at;
    int count = 0;
    if (!isPlainString(data, available, at) ||
        !isPlainCount(data, available, at, count, limits.items < itemsLeft ? limits.items : itemsLeft))
        return false;
    itemsLeft -= count;
    if (countPlainItems(data, available, at, count, INT32_MAX) != count)
        return false;
    // Its strings and bytes: the form without its lengths and counts.
    held += (at - start) - 8LL - 8LL * count + static_cast<long long>(limits.itemHeld) * count;
    return held <= limits.cost;
}

// A whole bank (name, preset count, presets) in the plain form, of at most mostPresets presets
// and itemsLeft items, which it then takes from, and held as isPlainPreset's.
inline bool isPlainBank(const unsigned char* data, int available, int& at, const Limits& limits, int mostPresets,
                        int& presets, int& itemsLeft, long long& held)
{
    const int start = at;
    if (!isPlainString(data, available, at))
        return false;
    held += at - start - 4;
    if (held > limits.cost || !isPlainCount(data, available, at, presets, mostPresets))
        return false;
    const int most = limits.bankItems < itemsLeft ? limits.bankItems : itemsLeft;
    int left = most;
    for (int i = 0; i < presets; ++i)
        if (!isPlainPreset(data, available, at, limits, left, held))
            return false;
    itemsLeft -= most - left;
    return true;
}

// A whole preset list (bank count, banks) in the plain form that fills the bytes exactly.
inline bool isPlainList(const unsigned char* data, int available, const Limits& limits)
{
    int at = 0;
    int count = 0;
    if (available < 4 || !isPlainCount(data, available, at, count, limits.banks))
        return false;
    int left = limits.listPresets;
    int itemsLeft = limits.listItems;
    long long held = 0;
    for (int i = 0; i < count; ++i) {
        int presets = 0;
        if (!isPlainBank(data, available, at, limits, left < limits.presets ? left : limits.presets, presets, itemsLeft,
                         held))
            return false;
        left -= presets;
    }
    return at == available;
}

} // namespace lumo::presetform
