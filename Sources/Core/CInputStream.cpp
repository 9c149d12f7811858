#include "CInputStream.h"

#include "CInputZipStream.h"
#include "CMemoryReader.h"
#include "CPosStream.h"
#include "CString.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"

#include <liblzf/lzf.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CInputStream")

namespace lumo {

namespace {

constexpr int SkipPiece = 32768;

// Most bytes one byte of deflate data can stand for: a 258-byte match in two bits.
constexpr long long MaxDeflateRatio = 1032;
// Most bytes one byte of LZF data can stand for: a 264-byte back reference in three bytes.
constexpr long long MaxLZFRatio = 88;
// First room for the output of a stream that cannot tell how much data it still holds; it
// grows by doubling as data actually arrives.
constexpr int FirstUnboundedRoom = 65536;
// Most bytes real data inflates to per byte of deflate data, with room to spare (a preset store
// of identical presets, the most repetitive the product writes, reaches about 140). A stated
// length that the bytes remaining make at this ratio gets its whole room at once, which spares
// the copies and page faults of growing; a longer one (a forged length, or runs of one byte)
// gets room only as the data arrives, so that it costs no more memory than the data behind it.
constexpr long long PlausibleDeflateRatio = 256;
// The room a buffer of room bytes grows to for wanted of at most length bytes: doubled, or
// what is wanted when that is more, and the whole length once what it would leave is less than
// half the room: growing copies what is held, so a last step of a few bytes would hold the block
// twice. Room is so never more than three times the bytes that arrived.
long long grownRoom(long long room, long long wanted, long long length)
{
    const long long grown = std::min(length, std::max(wanted, 2 * room));
    return length - grown < grown / 2 ? length : grown;
}

// Room from which a block about to be written whole is asked for in huge pages.
constexpr int HugeRoom = 4 << 20;

// Room of several MB about to be written whole: in huge pages where the system gives them on
// request, so that filling it takes tens of page faults instead of thousands (on a virtual
// machine each costs more than inflating its 4 KB). Only whole huge pages inside the block are
// advised; nothing is committed before it is written.
void adviseHugePages(void* block, int length)
{
    if (length < HugeRoom)
        return;
    constexpr uintptr_t Huge = 2 << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + Huge - 1) & ~(Huge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(length)) & ~(Huge - 1);
    // Advice only: where it is refused, the block is as good in small pages.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Walks the counted bytes as readString decodes them: stray bytes are skipped, and a decoded
// zero or a sequence cut by the count ends the text.
template <class Emit>
void walkUTF8(const unsigned char* p, int n, Emit emit)
{
    // A value that no UTF-8 text may hold (a surrogate, or above 0x10FFFF) cannot be written
    // back, so it reads as U+FFFD: a stored record then reads, writes and reads again unchanged.
    for (int code; (code = readCharUTF8(p, n)) != 0;)
        emit((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ? 0xFFFD : code);
}

// ASCII without a zero byte.
bool isPlainASCII(const unsigned char* bytes, int n)
{
    int ascii = 0;
    while (ascii < n && static_cast<unsigned>(bytes[ascii]) - 1u < 0x7Fu)
        ++ascii;
    return ascii == n;
}

// A block's bytes as they inflate into its buffer, read in place by a check before the block is
// whole: a memory reader over the bytes out so far (parsers that walk memory take them as they
// are), which inflates a piece more whenever a read needs bytes beyond them. Its size is the
// stated length, so that counts are bounded by the whole block.
class CInflatingReader : public CMemoryReader {
public:
    // Bytes inflated ahead of what a read needs: parsers walk runs of them in place.
    static constexpr int AheadBytes = 65536;

    CInflatingReader(CInputZipStream& zip, CBuffer<unsigned char, 48>& buffer, int length)
        : zip(zip), buffer(buffer), length(length)
    {
        data = buffer.getPtr();
    }

    long read(void* out, int count) override
    {
        if (long error = inflateFor(count))
            return error;
        return CMemoryReader::read(out, count);
    }
    long skip(int count) override
    {
        if (long error = inflateFor(count))
            return error;
        return CMemoryReader::skip(count);
    }
    long readStreamed(void* out, int& count) override
    {
        count = std::clamp(count, 0, length - position);
        return read(out, count);
    }
    long setPosition(long long value) override
    {
        if (value > position && value <= length)
            if (long error = inflateFor(static_cast<int>(value - position)))
                return error;
        return CMemoryReader::setPosition(value);
    }
    long getSize(long long& value) override
    {
        value = length;
        return 0;
    }

    int getInflated() const { return size; }

private:
    // Bytes out up to count beyond the position (as far as the block goes) and a piece ahead.
    long inflateFor(int count)
    {
        if (count <= size - position)
            return 0;
        const long long wanted = static_cast<long long>(position) + std::max(count, 0) + AheadBytes;
        const int end = static_cast<int>(std::min<long long>(length, wanted));
        if (end > buffer.getCapacity())
            buffer.increaseCapacity(static_cast<int>(grownRoom(buffer.getCapacity(), end, length)));
        if (end <= size)
            return 0;
        if (long error = zip.read(buffer.getPtr() + size, end - size))
            return error;
        data = buffer.getPtr();
        size = end;
        return 0;
    }

    CInputZipStream& zip;
    CBuffer<unsigned char, 48>& buffer;
    int length;
};

} // namespace

long CInputStream::skip(int count)
{
    if (count <= 0)
        return 0;
    CBuffer<unsigned char, 48> scratch;
    scratch.allocinit(std::min(count, SkipPiece));
    while (count > 0) {
        const int piece = std::min(count, SkipPiece);
        if (long error = read(scratch.getPtr(), piece))
            return LUMO_ERROR_PASS(error, getFullName());
        count -= piece;
    }
    return 0;
}

long CInputStream::readStreamed(void* data, int& count)
{
    return read(data, count);
}

long CInputStream::readInt16(int& value)
{
    unsigned char bytes[2];
    if (long error = read(bytes, 2))
        return LUMO_ERROR_PASS(error, getFullName());
    value = static_cast<int16_t>(loadLE16(bytes));
    return 0;
}

long CInputStream::readWord16LE(int& value)
{
    unsigned char bytes[2];
    if (long error = read(bytes, 2))
        return LUMO_ERROR_PASS(error, getFullName());
    value = loadLE16(bytes);
    return 0;
}

long CInputStream::readInt32(int& value)
{
    unsigned char bytes[4];
    if (long error = read(bytes, 4))
        return error;
    value = static_cast<int32_t>(loadLE32(bytes));
    return 0;
}

long CInputStream::readDWord32LE(long long& value)
{
    unsigned char bytes[4];
    if (long error = read(bytes, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    value = loadLE32(bytes);
    return 0;
}

long CInputStream::readDouble(double& value)
{
    unsigned char bytes[8];
    if (long error = read(bytes, 8))
        return LUMO_ERROR_PASS(error, getFullName());
    value = doubleFromBits(loadLE64(bytes));
    return 0;
}

long CInputStream::readString(CString& text)
{
    text.setLengthInitASCII(0);
    int n = 0;
    if (long error = readInt32(n))
        return LUMO_ERROR_PASS(error, getFullName());
    return readStringBytes(n, text);
}

long CInputStream::readRecordString(CString& text)
{
    text.setLengthInitASCII(0);
    int n = 0;
    if (long error = readInt32(n))
        return LUMO_ERROR_PASS(error, getFullName());
    if (n < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readRecordString_NegativeLength Negative string length %1 in a stored record.",
            CString::itos(n));
    return readStringBytes(n, text);
}

long CInputStream::readStringBytes(int n, CString& text)
{
    if (n > MaxStringBytes)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readString_StringDataTooLong String length %1 too long in readString().",
            CString::itos(n));
    if (n <= 0)
        return 0;
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(n);
    if (long error = read(bytes.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());

    // ASCII without a zero byte, what names and keys are, is its own decoding.
    if (isPlainASCII(bytes.getPtr(), n)) {
        std::memcpy(text.setLengthInitASCII(n), bytes.getPtr(), static_cast<size_t>(n));
        return 0;
    }
    // Two passes: the first finds the length and width, so the string is sized once.
    int length = 0;
    bool wide = false;
    measureString(bytes.getPtr(), n, length, wide);
    int i = 0;
    if (wide) {
        wchar_t* out = text.setLengthInitWideChar(length);
        walkUTF8(bytes.getPtr(), n, [&](int code) { out[i++] = static_cast<wchar_t>(code); });
    } else {
        char* out = text.setLengthInitASCII(length);
        walkUTF8(bytes.getPtr(), n, [&](int code) { out[i++] = static_cast<char>(code); });
    }
    return 0;
}

void CInputStream::measureString(const unsigned char* bytes, int n, int& length, bool& wide)
{
    length = 0;
    wide = false;
    if (n <= 0)
        return;
    if (isPlainASCII(bytes, n)) {
        length = n;
        return;
    }
    walkUTF8(bytes, n, [&](int code) {
        ++length;
        wide = wide || code > 255;
    });
}

long CInputStream::readStringField(int size, CString& text)
{
    if (size < 0)
        size = 0;
    char* out = text.setLengthInitASCII(size);
    if (long error = read(out, size))
        return LUMO_ERROR_PASS(error, getFullName());
    text.findZeroAndShrink();
    return 0;
}

long CInputStream::skipData()
{
    int count = 0;
    if (long error = readInt32(count))
        return LUMO_ERROR_PASS(error, getFullName());
    // The count comes from the data: whatever the source, it never moves the reader back.
    if (count < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_skipData_NegativeCount Negative count %1 while skipping data.",
            CString::itos(count));
    return skip(count);
}

long CInputStream::readCompressedHead(int tag, int maxLength, int& n)
{
    n = 0;
    unsigned char head[8];
    if (long error = read(head, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    const int tagRead = static_cast<int32_t>(loadLE32(head));
    if (tagRead != tag)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedData_InvalidData Invalid ID encountered when reading "
            "compressed data (expected %1, read %2).",
            CString::itos(tag), CString::itos(tagRead));
    if (long error = read(head, 8))
        return LUMO_ERROR_PASS(error, getFullName());
    n = static_cast<int32_t>(loadLE32(head));
    const int stored = static_cast<int32_t>(loadLE32(head + 4));
    const int computed = static_cast<int32_t>(adler32(1, head, 4));
    if (stored != computed)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedData_HeadCRC Invalid CRC encountered when reading compressed "
            "data (expected %1, read %2).",
            CString::itos(stored), CString::itos(computed));
    // Only a crafted header has a matching checksum over an impossible length.
    if (n < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedData_InvalidLength Invalid length %1 encountered when reading "
            "compressed data.",
            CString::itos(n));
    if (n > maxLength)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedData_LengthAboveLimit Length %1 encountered when reading "
            "compressed data is above the limit of %2 bytes.",
            CString::itos(n), CString::itos(maxLength));
    const long long remaining = CPosStream::getRemainingBytes(*this);
    if (remaining >= 0 && n > remaining * MaxDeflateRatio)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedData_LengthBeyondData Length %1 encountered when reading "
            "compressed data cannot come from the %2 bytes that remain.",
            CString::itos(n), CString::itos(remaining));
    return 0;
}

long CInputStream::readCompressedData(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength)
{
    return readCompressedData(buffer, tag, maxLength, nullptr);
}

long CInputStream::readCompressedData(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength,
                                      const CBlockCheck& check)
{
    return readCompressedData(buffer, tag, maxLength, &check);
}

long CInputStream::readCompressedData(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength,
                                      const CBlockCheck* check)
{
    int n = 0;
    if (long error = readCompressedHead(tag, maxLength, n))
        return error;
    // Room for a length the data behind it plausibly makes is taken at once; any other grows as
    // the data actually inflates, so that even within the ratio a known size allows, a forged
    // length costs no more memory than the data behind it. Room the caller already holds costs
    // nothing new and is written over (a block read again into the buffer of its last reading is
    // neither grown nor copied).
    if (buffer.getPtr() != nullptr && buffer.getCapacity() >= n) {
        buffer.setCapacity(n);
    } else {
        const long long remaining = CPosStream::getRemainingBytes(*this);
        const bool isPlausible = remaining >= 0 && n <= remaining * PlausibleDeflateRatio;
        buffer.freeData();
        buffer.allocinit(isPlausible ? n : std::min(n, FirstUnboundedRoom));
        adviseHugePages(buffer.getPtr(), buffer.getCapacity());
    }
    CInputZipStream zip;
    long error = zip.open(this);
    int done = 0;
    if (error == 0 && check != nullptr && *check) {
        CInflatingReader block(zip, buffer, n);
        error = (*check)(block);
        done = block.getInflated();
    }
    while (error == 0 && done < n) {
        if (done == buffer.getCapacity())
            buffer.increaseCapacity(static_cast<int>(grownRoom(done, done + 1, n)));
        const int piece = buffer.getCapacity() - done;
        error = zip.read(buffer.getPtr() + done, piece);
        done += piece;
    }
    if (error == 0)
        error = zip.readEnd();
    if (error == 0)
        error = zip.close();
    if (error != 0) {
        buffer.freeData();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CInputStream::readCompressedDataLZF(CBuffer<unsigned char, 48>& buffer, int tag, int maxLength)
{
    unsigned char head[12];
    if (long error = read(head, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    const int tagRead = static_cast<int32_t>(loadLE32(head));
    if (tagRead != tag)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedDataLZF_InvalidData Invalid ID encountered when reading "
            "compressed data (expected %1, read %2).",
            CString::itos(tag), CString::itos(tagRead));
    if (long error = read(head, 12))
        return LUMO_ERROR_PASS(error, getFullName());
    const int n = static_cast<int32_t>(loadLE32(head));
    const int m = static_cast<int32_t>(loadLE32(head + 4));
    const int stored = static_cast<int32_t>(loadLE32(head + 8));
    const int computed = static_cast<int32_t>(adler32(1, head, 8));
    if (stored != computed)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedDataLZF_HeadCRC Invalid CRC encountered when reading "
            "compressed data (expected %1, read %2).",
            CString::itos(stored), CString::itos(computed));
    // Every packed byte yields at least one byte and at most MaxLZFRatio; only a crafted header
    // (its checksum matches) breaks that.
    if (n < 0 || m < 0 || (n == 0) != (m == 0) || n > m * MaxLZFRatio)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedDataLZF_InvalidLength Invalid lengths encountered when "
            "reading compressed data (unpacked %1, packed %2).",
            CString::itos(n), CString::itos(m));
    if (n > maxLength)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedDataLZF_LengthAboveLimit Length %1 encountered when reading "
            "compressed data is above the limit of %2 bytes.",
            CString::itos(n), CString::itos(maxLength));
    const long long remaining = CPosStream::getRemainingBytes(*this);
    if (remaining >= 0 && m > remaining)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedDataLZF_EOF Premature end of data when reading compressed "
            "data (packed %1, remaining %2).",
            CString::itos(m), CString::itos(remaining));
    if (n == 0) {
        buffer.freeData();
        buffer.allocinit(0);
        return 0;
    }

    // Embedded bytes are unpacked where they lie; they are known to hold all m packed bytes.
    const unsigned char* packed = remaining >= 0 ? getDataPtr() : nullptr;
    CBuffer<unsigned char, 48> scratch;
    if (packed == nullptr) {
        // Room for the packed bytes grows as they arrive when the stream cannot vouch for m.
        scratch.allocinit(remaining >= 0 ? m : std::min(m, FirstUnboundedRoom));
        int done = 0;
        while (done < m) {
            if (done == scratch.getCapacity())
                scratch.increaseCapacity(static_cast<int>(std::min<long long>(m, 2LL * done)));
            const int piece = scratch.getCapacity() - done;
            if (long error = read(scratch.getPtr() + done, piece))
                return LUMO_ERROR_PASS(error, getFullName());
            done += piece;
        }
        packed = scratch.getPtr();
    }
    buffer.freeData();
    buffer.allocinit(n);
    adviseHugePages(buffer.getPtr(), n);
    const unsigned int unpacked =
        lzf_decompress(packed, static_cast<unsigned int>(m), buffer.getPtr(), static_cast<unsigned int>(n));
    if (unpacked != static_cast<unsigned int>(n)) {
        buffer.freeData();
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readCompressedDataLZF_Unpack Invalid compressed data encountered when "
            "reading compressed data (expected %1 bytes, unpacked %2).",
            CString::itos(n), CString::itos(static_cast<long long>(unpacked)));
    }
    if (scratch.getPtr() == nullptr) {
        if (long error = skip(m)) {
            buffer.freeData();
            return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

} // namespace lumo
