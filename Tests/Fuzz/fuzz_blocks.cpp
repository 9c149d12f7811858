// Arbitrary bytes for the compressed-block readers. The first byte picks the form (zlib or
// LZF), the source (embedded bytes in place, a memory reader, a stream without positions), and
// whether the header checksum is made to match so that the lengths and the packed data get
// exercised; with bit 0x40 the rest is instead a payload that must survive both writers.
// Every read either fails with an error chain or delivers exactly the stated length.
#include "FuzzSupport.h"
#include "ErrorCodes.h"
#include "CMemoryReader.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace lumo;
using fuzz::check;
using fuzz::PlainStream;

namespace {

uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
}

void storeLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void readBlocks(CInputStream& stream, bool lzf, int tag, int statedLength)
{
    // An LZF block ends exactly, so a second one may follow; a zlib block is the last item.
    for (int block = 0; block < (lzf ? 2 : 1); ++block) {
        CBuffer<unsigned char, 48> out;
        const long error = lzf ? stream.readCompressedDataLZF(out, tag) : stream.readCompressedData(out, tag);
        if (isError(error))
            return;
        if (block == 0)
            check(out.getCapacity() == statedLength);
    }
}

void roundTrip(const unsigned char* data, int size)
{
    CBuffer<unsigned char, 48> payload;
    payload.allocinit(size);
    if (size > 0)
        std::memcpy(payload.getPtr(), data, static_cast<size_t>(size));
    for (bool lzf : { false, true }) {
        CWriteSeqBuffer seq(256);
        check((lzf ? seq.writeCompressedDataLZF(payload, 7) : seq.writeCompressedData(payload, 7)) == 0);
        CBuffer<unsigned char, 48> stored;
        seq.moveToBuffer(stored);
        CMemoryReader reader(stored);
        CBuffer<unsigned char, 48> back;
        check((lzf ? reader.readCompressedDataLZF(back, 7) : reader.readCompressedData(back, 7)) == 0);
        check(back.getCapacity() == size);
        check(size == 0 || std::memcmp(back.getPtr(), data, static_cast<size_t>(size)) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const unsigned mode = data[0];
    const int length = static_cast<int>(size - 1);
    if (mode & 0x40) {
        roundTrip(data + 1, length);
        return 0;
    }
    const bool lzf = mode & 1;
    const int source = static_cast<int>((mode >> 1) & 3) % 3;
    // An exact heap copy, so any read past the block's bytes is caught.
    std::vector<unsigned char> bytes(data + 1, data + size);
    const int headerLengths = lzf ? 8 : 4;
    int tag = 0x73727061;
    int statedLength = -1;
    if (length >= 4 + headerLengths + 4) {
        tag = static_cast<int>(le32(bytes.data()));
        statedLength = static_cast<int>(le32(bytes.data() + 4));
        if (mode & 0x08)
            storeLE32(bytes.data() + 4 + headerLengths,
                static_cast<uint32_t>(adler32(1, bytes.data() + 4, static_cast<uInt>(headerLengths))));
    }
    if (source == 0) {
        CMemoryReaderStatic reader(bytes.data(), length);
        readBlocks(reader, lzf, tag, statedLength);
    } else if (source == 1) {
        CMemoryReader reader(bytes.data(), length);
        readBlocks(reader, lzf, tag, statedLength);
    } else {
        PlainStream stream(bytes.data(), length);
        readBlocks(stream, lzf, tag, statedLength);
    }
    return 0;
}
