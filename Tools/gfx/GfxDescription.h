#pragma once
// The description files of Product/Gfx as the generators read them: lines of tokens separated
// by blanks, "#" to the end of a line a comment, a token in double quotes taken as it is (so
// "" is the empty name). Numbers are read whole or refused.
#include <string>
#include <vector>

namespace lumo::gfx {

struct DescriptionLine {
    int number = 0; // 1-based line number in the file
    std::vector<std::string> tokens;
};

// The non-empty lines of the file; an error names the file and line of a broken quote.
long readDescription(const std::string& path, std::vector<DescriptionLine>& lines);
// The same from text already in memory; `source` names it in errors.
long parseDescription(const std::string& text, const std::string& source, std::vector<DescriptionLine>& lines);

// Whole-token numbers: false for anything else (trailing text, empty, out of range).
bool parseDouble(const std::string& token, double& value);
bool parseInt(const std::string& token, int& value);

// An error that names the description and the line.
long descriptionError(const std::string& source, const DescriptionLine& line, const std::string& problem);

} // namespace lumo::gfx
