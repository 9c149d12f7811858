#pragma once
// Prints a description tree as XML text in the source form that SourceParser reads.
#include "DescriptionTree.h"

#include <string>

namespace lumo::xmlc {

// Parsing the printed text gives the same tree back, so compiling it gives the same bytes
// whenever the tree came from a compiled description that follows the writer conventions.
// Ordinary trees print in the plain form; the xmlc: escapes appear only where a tree cannot
// be written otherwise (a tag that is no XML name, an attribute named "name", repeated
// attribute names, and the like). Fails when a text is not valid UTF-8 or holds a character
// that XML 1.0 cannot carry (control characters, U+FFFE, U+FFFF).
bool printDescriptionSource(const Record& root, std::string& xml, std::string& error);

} // namespace lumo::xmlc
