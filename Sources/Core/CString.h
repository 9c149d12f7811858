#pragma once
// The framework's string type; see CStringBase.h for the storage rules.
#include "CStringBase.h"

namespace lumo {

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

    // A copy in which "%%" becomes '%' and %1 to %9 become the text of argument 1 to 9 (nothing
    // for a missing argument); any other character after '%' is dropped with it.
    CString substArgs(const CString* const* args, int count) const;
};

extern template class CStringBase<CLumoMemAllocator, 27, CString>;
template <>
const CString CStringBase<CLumoMemAllocator, 27, CString>::EmptyString;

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
