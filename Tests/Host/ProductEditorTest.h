// An editor session on the product's bundle with empty preference folders of its own: colours,
// banks and settings come from the product's defaults, never from what this machine stored.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "TestAppDataFolders.h"

#include "EditorSessionTest.h"

#include <filesystem>

namespace dravelhost::test {

class ProductEditorTest : public EditorSessionTest {
protected:
    // prefsPrefix names the temporary preference folders; bundlePath is the product or a bundle
    // built from the same descriptions and creator table.
    explicit ProductEditorTest(const char* prefsPrefix, const char* bundlePath = DRAVEL_TEST_PRODUCT_BUNDLE)
        : EditorSessionTest(bundlePath), prefsPrefix(prefsPrefix)
    {
    }

    void SetUp() override
    {
        prefs = lumo::apptest::makePrefsFolders(prefsPrefix);
        ASSERT_FALSE(prefs.empty());
        EditorSessionTest::SetUp();
    }
    void TearDown() override
    {
        EditorSessionTest::TearDown();
        if (!prefs.empty())
            std::filesystem::remove_all(prefs);
    }

    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    lumo::apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;

private:
    const char* prefsPrefix;
};

} // namespace dravelhost::test
