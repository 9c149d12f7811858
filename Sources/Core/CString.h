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
};

extern template class CStringBase<CLumoMemAllocator, 27, CString>;
template <>
const CString CStringBase<CLumoMemAllocator, 27, CString>::EmptyString;

// A string made from the bytes with the other appended.
CString operator+(const char* text, const CString& other);

} // namespace lumo
