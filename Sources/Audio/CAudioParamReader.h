#pragma once
// The checks every reader of parameter data from outside the running program shares: item
// tables, change records, data sets, descriptions, presets, banks and preset lists come from
// files, state chunks, application data and editor messages, so no count in them is trusted.
//
// A count is refused, with a message naming its field, when it lies outside the range its
// format allows or when the stream knows its size and the bytes that the counted items need
// at the least are not there. Values are read in bounded pieces into storage that grows as
// they arrive, so a forged count on a stream that cannot tell its size costs no more memory
// than the bytes actually behind it.
//
// A reader is made on the stack over the stream of one load; it finds out once whether the
// stream knows its size.
#include "CBuffer.h"
#include "CInputStream.h"

#include <bit>
#include <cstdint>

namespace lumo {

class CPosStream;

class CAudioParamReader {
public:
    // Most values one read takes at once from a stream that cannot vouch for a count.
    static constexpr int PieceValues = 8192;
    // Most doubles one run of values may hold: 2 GiB of data.
    static constexpr long long MaxValueCount = 1LL << 28;
    // Most bytes handed to one read call.
    static constexpr int MaxReadBytes = 1 << 24;

    explicit CAudioParamReader(CInputStream& stream);
    CAudioParamReader(const CAudioParamReader&) = delete;
    CAudioParamReader& operator=(const CAudioParamReader&) = delete;

    CInputStream& getStream() const { return stream; }
    // Bytes left in the stream, or -1 when it cannot tell (a stream without positions).
    long long remainingBytes() const;

    // "Invalid <field> <value> encountered (allowed: lo to hi)." for a value outside lo ... hi.
    static long checkRange(long long value, const char* field, long long lo, long long hi);
    // "... (allowed: lo or more)." for a value below lo.
    static long checkMinimum(long long value, const char* field, long long lo);
    // An element size read from a stream: at least 1, and exactly 1 for item keys.
    static long checkElementSize(long long elementSize, bool itemKeys);
    // Refuses count items of at least bytesEach bytes each when the stream knows it holds fewer.
    long checkBytes(long long count, const char* field, long long bytesEach) const;

    // An int32 count checked against lo ... hi (no upper bound for INT32_MAX) and against the
    // bytes that remain.
    long readCount(int& count, const char* field, long long lo, long long hi, long long bytesEach);
    // Refuses bytes left after what was the whole content (a record that fills a block): data
    // behind it is damage, not padding. A stream that cannot tell passes.
    long checkEnd(const char* field) const;

    // count (at most MaxValueCount) little-endian values of T (double, int32_t or a byte). room(n)
    // must return storage for at least n values, keeping the ones already there; it is asked for
    // all count at once when the stream knows its size (the caller has checked the bytes), else
    // for a growing amount as pieces arrive. The values read before a failure stay.
    template <class T, class Room>
    long readValues(long long count, Room room);

    // count bytes into the buffer, grown in pieces as for readValues; the buffer is exactly count
    // bytes long on success and empty after a failure.
    long readBytes(CBuffer<unsigned char, 48>& out, int count);

private:
    long readPiece(void* data, int count);
    template <class T>
    static void fromLittleEndian(T* values, int count);

    CInputStream& stream;
    CPosStream* positioned;
};

template <class T, class Room>
long CAudioParamReader::readValues(long long count, Room room)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8, "bytes, 32-bit and 64-bit values only");
    if (count <= 0)
        return 0;
    long long capacity = remainingBytes() >= 0 ? count : (count < PieceValues ? count : PieceValues);
    T* values = room(static_cast<int>(capacity));
    for (long long done = 0; done < count;) {
        if (done == capacity) {
            capacity = count < 2 * capacity ? count : 2 * capacity;
            values = room(static_cast<int>(capacity));
        }
        const long long most = MaxReadBytes / static_cast<int>(sizeof(T));
        const long long piece = capacity - done < most ? capacity - done : most;
        if (const long error = readPiece(values + done, static_cast<int>(piece * sizeof(T))))
            return error;
        fromLittleEndian(values + done, static_cast<int>(piece));
        done += piece;
    }
    return 0;
}

template <class T>
void CAudioParamReader::fromLittleEndian(T* values, int count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < count; ++i) {
            if constexpr (sizeof(T) == 8)
                values[i] = std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(values[i])));
            else if constexpr (sizeof(T) == 4)
                values[i] = std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(values[i])));
        }
    } else {
        (void)values;
        (void)count;
    }
}

} // namespace lumo
