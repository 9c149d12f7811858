/*
 * Turns description text into lines of tokens, and single tokens into numbers. readDescription
 * loads a whole file and hands it to parseDescription, which keeps the lines that hold at least
 * one token together with their place in the file, so that descriptionError can point to them
 * later. The number parsers work on single tokens and leave the caller's value untouched when they
 * refuse one.
 */
#include "GfxDescription.h"

#include "CString.h"
#include "ToolMain.h"
#include "ErrorCodes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

LUMO_SOURCE_FILE("Tools/gfx/GfxDescription")

namespace lumo::gfx {

long descriptionError(const std::string& source, const DescriptionLine& line, const std::string& problem)
{
    return LUMO_ERROR(0, getFullName(), "@lumostr_GfxDescription_Line %1, line %2: %3", generators::textOf(source),
                      CString::itos(line.number), generators::textOf(problem));
}

long parseDescription(const std::string& text, const std::string& source, std::vector<DescriptionLine>& lines)
{
    lines.clear();
    std::istringstream in(text);
    std::string raw;
    // One object serves the whole text, so the count runs on over blank and comment lines that are
    // not kept.
    DescriptionLine line;
    while (std::getline(in, raw)) {
        ++line.number;
        line.tokens.clear();
        for (size_t i = 0; i < raw.size();) {
            const char c = raw[i];
            if (c == '#')
                break;
            // Files are read in binary, so the carriage return of a CRLF line end can arrive here
            // and counts as a blank.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if (c == '"') {
                const size_t end = raw.find('"', i + 1);
                if (end == std::string::npos)
                    return descriptionError(source, line, "unterminated quote");
                line.tokens.push_back(raw.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            // A quote opens a quoted token only at a token's start: a"b c" gives the two tokens
            // a"b and c".
            size_t end = i;
            while (end < raw.size() && raw[end] != ' ' && raw[end] != '\t' && raw[end] != '\r' && raw[end] != '#')
                ++end;
            line.tokens.push_back(raw.substr(i, end - i));
            i = end;
        }
        if (!line.tokens.empty())
            lines.push_back(line);
    }
    return 0;
}

long readDescription(const std::string& path, std::vector<DescriptionLine>& lines)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return LUMO_ERROR(0, getFullName(), "@lumostr_GfxDescription_Open Cannot open description %1.", generators::textOf(path));
    std::ostringstream text;
    text << file.rdbuf();
    return parseDescription(text.str(), path, lines);
}

bool parseDouble(const std::string& token, double& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover value
    // would refuse a good token.
    errno = 0;
    const double v = std::strtod(token.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool parseInt(const std::string& token, int& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(token.c_str(), &end, 10);
    // Where long is wider than int, strtol takes 3000000000 without an error, so the range is
    // checked before the cast.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace lumo::gfx
