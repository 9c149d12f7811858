#pragma once
// Root of every byte sink. Values are written little-endian; every operation returns 0 or an
// error chain, and a failed write leaves in the target whatever went out before it.
#include "CBuffer.h"

namespace lumo {

class CString;

class COutputStream : public CCheckedObject {
public:
    virtual ~COutputStream() = default;

    // All count bytes, or an error.
    virtual long write(const void* data, int count) = 0;

    long writeInt16(int value);
    long writeInt32(int value);
    // The low 32 bits.
    long writeDWord32LE(long long value);
    long writeDouble(double value);
    // int32 byte count and the UTF-8 bytes. A text whose UTF-8 form is longer than a reader
    // accepts is refused here and nothing is written.
    long writeString(const CString& text);
    // int32 character count and the 8-bit characters as they are; 32-bit text is refused.
    long writeASCIIString(const CString& text);
    // Zero-terminated text as UTF-8 without a count; withZero adds a zero byte.
    template <class Char>
    long writeTextInner(const Char* text, bool withZero);

    // The buffer's bytes as one compressed block.
    long writeCompressedData(const CBuffer<unsigned char, 48>& buffer, int tag);
    long writeCompressedDataLZF(const CBuffer<unsigned char, 48>& buffer, int tag);
};

extern template long COutputStream::writeTextInner<unsigned char>(const unsigned char*, bool);
extern template long COutputStream::writeTextInner<wchar_t>(const wchar_t*, bool);

} // namespace lumo
