#pragma once
// The plain form of stored presets, banks and preset lists: every string (names, keys) plain
// ASCII without a zero, which readString copies unchanged, and every count and length within the
// bytes that remain. Bytes in memory that have it can be read in place without a failure to
// expect; anything else goes to the stream readers, which know the exact refusal. Pure
// functions over the bytes; at is the offset read from and stands behind what was checked.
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

// The int32 count of a record's entries, each at least MinRecordBytes long: at most what the
// remaining bytes can hold (a count of 0 or less stands for none). at must leave room for it.
inline bool isPlainCount(const unsigned char* data, int available, int& at, int& count)
{
    count = loadInt32(data + at);
    at += 4;
    if (count <= 0) {
        count = 0;
        return true;
    }
    return count <= (available - at) / MinRecordBytes;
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

// A whole preset (name, item count, items) in the plain form.
inline bool isPlainPreset(const unsigned char* data, int available, int& at)
{
    int count = 0;
    if (!isPlainString(data, available, at) || !isPlainCount(data, available, at, count))
        return false;
    return countPlainItems(data, available, at, count, INT32_MAX) == count;
}

// A whole bank (name, preset count, presets) in the plain form.
inline bool isPlainBank(const unsigned char* data, int available, int& at)
{
    int count = 0;
    if (!isPlainString(data, available, at) || !isPlainCount(data, available, at, count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!isPlainPreset(data, available, at))
            return false;
    return true;
}

// A whole preset list (bank count, banks) in the plain form.
inline bool isPlainList(const unsigned char* data, int available)
{
    int at = 0;
    int count = 0;
    if (available < 4 || !isPlainCount(data, available, at, count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!isPlainBank(data, available, at))
            return false;
    return true;
}

} // namespace lumo::presetform
