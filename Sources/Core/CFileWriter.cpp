/*
 * Opens a descriptor for a named file, a standard stream or a newly made temporary, and passes
 * bytes to it until all are taken or an error ends the write. Both ways of opening set the
 * descriptor only after every check has passed, and the writing methods rely on it. Failures come
 * back as an error that carries the file's name and, where a system call failed, its errno.
 */
#include "CFileWriter.h"

#include "FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CFileWriter")

namespace lumo {

using namespace fileerrors;

long CFileWriter::open(const CString& fileName, bool append)
{
    if (const long error = prepareOpen(fileName, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (name == "-") {
        useStandardStream(1, "stdout");
        return 0;
    }
    if (name == "-e") {
        useStandardStream(2, "stderr");
        return 0;
    }
    CBuffer<unsigned char, 48> path;
    name.convertToUTF8Path(path);
    const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    // Without O_NONBLOCK, opening a FIFO for writing waits for a reader, for ever if none comes.
    const int fd = ::open(reinterpret_cast<const char*>(path.getPtr()), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    // After a failed open fcntl is not called, so errno still holds the reason for the message.
    const int statusFlags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
    // O_NONBLOCK was wanted for the open alone; later writes should wait when a pipe is full. Only
    // that bit is cleared, which keeps O_APPEND in force.
    if (fd < 0 || statusFlags < 0 || fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        // Saved before close, which may overwrite it.
        const int openError = errno;
        if (fd >= 0)
            ::close(fd);
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileWriter_open_OpenError Unable to open file '%1' for %2 (error %3).", name,
                          append ? "appending" : "rewriting", decimal(openError));
    }
    descriptor = fd;
    return 0;
}

long CFileWriter::openTemporary(const CString& prefix, const CString& suffix)
{
    if (const long error = prepareOpen(prefix, true))
        return LUMO_ERROR_PASS(error, getFullName());
    CBuffer<unsigned char, 48> path;
    (prefix + "XXXXXX" + suffix).convertToUTF8Path(path);
    CBuffer<unsigned char, 48> suffixPath;
    suffix.convertToUTF8Path(suffixPath);
    // mkostemps needs the suffix length in bytes to find the X letters in front of it, so the
    // converted text is measured.
    const int suffixLength = static_cast<int>(std::strlen(reinterpret_cast<const char*>(suffixPath.getPtr())));
    // mkostemps creates with O_EXCL: an existing name, a link included, is never opened.
    char* chosen = reinterpret_cast<char*>(path.getPtr());
    const int fd = mkostemps(chosen, suffixLength, O_CLOEXEC);
    if (fd < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileWriter_openTemporary_OpenError Unable to create a temporary file for '%1' "
                          "(error %2).",
                          prefix, decimal(errno));
    // mkostemps creates the file with mode 0600; fchmod sets the rights without regard to the
    // umask.
    fchmod(fd, 0644);
    // mkostemps has put its letters into the buffer, so from here getName() and error messages
    // give the real file instead of the prefix.
    name.assignPathBytes(reinterpret_cast<const unsigned char*>(chosen));
    descriptor = fd;
    return 0;
}

long CFileWriter::write(const void* data, int count)
{
    if (count <= 0)
        return 0;
    // A pipe or terminal may take part of the bytes; go on until all are written.
    int total = 0;
    // If 4 of 10 bytes are taken, the next call starts at data + 4 and asks for 6. A call
    // interrupted by a signal took nothing and is repeated with the same values.
    while (total < count) {
        const ssize_t n =
            ::write(descriptor, static_cast<const unsigned char*>(data) + total, static_cast<size_t>(count - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CFileWriter_write_WriteError Unable to write to file '%1' (error %2).", name,
                              decimal(errno));
        }
        // Stopping at 0 avoids an endless loop; the count check below then reports the shortfall.
        if (n == 0)
            break;
        total += static_cast<int>(n);
    }
    if (total < count)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileWriter_write_WriteErrorCount Unable to write to file '%1' (required %2 bytes, written "
            "%3 bytes).",
            name, decimal(count), decimal(total));
    return 0;
}

// This class holds no bytes back, so a COutputBufStream in front must be flushed first, as the
// replacer does.
long CFileWriter::flush()
{
    // EINVAL: a pipe or terminal, which has no device to force data to.
    if (fsync(descriptor) != 0 && errno != EINVAL)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileWriter_flush_FlushError Unable to flush data to file '%1' (error %2).", name,
                          decimal(errno));
    return 0;
}

} // namespace lumo
