#pragma once
// What the generators' programs share: error chains turned into messages, and output files
// replaced whole.
#include "CString.h"

#include <iosfwd>
#include <string>

namespace lumo::generators {

// A UTF-8 text (a path, a name) as a framework string.
CString textOf(const std::string& utf8);

// The chain's lines on err after the program's name; releases the chain. Returns 1.
int reportError(const char* program, long error, std::ostream& err);

// The folder part of a path ("." for a bare file name).
std::string folderOf(const std::string& path);

// Writes bytes over path through a temporary file beside it; 0 or 1 after a message on err.
int replaceOutput(const char* program, const std::string& path, const std::string& bytes, std::ostream& err);

} // namespace lumo::generators
