#pragma once
// Helpers shared by the tools tests.
#include "DescriptionTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xmlc_test {

using Bytes = std::vector<unsigned char>;

// Compiles XML text; fails the calling test with the compiler's message.
Bytes compile(std::string_view xml);

// Parses XML text into a tree; fails the calling test with the parser's message.
lumo::xmlc::Record parse(std::string_view xml);

// The error of parsing and writing xml; empty when both succeed.
std::string compileError(std::string_view xml);

std::string readFixture(const std::string& name);

// Little-endian appenders for hand-written expected data.
inline void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void put32(Bytes& b, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8)
        b.push_back(static_cast<unsigned char>(u >> s));
}
inline void putText(Bytes& b, std::string_view text)
{
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

} // namespace xmlc_test
