/*
 * Reads a whole file into memory and replaces a file's contents through POSIX calls, reporting
 * each failure as a message that names the path. A read collects its bytes in a local string and
 * hands them over only at the end, so a failed read leaves the caller's data as it was. A
 * replacement goes through a temporary file and a rename, or straight into the target when that is
 * a device or pipe.
 */
#include "FileIO.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::xmlc {

namespace {

// Reads errno, so it has to run before the close that follows a failure: close may set errno
// itself.
std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

bool readWholeFile(const std::string& path, std::string& data, std::string& error)
{
    // Not blocking on the open: a pipe without a writer must not hold the tool.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = systemError("cannot open", path);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = systemError("cannot read", path);
        ::close(fd);
        return false;
    }
    // Checked on the open descriptor rather than the path, so the file tested is the very one that
    // is read.
    if (!S_ISREG(info.st_mode)) {
        error = "cannot read " + path + ": not a regular file";
        ::close(fd);
        return false;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = systemError("cannot read", path);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // Checked as the data arrives: the file may grow while it is read.
        if (bytes.size() + std::size_t(n) > MaxToolFileBytes) {
            error = "cannot read " + path + ": larger than " + std::to_string(MaxToolFileBytes) + " bytes";
            ::close(fd);
            return false;
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    data = std::move(bytes);
    return true;
}

namespace {

// A write may take only part of the data, so the loop goes on from the bytes already accepted and
// repeats a call that a signal interrupted.
bool writeAll(int fd, std::string_view data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool writeInPlace(const std::string& path, std::string_view data, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot open", path);
        return false;
    }
    bool ok = writeAll(fd, data);
    if (!ok)
        error = systemError("cannot write", path);
    // Closing can report a write error that came late. It counts as a failure, but does not
    // overwrite an earlier message.
    if (::close(fd) != 0 && ok) {
        error = systemError("cannot write", path);
        ok = false;
    }
    return ok;
}

} // namespace

bool replaceFile(const std::string& path, std::string_view data, std::string& error)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        if (S_ISDIR(target.st_mode)) {
            error = "cannot replace " + path + ": it is a folder";
            return false;
        }
        return writeInPlace(path, data, error);
    }
    // The suffix keeps the temporary file in the target's folder, hence normally on the same file
    // system, which rename requires. mkstemp fills in the six X characters in place, so the string
    // afterwards holds the real name.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = systemError("cannot create a temporary file for", path);
        return false;
    }
    // mkstemp creates the file readable by its owner only; the mode is widened before the rename
    // makes it visible under the target's name.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, data);
    if (!ok)
        error = systemError("cannot write", temporary);
    if (::close(fd) != 0 && ok) {
        error = systemError("cannot write", temporary);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// A path that cannot be examined, such as an output not yet created, makes the answer false.
bool isSameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace lumo::xmlc
