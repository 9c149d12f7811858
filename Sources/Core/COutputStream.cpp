/*
 * Turns numbers, texts and whole buffers into bytes and passes them to the virtual write() that
 * each concrete sink supplies. Numbers are laid out in a small local array first and go out in one
 * call. Texts are encoded to UTF-8 through a fixed stage; writeString() runs that encoder on a
 * memory stream first to learn the length. The two block writers send a header with a checksum,
 * then the data packed by zlib or LZF.
 */
#include "COutputStream.h"

#include "CInputStream.h"
#include "COutputZipStream.h"
#include "CString.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"

#include <liblzf/lzf.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <type_traits>

LUMO_SOURCE_FILE("Sources/Core/COutputStream")

namespace lumo {

namespace {

constexpr int StageBytes = 128;

} // namespace

long COutputStream::writeInt16(int value)
{
    // Only the low 16 bits are stored: 70000 goes out as 4464.
    unsigned char bytes[2];
    storeLE16(bytes, static_cast<uint16_t>(value));
    return write(bytes, 2);
}

long COutputStream::writeInt32(int value)
{
    unsigned char bytes[4];
    storeLE32(bytes, static_cast<uint32_t>(value));
    return write(bytes, 4);
}

long COutputStream::writeDWord32LE(long long value)
{
    unsigned char bytes[4];
    storeLE32(bytes, static_cast<uint32_t>(value));
    if (long error = write(bytes, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long COutputStream::writeDouble(double value)
{
    unsigned char bytes[8];
    storeLE64(bytes, bitsFromDouble(value));
    return write(bytes, 8);
}

// Encodes up to the terminating zero and calls write() when the stage cannot take the next
// character, so a failure midway leaves earlier pieces in the target. 8-bit characters count as
// code points 0 to 255: 0xE9 becomes C3 A9.
template <class Char>
long COutputStream::writeTextInner(const Char* text, bool withZero)
{
    unsigned char stage[StageBytes];
    int used = 0;
    auto flush = [&]() -> long {
        const int count = used;
        used = 0;
        if (long error = write(stage, count))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    };
    for (const Char* p = text; *p != 0; ++p) {
        const uint32_t c = static_cast<std::make_unsigned_t<Char>>(*p);
        if (c <= 0x7F) {
            if (used == StageBytes)
                if (long error = flush())
                    return error;
            stage[used++] = static_cast<unsigned char>(c);
            continue;
        }
        // The longest form takes 4 bytes: 124 used bytes still leave room for it, 125 do not.
        if (used >= StageBytes - 3)
            if (long error = flush())
                return error;
        if (c <= 0x7FF) {
            stage[used++] = static_cast<unsigned char>(0xC0 | c >> 6);
            stage[used++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c <= 0xFFFF) {
            // Surrogate codes have no valid UTF-8 form and are left out, as are values above
            // 0x10FFFF, which match no branch.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            // Example: 0x20AC becomes E2 82 AC.
            stage[used++] = static_cast<unsigned char>(0xE0 | c >> 12);
            stage[used++] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            stage[used++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            stage[used++] = static_cast<unsigned char>(0xF0 | c >> 18);
            stage[used++] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
            stage[used++] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            stage[used++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    if (withZero) {
        if (used == StageBytes)
            if (long error = flush())
                return error;
        stage[used++] = 0;
    }
    if (used > 0)
        return flush();
    return 0;
}

// The template's body is only in this file, so a further character type needs its own
// instantiation here, or linking fails.
template long COutputStream::writeTextInner<unsigned char>(const unsigned char*, bool);
template long COutputStream::writeTextInner<wchar_t>(const wchar_t*, bool);

long COutputStream::writeString(const CString& text)
{
    // The count goes first, so the text is encoded into memory before anything is written.
    CWriteSeqBuffer encoded(256);
    long error = text.isWideChar()
        ? encoded.writeTextInner(text.getWideCharPtr(), false)
        : encoded.writeTextInner(reinterpret_cast<const unsigned char*>(text.getASCIIPtr()), false);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // This counts encoded bytes, not characters: a text of the single character 0xE9 gives 2.
    const int n = encoded.getWriteSize();
    // A reader refuses longer strings, so storing one would make the whole record unreadable.
    if (n > CInputStream::MaxStringBytes)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_COutputStream_writeString_StringDataTooLong String length %1 too long in writeString().",
            CString::itos(n));
    if ((error = writeInt32(n)) != 0 || (error = encoded.exportToStream(*this)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long COutputStream::writeASCIIString(const CString& text)
{
    if (text.isWideChar())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_COutputStream_writeASCIIString_NotASCIIString Not an ASCII string supplied: %1.", text);
    long error = writeInt32(text.getLength());
    if (error == 0)
        error = write(text.getASCIIPtr(), text.getLength());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long COutputStream::writeCompressedData(const CBuffer<unsigned char, 48>& buffer, int tag)
{
    const int n = buffer.getCapacity();
    // Tag, size and the Adler-32 of the four size bytes; for n = 5 the checksum is 0x00180006. The
    // packed size is not stored, since a zlib stream marks its own end.
    unsigned char head[12];
    storeLE32(head, static_cast<uint32_t>(tag));
    storeLE32(head + 4, static_cast<uint32_t>(n));
    storeLE32(head + 8, static_cast<uint32_t>(adler32(1, head + 4, 4)));
    if (long error = write(head, sizeof head))
        return LUMO_ERROR_PASS(error, getFullName());
    // The compressor writes back into this stream, so its output follows the header. close() has
    // to succeed as well, because it sends the bytes still held back.
    COutputZipStream zip;
    long error = zip.open(this, Z_DEFAULT_COMPRESSION);
    if (error == 0)
        error = zip.write(buffer.getPtr(), n);
    if (error == 0)
        error = zip.close();
    // After a failed open() or close() no target is attached and this close() returns 0 at once;
    // after a failed write() it releases zlib's state.
    if (error != 0) {
        // The block is broken already; finishing the zlib stream would only add to the failure.
        isError(zip.close());
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long COutputStream::writeCompressedDataLZF(const CBuffer<unsigned char, 48>& buffer, int tag)
{
    const int n = buffer.getCapacity();
    // Data that does not compress grows by one control byte per 32 literals; the margin keeps
    // lzf_compress from ever running out of room, which it would report as 0 packed bytes.
    const unsigned long room = static_cast<unsigned long>(n) + static_cast<unsigned long>(n) / 16 + 64;
    CBuffer<unsigned char, 48> packed;
    // For 3200 bytes the room is 3200 + 200 + 64 = 3464, while storing them all as literals takes
    // 3300. The cap keeps the value within an int.
    packed.allocinit(static_cast<int>(std::min<unsigned long>(room, INT_MAX)));
    const unsigned int m = n > 0 ? lzf_compress(buffer.getPtr(), static_cast<unsigned int>(n), packed.getPtr(),
                                       static_cast<unsigned int>(packed.getCapacity()))
                                 : 0;
    // A packed size of 0 is a failure only when there was input; an empty buffer gives a header
    // with two zero sizes and no data.
    if ((n > 0 && m == 0) || m > static_cast<unsigned int>(INT_MAX))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_COutputStream_writeCompressedDataLZF_Pack LZF compression of %1 bytes failed (packed %2).",
            CString::itos(n), CString::itos(static_cast<long long>(m)));
    // LZF data carries no end mark, so the packed size is stored too. The checksum covers both
    // sizes, but neither the tag nor the data.
    unsigned char head[16];
    storeLE32(head, static_cast<uint32_t>(tag));
    storeLE32(head + 4, static_cast<uint32_t>(n));
    storeLE32(head + 8, m);
    storeLE32(head + 12, static_cast<uint32_t>(adler32(1, head + 4, 8)));
    long error = write(head, sizeof head);
    if (error == 0)
        error = write(packed.getPtr(), static_cast<int>(m));
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
