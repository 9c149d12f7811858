/*
 * Replaces a file by way of a temporary one. prepare follows links to the real target and reserves
 * a name beside it, the caller writes to that name, and commit renames it over the target or
 * abandon removes it. Each reserved name also sits in a process-wide slot, where the signal
 * handler finds it. A slot is held from a successful prepare until commit or abandon.
 */
#include "ReplacedFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dravelhost {

namespace {

// The temporary files open in the process, for the signal handler: fixed slots, each claimed,
// filled and then published, so that the handler reads only complete names.
constexpr int SlotCount = 8;
constexpr int MaxLinkHops = 40;
enum SlotState : int { SlotFree, SlotFilling, SlotReady };
char slotPaths[SlotCount][PATH_MAX];
std::atomic<int> slotState[SlotCount];

// Keeps to calls that POSIX allows in a handler. With the default action restored, the raised
// signal ends the process once the handler returns, so a parent sees the real cause.
extern "C" void removeTemporariesAndEnd(int signal)
{
    for (int i = 0; i < SlotCount; ++i)
        if (slotState[i].load() == SlotReady)
            unlink(slotPaths[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers()
{
    // The static initializer runs once, however many files are prepared.
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = removeTemporariesAndEnd;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

int claimSlot(const std::string& path)
{
    // The terminating zero needs room too.
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = SlotFree;
        // The exchange lets only one thread take a free slot; a loser tries the next.
        if (!slotState[i].compare_exchange_strong(expected, SlotFilling))
            continue;
        std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
        slotState[i].store(SlotReady);
        return i;
    }
    return -1;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

ReplacedFile::~ReplacedFile()
{
    abandon();
}

bool ReplacedFile::prepare(const std::string& path)
{
    abandon();
    given = path;
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0) {
            // A missing target is fine, also at the end of a link: the rename creates it.
            if (errno == ENOENT)
                break;
            lastError = "cannot write " + given + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISREG(status.st_mode))
            break;
        if (!S_ISLNK(status.st_mode)) {
            lastError = "cannot write " + given + ": it exists and is not a regular file";
            return false;
        }
        if (hops == MaxLinkHops) {
            lastError = "cannot write " + given + ": too many symbolic links";
            return false;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            lastError = "cannot write " + given + ": " + std::strerror(n < 0 ? errno : EINVAL);
            return false;
        }
        const std::string next(link, static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: /a/b pointing to c/d gives
        // /a/c/d.
        target = next[0] == '/' ? next : folderOf(target) + next;
    }
    installHandlers();
    // Beside the target, so the rename does not have to cross file systems; the process id keeps
    // concurrent programs apart.
    temporary = target + ".tmp-" + std::to_string(static_cast<long>(getpid()));
    slot = claimSlot(temporary);
    if (slot < 0) {
        temporary.clear();
        lastError = "cannot write " + given + ": too many files are written at once";
        return false;
    }
    // Clears a leftover from an earlier process that had the same id.
    unlink(temporary.c_str());
    return true;
}

bool ReplacedFile::commit()
{
    if (temporary.empty()) {
        lastError = "cannot replace " + given + ": nothing was written";
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        lastError = "cannot replace " + given + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    // Freed only after the rename; a signal in between merely tries to remove a name that is gone.
    slotState[slot].store(SlotFree);
    slot = -1;
    temporary.clear();
    return true;
}

void ReplacedFile::abandon()
{
    if (temporary.empty())
        return;
    unlink(temporary.c_str());
    slotState[slot].store(SlotFree);
    slot = -1;
    temporary.clear();
}

std::string ReplacedFile::namingTarget(std::string text) const
{
    if (temporary.empty())
        return text;
    // The search resumes behind the inserted path, so a path that itself holds the temporary name
    // cannot loop forever.
    for (size_t at = text.find(temporary); at != std::string::npos; at = text.find(temporary, at + given.size()))
        text.replace(at, temporary.size(), given);
    return text;
}

} // namespace dravelhost
