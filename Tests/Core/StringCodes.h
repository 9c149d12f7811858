#pragma once

// A string's character codes, and a 32-bit string made of given codes (whatever their values):
// the string, text-stream and encoding tests state their cases as code lists.
#include "CString.h"

#include <vector>

namespace lumo::stringtest {

inline CString wideText(const std::vector<int>& codes)
{
    CString s;
    wchar_t* w = s.setLengthInitWideChar(static_cast<int>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i)
        w[i] = codes[i];
    return s;
}

inline std::vector<int> codesOf(const CString& s)
{
    std::vector<int> codes;
    for (int i = 0; i < s.getLength(); ++i)
        codes.push_back(s[i]);
    return codes;
}

} // namespace lumo::stringtest
