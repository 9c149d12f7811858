#pragma once
// Whole-file reading and replacing for the command-line tools.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumo::xmlc {

// Largest file the tools read: far above any description, and a bound for what they hold.
constexpr std::size_t MaxToolFileBytes = std::size_t(256) << 20;

// Reads a regular file of at most MaxToolFileBytes; anything else (a device, a pipe, a folder)
// is refused with the reason, so that a tool never reads without end.
bool readWholeFile(const std::string& path, std::string& data, std::string& error);

// Writes a temporary file beside the target and renames it over the target, so a failed
// run never leaves a partial file behind (a build would take it for up to date). A target
// that exists and is not a regular file (a device, a pipe) is written in place instead: a
// rename would put a regular file where the device was.
bool replaceFile(const std::string& path, std::string_view data, std::string& error);

// Whether both paths name one existing file (the same device and inode).
bool isSameFile(const std::string& a, const std::string& b);

// Ignores SIGXFSZ, so that a write past the file size limit fails with an error the tool
// reports (and its temporary file is removed) instead of killing it.
void ignoreFileSizeSignal();

} // namespace lumo::xmlc
