#pragma once
// The stored forms' little-endian fields, written by hand: for tests and benchmarks that make
// stores, bank lists and presets byte by byte, including ones the product would never write.
#include <cstdint>
#include <string>

namespace dravelhost::test::storedform {

inline void putI32(std::string& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A length-prefixed text.
inline void putText(std::string& out, const std::string& text)
{
    putI32(out, static_cast<int32_t>(text.size()));
    out += text;
}

} // namespace dravelhost::test::storedform
