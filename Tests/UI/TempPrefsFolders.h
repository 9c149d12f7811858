#pragma once
// The Preferences folders of a test: a fresh temporary folder holding "user" and "local" (the
// latter made, the former left for the store to make), both pointed at through the
// environment; removing points them back and deletes the folder with what the test left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumo::testsupport {

struct TempPrefsFolders {
    // prefix: the start of the folder's name in the temporary folder.
    ::testing::AssertionResult make(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return ::testing::AssertionFailure() << "no temporary folder " << pattern;
        folder = pattern;
        setenv("LUMO_PREFS_USER", (folder / "user").c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", (folder / "local").c_str(), 1);
        std::filesystem::create_directories(folder / "local");
        return ::testing::AssertionSuccess();
    }

    void remove()
    {
        unsetenv("LUMO_PREFS_USER");
        unsetenv("LUMO_PREFS_LOCAL");
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
};

} // namespace lumo::testsupport
