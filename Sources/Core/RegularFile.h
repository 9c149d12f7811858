#pragma once
// Opening a file that comes from outside for reading. Only a regular file is taken: a FIFO, a
// device or a socket would block the reader for ever or never end, so it is refused, and the
// open itself never waits (it is made non-blocking, and blocking again once the file is known
// to be regular).

namespace lumo {

struct RegularFileOpen {
    int descriptor = -1; // the open file, or -1
    int error = 0;       // errno of a failed open, 0 otherwise
    bool notRegular = false;
};

// flags are open()'s access flags (O_RDONLY or O_RDWR); O_CLOEXEC is added. A missing file is not
// created.
RegularFileOpen openRegularFile(const char* path, int flags);

} // namespace lumo
