#pragma once
// Last resort for conditions the framework cannot report through an error chain
// (the system allocator refusing memory): write one line to standard error and abort.

namespace lumo {

[[noreturn]] void fatalError(const char* what);

} // namespace lumo
