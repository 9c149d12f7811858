#include "CFileReader.h"

#include "FileErrors.h"
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CFileReader")

namespace lumo {

using namespace fileerrors;

namespace {

ssize_t readOnce(int fd, void* data, int count)
{
    ssize_t n;
    do
        n = ::read(fd, data, static_cast<size_t>(count));
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

long CFileReader::open(const CString& fileName, bool isWritable)
{
    if (const long error = prepareOpen(fileName, isWritable))
        return LUMO_ERROR_PASS(error, getFullName());
    if (name == "-") {
        useStandardStream(0, "stdin");
        return 0;
    }
    CBuffer<unsigned char, 48> path;
    name.convertToUTF8Path(path);
    const char* pathText = reinterpret_cast<const char*>(path.getPtr());
    int fd;
    if (isWritable) {
        fd = ::open(pathText, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } else {
        // A file read comes from outside: a FIFO or a device would hold the reader for ever.
        const RegularFileOpen opened = openRegularFile(pathText, O_RDONLY);
        if (opened.notRegular)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CFileReader_open_NotRegular Unable to read '%1': it is not a regular file.",
                              name);
        fd = opened.descriptor;
        errno = opened.error;
    }
    if (fd < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileReader_open_OpenError Unable to open file '%1' for reading (error %2).", name,
                          decimal(errno));
    descriptor = fd;
    return 0;
}

long CFileReader::skip(int count)
{
    // A count read from the data must never move the reader back: a loader skipping records
    // would read the same bytes again for ever.
    const int error = count < 0 ? EINVAL : lseek(descriptor, static_cast<off_t>(count), SEEK_CUR) < 0 ? errno : 0;
    if (error != 0)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileReader_skip_PosError Unable to increment file's '%1' position by %2 (error %3).", name,
            decimal(count), decimal(error));
    return 0;
}

long CFileReader::read(void* data, int count)
{
    if (count <= 0)
        return 0;
    // A regular file delivers everything but at its end in one read; a pipe or terminal may
    // deliver less, so go on until the count is complete or the data ends.
    int total = 0;
    while (total < count) {
        const ssize_t n = readOnce(descriptor, static_cast<unsigned char*>(data) + total, count - total);
        if (n < 0)
            return LUMO_ERROR(
                0, getFullName(),
                "@lumostr_CFileReader_read_ReadError Error reading from file '%1', required %2 bytes (error %3).", name,
                decimal(count), decimal(errno));
        if (n == 0)
            break;
        total += static_cast<int>(n);
    }
    if (total < count)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileReader_read_ReadBeyondEnd Unable to read from file '%1' (required %2 bytes, read %3 "
            "bytes).",
            name, decimal(count), decimal(total));
    return 0;
}

long CFileReader::readStreamed(void* data, int& count)
{
    if (count <= 0)
        return 0;
    const ssize_t n = readOnce(descriptor, data, count);
    if (n < 0)
        return LUMO_ERROR(
            0, getFullName(),
            "@lumostr_CFileReader_read_ReadError Error reading from file '%1', required %2 bytes (error %3).", name,
            decimal(count), decimal(errno));
    count = static_cast<int>(n);
    return 0;
}

} // namespace lumo
