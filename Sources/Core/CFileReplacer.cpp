/*
 * Chooses between two ways of putting new content at a target: writing into it directly, or
 * building a temporary file and renaming that over it. The kind of path, judged before anything is
 * opened, decides which. On the rename path each step runs only while the error is still 0, so the
 * first failure skips the rest and reaches a single cleanup at the end. The name of the temporary
 * file is built from the same stem that the search for left files compares with, so the two must
 * change together.
 */
#include "CFileReplacer.h"

#include "CFileWriter.h"
#include "COutputBufStream.h"
#include "CSystem.h"
#include "FileErrors.h"
#include "RegularFile.h"

#include <algorithm>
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
    // The content may end with a part block still held in the buffer; the explicit flush turns a
    // failure to write that part into a returned error.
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
    // Best effort: when there is no file to replace, the temporary keeps the 0644 that
    // openTemporary gave it. The mask drops the file type bits, so 0100600 becomes 0600.
    if (stat(reinterpret_cast<const char*>(fromPath.getPtr()), &info) == 0)
        chmod(reinterpret_cast<const char*>(toPath.getPtr()), info.st_mode & 07777);
}

// Must match the number of X letters in the template that CFileWriter::openTemporary fills in.
constexpr size_t TemporaryLetters = 6;
constexpr size_t LongestFileName = 255;

// The target's folder (ending in "/", empty for none) and its name, as bytes.
void splitTarget(const CString& target, std::string& folder, std::string& name)
{
    CBuffer<unsigned char, 48> path;
    target.convertToUTF8Path(path);
    const std::string full(reinterpret_cast<const char*>(path.getPtr()));
    // "/data/a.txt" gives "/data/" and "a.txt"; "a.txt" gives an empty folder and "a.txt"; a path
    // ending in "/" gives an empty name.
    const size_t slash = full.rfind('/');
    folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    name = slash == std::string::npos ? full : full.substr(slash + 1);
}

// The target's name as its temporary file holds it: cut, at a character's start, where the whole
// temporary name would be longer than a file name may be.
std::string temporaryStem(const std::string& targetName)
{
    // The fixed parts are two dots, six letters and the nine bytes of the suffix, 17 in all, which
    // leaves 238 bytes for the stem.
    const size_t room = LongestFileName - (2 + TemporaryLetters + std::strlen(CFileReplacer::TemporarySuffix));
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut steps back until the
    // first byte dropped starts one. If a two-byte character fills bytes 237 and 238, the stem
    // ends at 237 bytes.
    size_t length = std::min(targetName.size(), room);
    while (length > 0 && length < targetName.size() && (static_cast<unsigned char>(targetName[length]) & 0xC0) == 0x80)
        --length;
    return targetName.substr(0, length);
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool CFileReplacer::isTemporaryName(const std::string& name, const std::string& targetName)
{
    // "." target "." six letters or digits (mkostemps' choice) and the suffix, nothing else.
    const std::string suffix(TemporarySuffix);
    // Shortened as replace() shortens it, so that the temporaries of very long names are
    // recognised too.
    const std::string stem = temporaryStem(targetName);
    // For "a.txt" the head is 7 bytes and the whole name 7 + 6 + 9 = 22, as in
    // ".a.txt.Ab12Cd.lumo-tmp". The exact length is checked first, which keeps the later
    // comparisons and indexes within the name.
    const size_t head = 1 + stem.size() + 1;
    if (stem.empty() || name.size() != head + TemporaryLetters + suffix.size())
        return false;
    if (name.compare(0, head, "." + stem + ".") != 0 ||
        name.compare(head + TemporaryLetters, suffix.size(), suffix) != 0)
        return false;
    for (size_t i = head; i < head + TemporaryLetters; ++i)
        if (!isLetterOrDigit(name[i]))
            return false;
    return true;
}

std::vector<std::string> CFileReplacer::findLeftTemporaries(const CString& target)
{
    std::vector<std::string> found;
    if (target.isEmpty())
        return found;
    std::string folder, name;
    splitTarget(target, folder, name);
    if (folder.empty())
        folder = "./";
    // A folder that cannot be listed yields an empty result, the same as one with nothing left in
    // it.
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return found;
    while (const dirent* entry = readdir(listing)) {
        if (!isTemporaryName(entry->d_name, name))
            continue;
        const std::string file = folder + entry->d_name;
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link with a matching name is not
        // reported.
        if (lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            found.push_back(file);
    }
    closedir(listing);
    return found;
}

int CFileReplacer::removeLeftTemporaries(const CString& target)
{
    int removed = 0;
    // A file that cannot be unlinked, or has gone since the listing, is not counted and does not
    // stop the others.
    for (const std::string& file : findLeftTemporaries(target))
        removed += unlink(file.c_str()) == 0 ? 1 : 0;
    return removed;
}

bool CFileReplacer::isSpecialFile(const CString& name)
{
    CBuffer<unsigned char, 48> path;
    name.convertToUTF8Path(path);
    struct stat info;
    // stat follows links, so a link to a device counts as special. A missing file does not, and so
    // gets an ordinary replacement.
    return stat(reinterpret_cast<const char*>(path.getPtr()), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

long CFileReplacer::injected(Step step, const CString& name) const
{
    // failingStep starts as None, which no caller passes, so nothing fails unless a test has set a
    // step.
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
    // Reached only when the content was written and flushed out of the buffer without error.
    if (written)
        written(target);
    return 0;
}

long CFileReplacer::replace(const CString& target, const Content& write, const Written& written)
{
    // Cleared first, so that getSystemError() never reports an error of an earlier replacement.
    systemError = 0;
    CBuffer<unsigned char, 48> path;
    target.convertToUTF8Path(path);
    const PathKind kind = pathKindOf(reinterpret_cast<const char*>(path.getPtr()));
    // The file replaced: the target, or the one its symbolic links lead to.
    CString replaced = target;
    if (refusesSpecialFiles) {
        if (!isReplaceablePathKind(kind))
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CFileReplacer_replace_NotRegular Unable to replace '%1': it is %2, not a regular "
                              "file.",
                              target, pathKindName(kind));
    } else if (target == "-" || target == "-e") {
        return writeInPlace(target, write, written);
    } else if (kind == PathKind::Link) {
        std::string end;
        int linkError = 0;
        if (!followLinks(reinterpret_cast<const char*>(path.getPtr()), end, linkError))
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CFileReplacer_replace_LinkError Unable to follow the symbolic link '%1' (error "
                              "%2).",
                              target, decimal(linkError));
        // The end of the chain is judged again: the link itself was acceptable, but what it leads
        // to may be a folder or a device.
        const PathKind led = pathKindOf(end.c_str());
        if (!isReplaceablePathKind(led))
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CFileReplacer_replace_LinkNotRegular Unable to replace '%1': it leads to %2, not "
                              "a regular file.",
                              target, pathKindName(led));
        replaced.assignPathBytes(reinterpret_cast<const unsigned char*>(end.c_str()));
    } else if (isSpecialFile(target)) {
        return writeInPlace(target, write, written);
    }
    // In the folder of the file replaced, so that the rename stays on one file system.
    std::string folder, name;
    splitTarget(replaced, folder, name);
    CString prefix;
    // For "/data/a.txt" this is "/data/.a.txt."; openTemporary adds the six letters and the
    // suffix.
    prefix.assignPathBytes(reinterpret_cast<const unsigned char*>((folder + "." + temporaryStem(name) + ".").c_str()));
    CString temporary;
    long error = injected(Step::Open, prefix);
    {
        // errno is taken right after each system step fails, before the error chain is built on.
        const auto step = [this](long result) {
            // Only the first failing step is recorded. errno is set to 0 before each step, so a
            // failure in which no system call set it leaves systemError at 0.
            if (result != 0 && systemError == 0)
                systemError = errno;
            return result;
        };
        CFileWriter writer;
        if (error == 0) {
            errno = 0;
            error = step(writer.openTemporary(prefix, CString(TemporarySuffix)));
        }
        if (error == 0) {
            // The name is known only once the file exists. Being non-empty also tells the cleanup
            // below that there is a file to delete.
            temporary = writer.getName();
            errno = 0;
            error = step(writeBuffered(writer, write));
        }
        if (error == 0)
            error = injected(Step::Write, temporary);
        if (error == 0)
            error = injected(Step::Flush, temporary);
        if (error == 0) {
            errno = 0;
            // Forced to the device before the rename, so that the target's name does not come to
            // stand for content that is not yet stored.
            error = step(writer.flush());
        }
        if (error == 0) {
            errno = 0;
            // Closed explicitly, while an error can still stop the rename.
            error = step(writer.close());
        }
    }
    if (error == 0) {
        keepMode(replaced, temporary);
        error = injected(Step::Rename, target);
        // The rename keeps the file: what is taken of it now holds for the target after it.
        if (error == 0 && written)
            written(temporary);
        if (error == 0 && !CSystem::renameFile(temporary, replaced)) {
            // Copied at once, because building the message may change errno.
            const int renameError = errno;
            systemError = renameError;
            error = LUMO_ERROR(0, getFullName(),
                               "@lumostr_CFileReplacer_replace_ReplaceError Unable to replace file '%1' (error %2).",
                               target, decimal(renameError));
        }
        if (error == 0 && afterRename)
            afterRename(target);
    }
    // A failed rename arrives here too, with the temporary still in place. If the open failed, the
    // name is empty and there is nothing to delete.
    if (error != 0) {
        if (!temporary.isEmpty())
            CSystem::deleteFile(temporary);
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
