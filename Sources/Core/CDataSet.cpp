#include "CDataSet.h"

#include "CFileWriter.h"
#include "CMemoryReader.h"
#include "COutputBufStream.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "CWriteSeqBuffer.h"
#include "FileErrors.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CDataSet")

namespace lumo {

using namespace fileerrors;

namespace {

constexpr int StoreBlockSize = 32768;

// Writes the whole data set into a file writer through a buffer.
long writeToFile(CDataSet& set, CFileWriter& writer)
{
    COutputBufStream buffered(writer, StoreBlockSize);
    if (const long error = set.storeSetToStream(&buffered))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = buffered.flush())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Whether name exists as a special file (a device, a pipe): such a target is written in place,
// since a rename would put a regular file where it was. A folder is no target at all; the
// rename refuses it.
bool isSpecialFile(const CString& name)
{
    CBuffer<unsigned char, 48> path;
    name.convertToUTF8Path(path);
    struct stat info;
    return stat(reinterpret_cast<const char*>(path.getPtr()), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

// The new file takes the access rights of the file it replaces.
void keepMode(const CString& from, const CString& to)
{
    CBuffer<unsigned char, 48> fromPath;
    CBuffer<unsigned char, 48> toPath;
    from.convertToUTF8Path(fromPath);
    to.convertToUTF8Path(toPath);
    struct stat info;
    if (stat(reinterpret_cast<const char*>(fromPath.getPtr()), &info) == 0)
        chmod(reinterpret_cast<const char*>(toPath.getPtr()), info.st_mode & 07777);
}

} // namespace

long CDataSet::loadSet(const CString& name)
{
    CResourceReader reader;
    if (const long error = reader.open(name))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = loadSetFromStream(&reader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDataSet::loadSet(const CBuffer<unsigned char, 48>& buffer)
{
    CMemoryReader reader(buffer);
    if (const long error = loadSetFromStream(&reader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDataSet::storeSet(const CString& name)
{
    // The standard streams and special files cannot be replaced: they are written directly.
    if (name == "-" || name == "-e" || isSpecialFile(name)) {
        CFileWriter writer;
        if (const long error = writer.open(name, false))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = writeToFile(*this, writer))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // Beside the target, so that the rename stays on one file system.
    CString temporary;
    long error = 0;
    {
        CFileWriter writer;
        error = writer.openTemporary(name + ".");
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        temporary = writer.getName();
        error = writeToFile(*this, writer);
        if (error == 0)
            error = writer.flush();
        if (error == 0)
            error = writer.close();
    }
    if (error == 0) {
        keepMode(name, temporary);
        if (!CSystem::renameFile(temporary, name)) {
            const int renameError = errno;
            error = LUMO_ERROR(0, getFullName(),
                               "@lumostr_CDataSet_storeSet_ReplaceError Unable to replace file '%1' (error %2).", name,
                               decimal(renameError));
        }
    }
    if (error != 0) {
        CSystem::deleteFile(temporary);
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CDataSet::storeSet(CBuffer<unsigned char, 48>& buffer)
{
    CWriteSeqBuffer sequence(StoreBlockSize);
    if (const long error = storeSetToStream(&sequence))
        return LUMO_ERROR_PASS(error, getFullName());
    sequence.moveToBuffer(buffer);
    return 0;
}

} // namespace lumo
