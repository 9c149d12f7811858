#pragma once
// The two command-line programs, callable in-process. Each returns the exit status:
// 0 success, 1 failure, 2 wrong usage. Help and usage texts go to out, messages to err.
#include <iosfwd>

namespace lumo::xmlc {

// lumo-xmlc INPUT.xml OUTPUT   (--help, -h: the usage text)
int runCompiler(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// lumo-xmldump INPUT [--output=OUTPUT.xml | -o OUTPUT.xml] [--stats | -s]
// (without an output file the XML goes to out)
int runDumper(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace lumo::xmlc
