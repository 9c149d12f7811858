// UTF-8 decoding into the string and 8-bit conversion.
#include "CString.h"

#include "Fatal.h"

#include <climits>

namespace lumo {

#define LUMO_STRING_TEMPLATE template <class Allocator, int InlineBytes, class Derived>
#define LUMO_STRING CStringBase<Allocator, InlineBytes, Derived>

namespace {

// The bits a lead byte contributes and how many bytes follow it; -1 for a byte that cannot
// start a character (a lone continuation byte, 0xF8 to 0xFF).
inline int leadByte(unsigned char b, int& code)
{
    if (b >= 0xC0 && b <= 0xDF) {
        code = b & 0x1F;
        return 1;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        code = b & 0x0F;
        return 2;
    }
    if (b >= 0xF0 && b <= 0xF7) {
        code = b & 0x07;
        return 3;
    }
    return -1;
}

inline int decodeZeroTerminated(const unsigned char*& p)
{
    for (;;) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b != 0)
                ++p;
            return b;
        }
        int code = 0;
        const int following = leadByte(b, code);
        if (following < 0) {
            ++p;
            continue;
        }
        for (int i = 1; i <= following; ++i) {
            if (p[i] == 0) { // the text ends inside the sequence
                p += i;
                return 0;
            }
            code = code << 6 | (p[i] & 0x3F);
        }
        p += following + 1;
        return code;
    }
}

} // namespace

int readCharUTF8(const unsigned char*& p)
{
    return decodeZeroTerminated(p);
}

int readCharUTF8(const unsigned char*& p, int& left)
{
    while (left > 0) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            --left;
            return b;
        }
        int code = 0;
        const int following = leadByte(b, code);
        if (following < 0) {
            ++p;
            --left;
            continue;
        }
        if (following + 1 > left)
            return 0;
        for (int i = 1; i <= following; ++i)
            code = code << 6 | (p[i] & 0x3F);
        p += following + 1;
        left -= following + 1;
        return code;
    }
    return 0;
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::assignUTF8(const unsigned char* text)
{
    // Two passes: count the characters and find the widest first, so that the storage is sized
    // once instead of growing (and being copied) every few characters of a long text.
    long count = 0;
    bool needsWide = false;
    for (const unsigned char* p = text;;) {
        const int code = decodeZeroTerminated(p);
        if (code == 0)
            break;
        needsWide = needsWide || code > 255;
        ++count;
    }
    if (count > INT_MAX)
        fatalError("a string longer than its capacity can record");
    if (pointsIntoStorage(text)) {
        const CStringBase copy(*this);
        assignUTF8(reinterpret_cast<const unsigned char*>(copy.data) + (reinterpret_cast<const char*>(text) - data));
        return;
    }

    const int n = static_cast<int>(count);
    const unsigned char* p = text;
    if (needsWide) {
        setLength(0, false);
        if (!wide)
            forceWideCharNoCheck();
        setLength(n, false);
        wchar_t* to = getWideCharPtr();
        for (int i = 0; i < n; ++i)
            to[i] = decodeZeroTerminated(p);
    } else {
        wide = 0;
        setLength(n, false);
        for (int i = 0; i < n; ++i)
            data[i] = static_cast<char>(decodeZeroTerminated(p));
    }
}

LUMO_STRING_TEMPLATE
Derived LUMO_STRING::convertToASCII() const
{
    Derived result;
    char* to = result.setLengthInitASCII(length);
    if (!wide) {
        for (int i = 0; i <= length; ++i)
            to[i] = data[i];
        return result;
    }
    const wchar_t* from = getWideCharPtr();
    for (int i = 0; i < length; ++i)
        to[i] = static_cast<char>(from[i] & 0xFF);
    return result;
}

// ---- Encoding ----

namespace {

// Bytes of the UTF-8 form of a code; 0 for codes that are not Unicode scalar values.
inline int encodedSize(long code)
{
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

inline unsigned char* encode(long code, unsigned char* to)
{
    switch (encodedSize(code)) {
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
    case 4:
        *to++ = static_cast<unsigned char>(0xF0 | code >> 18);
        *to++ = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
        *to++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        *to++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        break;
    default:
        break;
    }
    return to;
}

inline bool isPathByte(long code)
{
    return code >= CString::PathByteBase + 0x80 && code <= CString::PathByteBase + 0xFF;
}

// The length of the well-formed UTF-8 sequence at p (no overlong form, no surrogate, nothing
// above 0x10FFFF) with its code, or 0 when the byte at p does not start one.
int wellFormedSequence(const unsigned char* p, int& code)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        code = b;
        return 1;
    }
    int following = leadByte(b, code);
    if (following < 0)
        return 0;
    for (int i = 1; i <= following; ++i) {
        if ((p[i] & 0xC0) != 0x80) // also stops at the terminating zero
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    static constexpr int Smallest[4] = { 0, 0x80, 0x800, 0x10000 };
    if (code < Smallest[following] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return following + 1;
}

} // namespace

void CString::assignPathBytes(const unsigned char* bytes)
{
    // Built aside: bytes may point into this string.
    CString result;
    bool needsWide = false;
    int code = 0;
    for (const unsigned char* p = bytes; *p != 0;) {
        const int n = wellFormedSequence(p, code);
        needsWide = needsWide || n == 0 || code > 255;
        p += n > 0 ? n : 1;
    }
    if (needsWide)
        result.forceWideCharNoCheck();
    for (const unsigned char* p = bytes; *p != 0;) {
        const int n = wellFormedSequence(p, code);
        result += n > 0 ? code : PathByteBase + *p;
        p += n > 0 ? n : 1;
    }
    *this = static_cast<CString&&>(result);
}

namespace {

// Sized in one pass and written in a second, so the blob never grows while it is written.
template <class C>
void encodeInto(const C* text, int length, bool path, CBuffer<unsigned char, 48, CLumoMemAllocator>& out)
{
    long size = 0;
    for (int i = 0; i < length; ++i)
        size += path && isPathByte(static_cast<long>(text[i])) ? 1 : encodedSize(static_cast<long>(text[i]));
    if (size + 1 > INT_MAX)
        fatalError("a text too long for a byte buffer");
    out.allocinit(static_cast<int>(size) + 1);
    unsigned char* to = out.getPtr();
    for (int i = 0; i < length; ++i) {
        const long code = static_cast<long>(text[i]);
        if (path && isPathByte(code))
            *to++ = static_cast<unsigned char>(code - CString::PathByteBase);
        else
            to = encode(code, to);
    }
    *to = 0;
}

} // namespace

void CString::convertToUTF8(CBuffer<unsigned char, 48, CLumoMemAllocator>& out) const
{
    if (wide)
        encodeInto(getWideCharPtr(), length, false, out);
    else
        encodeInto(reinterpret_cast<const unsigned char*>(data), length, false, out);
}

void CString::convertToUTF8Path(CBuffer<unsigned char, 48, CLumoMemAllocator>& out) const
{
    if (wide)
        encodeInto(getWideCharPtr(), length, true, out);
    else
        encodeInto(reinterpret_cast<const unsigned char*>(data), length, true, out);
}

using StringBase = CStringBase<CLumoMemAllocator, 27, CString>;
template void StringBase::assignUTF8(const unsigned char*);
template CString StringBase::convertToASCII() const;

} // namespace lumo
