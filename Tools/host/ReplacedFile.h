#pragma once
// A file replaced only when its new content is complete: written to a temporary file beside the
// target and renamed over it. A symbolic link is followed, so that the link stays and its target
// is replaced; a target that exists and is not a regular file (a device, a FIFO, a folder) is
// refused. The temporary file is removed on every failure, when the object goes, and when the
// process is ended by SIGINT, SIGTERM or SIGHUP.
#include <string>

namespace dravelhost {

class ReplacedFile {
public:
    ReplacedFile() = default;
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Finds the file to replace for path and names the temporary file beside it; false with
    // error() set (naming path) when it cannot be replaced.
    bool prepare(const std::string& path);
    const std::string& temporaryPath() const { return temporary; }
    // Renames the temporary file over the target; false with error() set, the temporary removed.
    bool commit();
    // Removes the temporary file, if any.
    void abandon();
    const std::string& error() const { return lastError; }

    // The text with every mention of the temporary file replaced by the path the caller gave.
    std::string namingTarget(std::string text) const;

private:
    std::string given;
    std::string target;
    std::string temporary;
    int slot = -1;
    std::string lastError;
};

} // namespace dravelhost
