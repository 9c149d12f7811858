#pragma once
// The two command-line programs, callable in-process. Each returns the exit status:
// 0 success, 1 failure, 2 wrong usage.
#include <iosfwd>

namespace lumo::xmlc {

// lumo-xmlc INPUT.xml OUTPUT
int runCompiler(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// lumo-xmldump [--stats] INPUT [OUTPUT.xml]   (without OUTPUT the XML goes to out)
int runDumper(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace lumo::xmlc
