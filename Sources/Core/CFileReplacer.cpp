#include "CFileReplacer.h"

#include "CFileWriter.h"
#include "COutputBufStream.h"
#include "CSystem.h"
#include "FileErrors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

LUMO_SOURCE_FILE("Sources/Core/CFileReplacer")

namespace lumo {

using namespace fileerrors;

namespace {

constexpr int BlockSize = 32768;

long writeBuffered(CFileWriter& writer, const CFileReplacer::Content& write)
{
    COutputBufStream buffered(writer, BlockSize);
    if (const long error = write(buffered))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = buffered.flush())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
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

std::vector<std::string> CFileReplacer::findLeftTemporaries(const CString& target)
{
    CBuffer<unsigned char, 48> path;
    target.convertToUTF8Path(path);
    const std::string full(reinterpret_cast<const char*>(path.getPtr()));
    const size_t slash = full.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : full.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? full : full.substr(slash + 1)) + ".";
    std::vector<std::string> found;
    if (target.isEmpty())
        return found;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return found;
    // openTemporary's six characters (mkostemp's) and nothing else: a copy set aside or a
    // lock beside the target has a longer or shorter name.
    const auto isTemporaryName = [&](const char* name) {
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 || std::strlen(name) != prefix.size() + 6)
            return false;
        for (const char* c = name + prefix.size(); *c != 0; ++c)
            if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
                return false;
        return true;
    };
    while (const dirent* entry = readdir(listing)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const std::string file = folder + entry->d_name;
        struct stat info;
        if (lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            found.push_back(file);
    }
    closedir(listing);
    return found;
}

int CFileReplacer::removeLeftTemporaries(const CString& target)
{
    int removed = 0;
    for (const std::string& file : findLeftTemporaries(target))
        removed += unlink(file.c_str()) == 0 ? 1 : 0;
    return removed;
}

bool CFileReplacer::isSpecialFile(const CString& name)
{
    CBuffer<unsigned char, 48> path;
    name.convertToUTF8Path(path);
    struct stat info;
    return stat(reinterpret_cast<const char*>(path.getPtr()), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

long CFileReplacer::injected(Step step, const CString& name) const
{
    if (step != failingStep)
        return 0;
    return LUMO_ERROR(0, getFullName(), "@lumostr_CFileReplacer_replace_Injected Injected failure while writing '%1'.",
                      name);
}

long CFileReplacer::writeInPlace(const CString& target, const Content& write, const Written& written)
{
    CFileWriter writer;
    long error = injected(Step::Open, target);
    if (error == 0)
        error = writer.open(target, false);
    if (error == 0)
        error = writeBuffered(writer, write);
    if (error == 0)
        error = injected(Step::Write, target);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    if (written)
        written(target);
    return 0;
}

long CFileReplacer::replace(const CString& target, const Content& write, const Written& written)
{
    if (target == "-" || target == "-e" || isSpecialFile(target))
        return writeInPlace(target, write, written);
    CString temporary;
    long error = injected(Step::Open, target + ".");
    {
        CFileWriter writer;
        if (error == 0)
            error = writer.openTemporary(target + ".");
        if (error == 0) {
            temporary = writer.getName();
            error = writeBuffered(writer, write);
        }
        if (error == 0)
            error = injected(Step::Write, temporary);
        if (error == 0)
            error = injected(Step::Flush, temporary);
        if (error == 0)
            error = writer.flush();
        if (error == 0)
            error = writer.close();
    }
    if (error == 0) {
        keepMode(target, temporary);
        error = injected(Step::Rename, target);
        // The rename keeps the file: what is taken of it now holds for the target after it.
        if (error == 0 && written)
            written(temporary);
        if (error == 0 && !CSystem::renameFile(temporary, target)) {
            const int renameError = errno;
            error = LUMO_ERROR(0, getFullName(),
                               "@lumostr_CFileReplacer_replace_ReplaceError Unable to replace file '%1' (error %2).",
                               target, decimal(renameError));
        }
        if (error == 0 && afterRename)
            afterRename(target);
    }
    if (error != 0) {
        if (!temporary.isEmpty())
            CSystem::deleteFile(temporary);
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
