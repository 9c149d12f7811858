#pragma once
// Bounds for the readers of data sets that come from outside: every count a set stream states
// is checked against the bytes that remain before anything is allocated for it. A stream that
// cannot tell its size (no positions) is read in bounded pieces instead, so that a forged count
// costs no more memory than the data actually behind it.
#include "CBuffer.h"

namespace lumo {

class CInputStream;
class COutputStream;

namespace datasetstreams {

// Bytes left in a stream that knows its position and size; -1 when it cannot tell.
long long remainingBytes(CInputStream& stream);

// 0 when count items of at least itemBytes bytes each can still come from the stream (always
// when the stream cannot tell); otherwise an error naming what was counted ("Image", "Range"...).
long checkCount(CInputStream& stream, const char* what, long long count, int itemBytes);

// The int32 version that starts a graphic data set; current is true only for version 1 (a set
// of any other version is left empty, or as it was, and its load succeeds).
long readVersion(CInputStream& stream, bool& current);

// An int32 (or int16) count of items of at least itemBytes bytes each, checked with checkCount;
// a negative count is refused with an error naming what was counted.
long readCount32(CInputStream& stream, const char* what, int itemBytes, int& count);
long readCount16(CInputStream& stream, const char* what, int itemBytes, int& count);

// Exactly count bytes into out (which is emptied first); the count is checked against what
// remains, or the bytes arrive in pieces of at most 64 KiB when the stream cannot tell.
long readBytes(CInputStream& stream, int count, CBuffer<unsigned char, 48>& out);

// An int16 field; a value outside -32768 to 32767 is refused (naming the field) rather than
// stored cut to 16 bits.
long writeInt16(COutputStream& stream, int value, const char* what);

} // namespace datasetstreams
} // namespace lumo
