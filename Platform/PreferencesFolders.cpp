/*
 * Finds the settings folders from environment variables, with the account database and a fixed
 * path as fallbacks. The helpers write their output only on success, so the lookups can be chained
 * with && until one gives an absolute path.
 */
#include "PreferencesFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumo {

namespace {

bool absoluteFromEnv(const char* name, std::string& path)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return false;
    path = value;
    return true;
}

void dropTrailingSlashes(std::string& path)
{
    // Stops at one character, so "///" becomes "/" and not an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

bool accountHomeFolder(std::string& path)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return false;
    // pw_dir points into the local buffer, so it is copied before the buffer goes.
    path = found->pw_dir;
    return true;
}

} // namespace

bool PreferencesFolders::userFolder(std::string& path)
{
    if (!absoluteFromEnv("LUMO_PREFS_USER", path) && !absoluteFromEnv("XDG_CONFIG_HOME", path)) {
        std::string home;
        if (!absoluteFromEnv("HOME", home) && !accountHomeFolder(home))
            return false;
        dropTrailingSlashes(home);
        // Without the special case a home of "/" would give "//.config".
        path = home == "/" ? "/.config" : home + "/.config";
    }
    dropTrailingSlashes(path);
    return true;
}

bool PreferencesFolders::localFolder(std::string& path)
{
    std::string candidate;
    if (!absoluteFromEnv("LUMO_PREFS_LOCAL", candidate))
        candidate = "/etc/xdg";
    dropTrailingSlashes(candidate);
    struct stat info;
    // A variable naming a missing folder gives false; there is no second try with /etc/xdg.
    if (stat(candidate.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    path = candidate;
    return true;
}

} // namespace lumo
