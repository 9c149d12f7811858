/*
 * Prints a prefixed message to standard error, then aborts the process.
 */
#include "Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace lumo {

void fatalError(const char* what)
{
    std::fputs("lumo: fatal: ", stderr);
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace lumo
