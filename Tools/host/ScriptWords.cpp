#include "ScriptWords.h"

#include <charconv>
#include <cmath>

namespace dravelhost {

std::string_view trimScriptBlanks(std::string_view text)
{
    while (!text.empty() && isScriptBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isScriptBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view nextScriptWord(std::string_view& rest)
{
    rest = trimScriptBlanks(rest);
    size_t end = 0;
    while (end < rest.size() && !isScriptBlank(rest[end]))
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

bool parseScriptNumber(std::string_view text, double& number)
{
    if (text.empty())
        return false;
    double parsed = 0.0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    number = parsed;
    return true;
}

void appendScriptUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace dravelhost
