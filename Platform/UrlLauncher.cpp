#include "UrlLauncher.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace lumo {

namespace {

std::mutex standInMutex;
UrlLauncher::StandIn standInFunction;

std::mutex childMutex;
std::condition_variable childrenDone;
int childCount = 0;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The bound on i + 1 keeps a C2 in last place from reading past the end. C2 85 counts as a
// control, C2 A0 does not.
bool isControlAt(std::string_view url, std::size_t i)
{
    const auto c = static_cast<unsigned char>(url[i]);
    if (c < 0x20 || c == 0x7F)
        return true;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    return c == 0xC2 && i + 1 < url.size() && static_cast<unsigned char>(url[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(url[i + 1]) <= 0x9F;
}

// Waits for one child on a thread of its own, so that neither the UI thread nor a signal handler
// of the host program is involved.
void reapLater(pid_t pid)
{
    {
        // Counted before the thread exists, so the decrement in `reap` cannot come first and
        // waitForChildren cannot miss this child.
        std::lock_guard<std::mutex> lock(childMutex);
        ++childCount;
    }
    auto reap = [pid] {
        int status = 0;
        // A signal handled by this thread can interrupt waitpid with EINTR; the wait then starts
        // again. Any other result ends it, and the child is counted off.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> lock(childMutex);
        if (--childCount == 0)
            childrenDone.notify_all();
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the handler programs return quickly, so waiting here is the
        // lesser harm than a child never reaped.
        reap();
    }
}

} // namespace

bool UrlLauncher::isOpenable(std::string_view url)
{
    if (url.size() > MaxUrlBytes)
        return false;
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://"))
        rest = 8;
    else if (startsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    if (url.size() == rest)
        return false;
    for (std::size_t i = 0; i < url.size(); ++i)
        if (isControlAt(url, i))
            return false;
    return true;
}

std::string UrlLauncher::program()
{
    const char* named = std::getenv(ProgramVariable);
    return named != nullptr && named[0] != 0 ? std::string(named) : std::string(DefaultProgram);
}

UrlLauncher::Result UrlLauncher::open(std::string_view url)
{
    Result result;
    if (!isOpenable(url)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    // A string_view need not end in a null byte, which the argument list requires, so the address
    // is copied.
    const std::string address(url);
    StandIn standIn;
    {
        std::lock_guard<std::mutex> lock(standInMutex);
        standIn = standInFunction;
    }
    if (standIn) {
        standIn(address);
        result.outcome = Outcome::HandedOver;
        return result;
    }
    result.program = program();
    if (result.program == "off") {
        result.outcome = Outcome::Off;
        return result;
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with no blocked signals and default dispositions, whatever the host
    // program did to its own.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set
    // to reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Nothing for the handler to read from the host's input.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);

    char* argv[] = {result.program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so strerror gets `error` and not errno.
    const int error = posix_spawnp(&pid, result.program.c_str(), &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        result.outcome = Outcome::SpawnFailed;
        result.reason = std::strerror(error);
        return result;
    }
    reapLater(pid);
    result.outcome = Outcome::Started;
    result.pid = pid;
    return result;
}

void UrlLauncher::setStandIn(StandIn standIn)
{
    std::lock_guard<std::mutex> lock(standInMutex);
    standInFunction = std::move(standIn);
}

void UrlLauncher::waitForChildren()
{
    std::unique_lock<std::mutex> lock(childMutex);
    // Returns at once when no child is counted; the predicate also covers spurious wake-ups.
    childrenDone.wait(lock, [] { return childCount == 0; });
}

int UrlLauncher::runningChildren()
{
    std::lock_guard<std::mutex> lock(childMutex);
    return childCount;
}

std::string UrlLauncher::printable(std::string_view url, std::size_t limit)
{
    std::string out;
    // `limit` counts bytes of the address, not of the output, where an escaped byte takes four
    // characters.
    for (std::size_t i = 0; i < url.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c == 0x7F) {
            // Room for backslash, x, two digits and the terminator: byte 0x0A becomes "\x0A".
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else
            out += static_cast<char>(c);
    }
    if (url.size() > limit)
        out += "...";
    return out;
}

} // namespace lumo
