#pragma once
// The word-level reading that dravel-host's script files share: blanks are spaces and tabs,
// numbers are whole decimal texts (from_chars, so no locale), finite.
#include <cstddef>
#include <string>
#include <string_view>

namespace dravelhost {

inline bool isScriptBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimScriptBlanks(std::string_view text);
// The next word, blanks before it skipped; rest is left after it.
std::string_view nextScriptWord(std::string_view& rest);
// The whole text a finite decimal number.
bool parseScriptNumber(std::string_view text, double& number);
// Takes the next line off the content, without its line feed and a carriage return before it.
std::string_view nextScriptLine(std::string_view& content);
// What is wrong with a line as such (longer than maxBytes, or holding a zero byte); empty when
// nothing is.
std::string scriptLineFault(std::string_view line, size_t maxBytes);
// Appends a code point (at most U+10FFFF) as UTF-8.
void appendScriptUtf8(std::string& text, char32_t c);

} // namespace dravelhost
