#pragma once
// The framework's string type; see CStringBase.h for the storage rules.
#include "CBuffer.h"
#include "CStringBase.h"

namespace lumo {

template <class T, int N>
class CArray;
template <class T, int N>
class CStructArray;

class CString : public CStringBase<CLumoMemAllocator, 27, CString> {
public:
    using Base = CStringBase<CLumoMemAllocator, 27, CString>;

    constexpr CString() = default;
    // An 8-bit copy of the bytes (codes 0 to 255; no UTF-8 decoding).
    CString(const char* text);
    // A 32-bit copy of the codes, whatever their values.
    explicit CString(const wchar_t* text);
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    ~CString() = default;

    CString& operator=(const CString& other)
    {
        Base::operator=(other);
        return *this;
    }
    CString& operator=(CString&& other) noexcept
    {
        Base::operator=(static_cast<Base&&>(other));
        return *this;
    }
    CString& operator=(const char* text);

    // Appends the pieces between separator codes to out (emptied first with clearFirst):
    // "a,,b" gives "a", "", "b" ("a", "b" when skipEmpty); "a," gives "a", "".
    void split(CStructArray<CString, 32>& out, int separator, bool skipEmpty, bool clearFirst) const;
    // Replaces this string with the items joined by the separator code (a code above 255 makes
    // the result 32-bit).
    void join(const CStructArray<CString, 32>& items, int separator);

    // A copy in which "%%" becomes '%' and %1 to %9 become the text of argument 1 to 9 (nothing
    // for a missing argument); any other character after '%' is dropped with it.
    CString substArgs(const CArray<const CString*, 32>& args) const;
    CString substArgs(const CString* const* args, int count) const;

    // The UTF-8 encoding followed by one zero byte; the blob's capacity (its length) counts the
    // zero. Codes that are not Unicode scalar values (surrogates, above 0x10FFFF, negative) are
    // left out.
    void convertToUTF8(CBuffer<unsigned char, 48, CLumoMemAllocator>& out) const;
    // A path is bytes on this system: the same encoding, except that a code PathByteBase + b
    // (b from 0x80 to 0xFF) is the raw byte b again, so a name read by assignPathBytes reaches
    // the system call unchanged. Backslashes stay: they are ordinary bytes of a name here.
    void convertToUTF8Path(CBuffer<unsigned char, 48, CLumoMemAllocator>& out) const;
    // Replaces the content with a path's zero-terminated bytes: well-formed UTF-8 becomes its
    // characters and every other byte b the code PathByteBase + b (a lone low surrogate, which
    // no decoded text holds), so no byte of the name is lost.
    void assignPathBytes(const unsigned char* bytes);

    static constexpr int PathByteBase = 0xDC00;
};

// The specialisation is declared before the instantiation declaration, which would otherwise
// instantiate the member's generic definition first.
template <>
const CString CStringBase<CLumoMemAllocator, 27, CString>::EmptyString;
extern template class CStringBase<CLumoMemAllocator, 27, CString>;

// A string made from the bytes with the other appended.
CString operator+(const char* text, const CString& other);

// Decodes one character of UTF-8 at p and moves p past it. Lenient: bytes that cannot start a
// character are skipped, continuation bytes are not checked and overlong forms are accepted.
// Returns 0 at the terminating zero, or when a sequence would run past it (p then rests on the
// zero).
int readCharUTF8(const unsigned char*& p);
// The same within left bytes, decreasing left by the bytes consumed; returns 0 and consumes
// nothing when left is 0 or the character's sequence is longer than left.
int readCharUTF8(const unsigned char*& p, int& left);

} // namespace lumo
