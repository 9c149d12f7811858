#pragma once
// Root of every byte source: memory, files, resources and the zlib inflater. Every format of the
// framework is read through the primitive decoders below; all multi-byte values are
// little-endian. Every operation returns 0 or an error chain; nothing is thrown, and a stream
// stays usable after a failure.
#include "CBuffer.h"

#include <functional>

namespace lumo {

class CString;

class CInputStream : public CCheckedObject {
public:
    // Longest UTF-8 form of a counted string, in bytes.
    static constexpr int MaxStringBytes = 61440;

    virtual ~CInputStream() = default;

    // The bytes at the current position when they stay valid for the life of the program
    // (embedded resources); null for every other stream.
    virtual const unsigned char* getDataPtr() const { return nullptr; }
    // Moves forward by count bytes; this form reads and drops them.
    virtual long skip(int count);
    // Exactly count bytes, or an error.
    virtual long read(void* data, int count) = 0;
    // Up to count bytes; count becomes the number delivered. This form reads exactly count.
    virtual long readStreamed(void* data, int& count);

    long readInt16(int& value);
    long readWord16LE(int& value);
    long readInt32(int& value);
    long readDWord32LE(long long& value);
    long readDouble(double& value);
    // int32 byte count, then that many bytes of UTF-8; counts above MaxStringBytes are refused.
    long readString(CString& text);
    // readString for stored records whose writers never put a count below zero (names and keys
    // of presets and banks): such a count is damage, refused, not an empty string.
    long readRecordString(CString& text);
    // Exactly size bytes of 8-bit text, cut at the first zero byte.
    long readStringField(int size, CString& text);
    // An int32 count, then skips that many bytes.
    long skipData();

    // Largest unpacked length of a compressed block unless the caller gives its own: a few
    // bytes from a user (a preset, a state chunk) must not claim the host's memory.
    static constexpr int MaxBlockLength = 256 << 20;

    // One compressed block with the expected tag; the buffer receives exactly its bytes (in the
    // storage it holds when that has room for them, else in new storage: of the stated length
    // when the bytes that remain plausibly make it, else growing as they come; empty after a
    // failure). A zlib block may consume bytes after its end, so it is the last item of its
    // stream; an LZF block ends exactly. A stated length above maxLength is refused.
    long readCompressedData(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength = MaxBlockLength);
    // A reader of a block's bytes while they inflate: it may stop the block before the rest
    // inflates, by returning an error.
    using CBlockCheck = std::function<long(CInputStream& block)>;
    // readCompressedData with the check reading the block first, from a memory reader over the
    // bytes inflated so far (inflating more as it reads on; its size is the stated length): an
    // error of the check fails the read there, and the block is kept only when the check passes.
    long readCompressedData(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength, const CBlockCheck& check);
    // The head of a zlib block as readCompressedData checks it; length receives the stated
    // unpacked length, and the zlib stream follows.
    long readCompressedHead(int tag, int maxLength, int& length);
    long readCompressedDataLZF(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength = MaxBlockLength);

    // What readString makes of n bytes of UTF-8: its length in characters and whether it is
    // held as 32-bit characters (one of them above 255).
    static void measureString(const unsigned char* bytes, int n, int& length, bool& wide);

private:
    // readString's work once the count n has been read.
    long readStringBytes(int n, CString& text);
    long readCompressedData(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength, const CBlockCheck* check);
};

} // namespace lumo
