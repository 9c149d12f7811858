/*
 * Turns stored bytes into a CString and back, so that malformed bytes survive the round trip.
 * walk() splits the bytes with wellFormed() and emits either a character's code or a held byte;
 * codeBytes() and put() go the other way and must agree on the length of every code, because
 * encode() sizes its buffer from the first and fills it with the second. read() and write() put
 * these conversions behind an int32 count and share one upper limit.
 */
#include "StoredName.h"

#include "ErrorCodes.h"

#include <cstring>

LUMO_SOURCE_FILE("Sources/Audio/StoredName")

namespace lumo::storedname {

namespace {

// The length of the well-formed character at p within n bytes (no NUL, overlong form, surrogate
// or code above 0x10FFFF) with its code, or 0 when the byte at p does not start one.
int wellFormed(const unsigned char* p, int n, int& code)
{
    const unsigned char b = p[0];
    // A NUL is reported as not well formed, so walk() holds it as 0xDC00 and the name has no zero
    // code inside it.
    if (b < 0x80) {
        code = b;
        return b != 0 ? 1 : 0;
    }
    int following = 0;
    // 0xC0 and 0xC1 could start only overlong forms, and bytes above 0xF4 only codes past
    // 0x10FFFF, so neither is taken as a lead byte.
    if (b >= 0xC2 && b <= 0xDF) {
        following = 1;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        following = 2;
        code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        following = 3;
        code = b & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop so that a character cut off at the end never reads past the n bytes.
    if (following >= n)
        return 0;
    for (int i = 1; i <= following; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        code = code << 6 | (p[i] & 0x3F);
    }
    // Indexed by the number of following bytes. E0 80 80 gives code 0, below 0x800, and is refused
    // as overlong.
    static constexpr int Smallest[4] = { 0, 0x80, 0x800, 0x10000 };
    if (code < Smallest[following] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return following + 1;
}

// Calls emit with every code of the name the bytes hold.
template <class Emit>
void walk(const unsigned char* bytes, int n, Emit emit)
{
    int code = 0;
    for (int at = 0; at < n;) {
        const int length = wellFormed(bytes + at, n - at, code);
        // A failed sequence gives up only its first byte, and the next byte is tried afresh: E2 82
        // 41 becomes 0xDCE2, 0xDC82 and 0x41, so the letter is kept.
        emit(length > 0 ? code : ByteBase + bytes[at]);
        at += length > 0 ? length : 1;
    }
}

bool isPlainASCII(const unsigned char* bytes, int n)
{
    for (int i = 0; i < n; ++i)
        if (bytes[i] == 0 || bytes[i] >= 0x80)
            return false;
    return true;
}

// Bytes of the code as encode() writes it.
int codeBytes(long code)
{
    // Must come before the surrogate test below, which covers the same codes and would count a
    // held byte as nothing.
    if (isHeldByte(code))
        return 1;
    // Without this a negative code would pass the next test and count as one byte.
    if (code < 0)
        return 0;
    if (code < 0x80)
        return 1;
    if (code < 0x800)
        return 2;
    if (code < 0x10000)
        return code >= 0xD800 && code <= 0xDFFF ? 0 : 3;
    return code <= 0x10FFFF ? 4 : 0;
}

unsigned char* put(long code, unsigned char* to)
{
    // Case 0 takes both held bytes and codes that codeBytes() counts as nothing; only a held byte
    // is written there, as its original value.
    switch (isHeldByte(code) ? 0 : codeBytes(code)) {
    case 0:
        if (isHeldByte(code))
            *to++ = static_cast<unsigned char>(code - ByteBase);
        break;
    case 1:
        *to++ = static_cast<unsigned char>(code);
        break;
    case 2:
        *to++ = static_cast<unsigned char>(0xC0 | code >> 6);
        *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
    case 3:
        *to++ = static_cast<unsigned char>(0xE0 | code >> 12);
        *to++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
    default:
        *to++ = static_cast<unsigned char>(0xF0 | code >> 18);
        *to++ = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
        *to++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
    }
    return to;
}

} // namespace

void decode(const unsigned char* bytes, int n, CString& name)
{
    if (n <= 0) {
        name.setLengthInitASCII(0);
        return;
    }
    // ASCII, what names mostly are, is its own decoding.
    if (isPlainASCII(bytes, n)) {
        std::memcpy(name.setLengthInitASCII(n), bytes, static_cast<size_t>(n));
        return;
    }
    // Sized first, so that the string is made once at its width.
    int length = 0;
    // Codes up to 255 fit a narrow string. Any held byte is at least 0xDC00, so a name with one
    // always becomes wide.
    bool wide = false;
    walk(bytes, n, [&](int code) {
        ++length;
        wide = wide || code > 255;
    });
    int i = 0;
    if (wide) {
        wchar_t* out = name.setLengthInitWideChar(length);
        walk(bytes, n, [&](int code) { out[i++] = static_cast<wchar_t>(code); });
    } else {
        char* out = name.setLengthInitASCII(length);
        walk(bytes, n, [&](int code) { out[i++] = static_cast<char>(code); });
    }
}

long long encodedBytes(const CString& name)
{
    long long size = 0;
    for (int i = 0; i < name.getLength(); ++i)
        size += codeBytes(static_cast<long>(name[i]));
    return size;
}

void encode(const CString& name, CBuffer<unsigned char, 48, CLumoMemAllocator>& out)
{
    out.allocinit(static_cast<int>(encodedBytes(name)));
    unsigned char* to = out.getPtr();
    for (int i = 0; i < name.getLength(); ++i)
        to = put(static_cast<long>(name[i]), to);
}

long read(CInputStream& stream, CString& name)
{
    // Cleared first, so that every failure below leaves an empty name rather than the caller's old
    // one.
    name.setLengthInitASCII(0);
    int n = 0;
    if (long error = stream.readInt32(n))
        return LUMO_ERROR_PASS(error, getFullName());
    if (n < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readRecordString_NegativeLength Negative string length %1 in a stored record.",
            CString::itos(n));
    // Refused before the allocation, so a damaged count cannot ask for a huge buffer.
    if (n > CInputStream::MaxStringBytes)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CInputStream_readString_StringDataTooLong String length %1 too long in readString().",
            CString::itos(n));
    if (n == 0)
        return 0;
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(n);
    if (long error = stream.read(bytes.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());
    decode(bytes.getPtr(), n, name);
    return 0;
}

long write(COutputStream& stream, const CString& name)
{
    // The count goes first, so the name is encoded before anything is written.
    CBuffer<unsigned char, 48> bytes;
    encode(name, bytes);
    // encode() allocates exactly the encoded size, so the capacity is the byte count.
    const int n = bytes.getCapacity();
    // A reader refuses longer names, so storing one would make the whole record unreadable.
    if (n > CInputStream::MaxStringBytes)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_COutputStream_writeString_StringDataTooLong String length %1 too long in writeString().",
            CString::itos(n));
    long error = stream.writeInt32(n);
    // An empty name is stored as the count 0 alone, which read() accepts without reading further.
    if (error == 0 && n > 0)
        error = stream.write(bytes.getPtr(), n);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool holdsBytes(const CString& name)
{
    // A narrow string cannot hold codes from 0xDC00 up, so it needs no scan.
    if (!name.isWideChar())
        return false;
    for (int i = 0; i < name.getLength(); ++i)
        if (isHeldByte(static_cast<long>(name[i])))
            return true;
    return false;
}

CString shown(const CString& name)
{
    if (!holdsBytes(name))
        return name;
    CString out;
    const int length = name.getLength();
    wchar_t* codes = out.setLengthInitWideChar(length);
    // Codes are replaced one for one, so the length and the position of every other character stay
    // the same.
    for (int i = 0; i < length; ++i)
        codes[i] = isHeldByte(static_cast<long>(name[i])) ? Replacement : static_cast<wchar_t>(name[i]);
    return out;
}

} // namespace lumo::storedname
