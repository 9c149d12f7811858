/*
 * Cuts script text into lines and words and reads numbers from them. The views returned point into
 * the caller's text, which must outlive them. nextScriptLine and nextScriptWord shorten the view
 * they are given, so repeated calls walk through the text.
 */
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
    // Blanks at the end go as well, so an empty word means that nothing is left.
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
    // Trailing text, as in "1.5x", is refused, and so is "inf", which from_chars accepts; number
    // then keeps its old value.
    if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    number = parsed;
    return true;
}

std::string_view nextScriptLine(std::string_view& content)
{
    // Without a feed the rest is the last line. An empty line also comes back empty, so a loop
    // must test content for its end.
    const size_t feed = content.find('\n');
    std::string_view line = content.substr(0, feed);
    content.remove_prefix(feed == std::string_view::npos ? content.size() : feed + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string scriptLineFault(std::string_view line, size_t maxBytes)
{
    if (line.size() > maxBytes)
        return "the line is longer than " + std::to_string(maxBytes) + " bytes";
    if (line.find('\0') != std::string_view::npos)
        return "the line holds a zero byte";
    return std::string();
}

// Lead byte first, then six bits a byte: U+20AC becomes E2 82 AC.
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
