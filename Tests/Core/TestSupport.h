#pragma once
// Text helpers the core tests share: CString to std::string, the lines or the message of an error
// chain, and a string forced to 32-bit characters. Kept free of gtest and of the object tree.
#include "CString.h"
#include "ErrorCodes.h"

#include <string>
#include <vector>

namespace lumo::testsupport {

// Each character narrowed to a byte: for texts known to be ASCII.
inline std::string str(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.getLength(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

inline std::string utf8Of(const CString& s)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    s.convertToUTF8(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity() - 1));
}

// The lines of an error chain, which is released; nothing for 0.
inline std::vector<std::string> errorLines(long error)
{
    std::vector<std::string> lines;
    CString text;
    if (!isError(error, text, true))
        return lines;
    const std::string all = str(text);
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

// The message line of the chain, which is released; "" for success.
inline std::string messageOf(long error)
{
    CString text;
    if (!isError(error, text, false))
        return "";
    std::string s = utf8Of(text);
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Error lines with the line numbers of position lines left out: "File( 12 ) // x" becomes
// "File( n ) // x", so that tests check the layout of a chain but not where its lines are.
inline std::vector<std::string> positionless(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        const size_t open = line.find("( ");
        const size_t close = line.find(" )");
        if (open != std::string::npos && close != std::string::npos && close > open)
            line = line.substr(0, open) + "( n )" + line.substr(close + 2);
    }
    return lines;
}

// The same text as a 32-bit string, so that both string widths see every case.
inline CString widened(const char* text)
{
    CString s(text);
    s.forceWideCharNoCheck();
    return s;
}

} // namespace lumo::testsupport
