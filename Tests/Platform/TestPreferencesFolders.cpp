/*
 * Tests how the user and local preferences folders are found from environment variables, the
 * account entry and the system default. The fixture empties the variables concerned before each
 * test and restores them afterwards, so a test sets only what it needs and the machine's own
 * settings play no part. The user folder is computed without looking at the disk, whereas the
 * local folder must exist as a directory. Environment variables belong to the whole process, so
 * these tests must not run side by side in threads.
 */
#include "PreferencesFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lumo;

namespace {

// Saves the variables the lookup reads and puts them back afterwards; makes a temporary folder.
class PreferencesEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Keeps unset apart from set but empty, so TearDown can restore either. The text is
            // copied because the pointer from getenv may not survive the unsetenv that follows.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        std::string pattern = tempBase() + "/lumo-prefs-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer. If it fails, the test body is skipped but TearDown still runs and
        // restores the variables.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
    }

    void TearDown() override
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        // rmdir removes only an empty folder, so a test that creates something in it has to delete
        // that first.
        rmdir(temp_.c_str());
    }

    // Takes TMPDIR only when it is an absolute path; an unset, empty or relative one gives /tmp.
    static std::string tempBase()
    {
        const char* dir = std::getenv("TMPDIR");
        return dir != nullptr && dir[0] == '/' ? dir : "/tmp";
    }

    // Null removes the variable, while an empty string sets it to empty. The tests need both
    // cases.
    static void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    // TearDown pairs saved_[i] with kNames[i], so SetUp must push exactly one entry per name.
    // Another variable read by the lookup would have to be added here, or its value on the machine
    // would affect the results.
    static constexpr const char* kNames[] = {"LUMO_PREFS_USER", "XDG_CONFIG_HOME", "HOME", "LUMO_PREFS_LOCAL"};
    std::vector<std::optional<std::string>> saved_;
    std::string temp_;
};

} // namespace

TEST_F(PreferencesEnv, UserFolderFollowsTheOverridesInOrder)
{
    struct Case {
        const char* lumoUser;
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    };
    // The first absolute path wins, in the order LUMO_PREFS_USER, XDG_CONFIG_HOME, HOME, and only
    // HOME gets "/.config" appended. Trailing slashes are dropped first, so "/home/u/" gives
    // "/home/u/.config" and "/" gives "/.config" with a single slash.
    const Case cases[] = {
        {"/prefs/user", "/xdg", "/home/u", "/prefs/user"},
        {"/prefs/user///", nullptr, nullptr, "/prefs/user"},
        {nullptr, "/xdg/cfg/", "/home/u", "/xdg/cfg"},
        {"", "/xdg", "/home/u", "/xdg"},                 // empty counts as not set
        {"relative/user", "/xdg", "/home/u", "/xdg"},    // a relative path is ignored
        {nullptr, "", "/home/u", "/home/u/.config"},
        {nullptr, "cfg", "/home/u/", "/home/u/.config"}, // relative XDG folder ignored
        {nullptr, nullptr, "/", "/.config"},
    };
    for (const Case& c : cases) {
        set("LUMO_PREFS_USER", c.lumoUser);
        set("XDG_CONFIG_HOME", c.xdgConfigHome);
        set("HOME", c.home);
        std::string path = "untouched";
        EXPECT_TRUE(PreferencesFolders::userFolder(path));
        EXPECT_EQ(path, c.expected) << (c.lumoUser ? c.lumoUser : "-") << " / " << (c.xdgConfigHome ? c.xdgConfigHome : "-")
                                    << " / " << (c.home ? c.home : "-");
    }
}

// SetUp has unset HOME and both overrides, which leaves the password entry of the current user as
// the only source.
TEST_F(PreferencesEnv, UserFolderWithoutHomeVariableUsesTheAccountsHome)
{
    passwd* entry = getpwuid(getuid());
    std::string path;
    const bool found = PreferencesFolders::userFolder(path);
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
        EXPECT_FALSE(found);
        return;
    }
    std::string home = entry->pw_dir;
    // Stops at one character so that a home of "/" survives as the root; it is then handled apart
    // to avoid a double slash.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    ASSERT_TRUE(found);
    EXPECT_EQ(path, home == "/" ? "/.config" : home + "/.config");
}

TEST_F(PreferencesEnv, UserFolderNeedNotExistYet)
{
    const std::string missing = temp_ + "/not-made-yet";
    set("LUMO_PREFS_USER", missing.c_str());
    std::string path;
    EXPECT_TRUE(PreferencesFolders::userFolder(path));
    EXPECT_EQ(path, missing);
}

TEST_F(PreferencesEnv, LocalFolderOverrideIsUsedWhenItExists)
{
    set("LUMO_PREFS_LOCAL", (temp_ + "/").c_str());
    std::string path;
    EXPECT_TRUE(PreferencesFolders::localFolder(path));
    // The override was set with a trailing slash, which must be gone from the result.
    EXPECT_EQ(path, temp_);
}

TEST_F(PreferencesEnv, MissingLocalFolderIsNotFound)
{
    set("LUMO_PREFS_LOCAL", (temp_ + "/absent").c_str());
    std::string path = "untouched";
    EXPECT_FALSE(PreferencesFolders::localFolder(path));
    // An absolute override that does not exist ends the search: there is no fall back to the
    // system folder, and the output keeps its earlier text.
    EXPECT_EQ(path, "untouched");
}

TEST_F(PreferencesEnv, LocalFolderDefaultsToTheSystemConfigFolder)
{
    // Unset and relative overrides both fall back to /etc/xdg, found when it exists here.
    struct stat info;
    const bool systemFolderExists = stat("/etc/xdg", &info) == 0 && S_ISDIR(info.st_mode);
    // The cast gives the three list elements one type; a bare nullptr beside string literals would
    // stop the list type from being deduced.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/local"}) {
        set("LUMO_PREFS_LOCAL", value);
        std::string path;
        EXPECT_EQ(PreferencesFolders::localFolder(path), systemFolderExists);
        if (systemFolderExists) {
            EXPECT_EQ(path, "/etc/xdg");
        }
    }
}

TEST_F(PreferencesEnv, LocalFolderThatIsAFileIsNotFound)
{
    const std::string file = temp_ + "/plain-file";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    set("LUMO_PREFS_LOCAL", file.c_str());
    std::string path;
    EXPECT_FALSE(PreferencesFolders::localFolder(path));
    // Without this the rmdir in TearDown would fail and leave the temporary folder behind.
    unlink(file.c_str());
}
