// A test with preference folders of its own: a fresh folder made in SetUp (its "user" and "local"
// folders the preference variables point at), removed in TearDown; the variables are put back
// when the test ends, so that nothing it runs reads or writes what this machine stored.
#pragma once

#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace dravelhost::test {

template <class Base = ::testing::Test>
class PrefsFoldersTest : public Base {
protected:
    // prefix names the temporary folder; the other arguments are the base's.
    template <class... BaseArguments>
    explicit PrefsFoldersTest(const char* prefix, BaseArguments&&... baseArguments)
        : Base(std::forward<BaseArguments>(baseArguments)...), prefix(prefix)
    {
    }

    // The folder is there before the base sets up, and goes after it is torn down.
    void SetUp() override
    {
        prefs = lumo::apptest::makePrefsFolders(prefix);
        ASSERT_FALSE(prefs.empty());
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        if (!prefs.empty())
            std::filesystem::remove_all(prefs);
    }

    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    lumo::apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;

private:
    const char* prefix;
};

} // namespace dravelhost::test
