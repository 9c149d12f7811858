#pragma once
// The stored forms' little-endian fields, written by hand: for tests and benchmarks that make
// stores, bank lists and presets byte by byte, including ones the product would never write.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// A list of banks of presets without settings: each bank's name, then its presets' names.
inline std::string bankListForm(const std::vector<std::pair<std::string, std::vector<std::string>>>& banks)
{
    std::string out;
    putI32(out, static_cast<int32_t>(banks.size()));
    for (const auto& [bank, presets] : banks) {
        putText(out, bank);
        putI32(out, static_cast<int32_t>(presets.size()));
        for (const std::string& preset : presets) {
            putText(out, preset);
            putI32(out, 0);
        }
    }
    return out;
}

} // namespace dravelhost::test::storedform
