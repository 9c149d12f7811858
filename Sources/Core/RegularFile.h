#pragma once
// Opening a file that comes from outside for reading, and telling what stands at a path that is
// to be replaced. Only a regular file is taken: a FIFO, a device or a socket would block the
// reader for ever or never end (and opening a device may act on it), so what is not one is refused
// before it is opened; the open itself never waits (it is made non-blocking, and blocking again
// once the opened file is known to be regular, should another file have taken the name between).

#include <string>

namespace lumo {

struct RegularFileOpen {
    int descriptor = -1; // the open file, or -1
    int error = 0;       // errno of a failed open, 0 otherwise
    bool notRegular = false;
};

// flags are open()'s access flags (O_RDONLY or O_RDWR); O_CLOEXEC is added. A missing file is not
// created.
RegularFileOpen openRegularFile(const char* path, int flags);

// What stands at a path, its last name not followed when it is a symbolic link (followed to what
// it names with followsLinks: Missing for a link that leads nowhere). Unknown: the path could not
// be looked at (a folder on the way that cannot be searched).
enum class PathKind { Missing, Regular, Link, Folder, Fifo, Device, Socket, Other, Unknown };

PathKind pathKindOf(const char* path, bool followsLinks = false);
// Whether a file may be written at the path by replacing what stands there: nothing, a regular
// file, or what could not be looked at (the write then meets the same refusal).
bool isReplaceablePathKind(PathKind kind);
// The kind in words, for messages: "a symbolic link", "a folder", "a FIFO", ...
const char* pathKindName(PathKind kind);

// The path a chain of symbolic links at path ends at, each link's text taken from the link's
// folder: path itself when it is no link, and a path where nothing stands when the last link
// leads nowhere. False, with errno's value in error, when a link cannot be read or the chain
// passes 40 links (ELOOP).
bool followLinks(const std::string& path, std::string& end, int& error);

} // namespace lumo
