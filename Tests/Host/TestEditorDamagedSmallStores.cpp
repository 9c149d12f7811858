// A damaged small store (16 bytes of junk, or an empty file, which no write of the product leaves):
// the manager's remembered selection, the colour scheme's name, the default preset and a shared
// setting are each set aside whole as ".damaged", and the user is told once, in the window that
// names the stored files the editor could not read, which file was kept. One dravel-host editor
// each, as a user runs it.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "HostProgramRun.h"
#include "ManagerScript.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace damagedsmallstores {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

class EditorDamagedSmallStores : public ProductEditorTest {
protected:
    EditorDamagedSmallStores() : ProductEditorTest("dravel-damaged-small-stores") { }
};

struct SmallStore {
    // Below the user's preferences folder.
    const char* file;
    const char* holder;
    bool opensManager;
};

size_t countOf(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST_F(EditorDamagedSmallStores, EachIsSetAsideAndToldOnce)
{
    const std::vector<SmallStore> stores = {
        {"Quenlor/Audio Plug-Ins/Dravel/preset-manager-selection",
         "The bank and preset the preset manager showed last", true},
        {"Quenlor/Audio Plug-Ins/Dravel/uicolor-name", "The name of the colour scheme kept for the editor", false},
        {"Quenlor/Audio Plug-Ins/Dravel/default-preset", "The preset a new instance starts from (Set as Default)",
         false},
        {"Quenlor/mouse-wheel-precision", "A stored setting", false},
    };
    for (const SmallStore& store : stores) {
        for (const std::string& bytes : {std::string("junkjunkjunkjunk"), std::string()}) {
            SCOPED_TRACE(std::string(store.file) + (bytes.empty() ? ", empty" : ", junk"));
            fs::remove_all(prefs / "user" / "Quenlor");
            const fs::path file = prefs / "user" / store.file;
            apptest::writeFileBytes(file, bytes);
            const Script script = store.opensManager ? openManager() + Script{"frames 8"} : Script{"frames 8"};
            const HostProgramRun ran = runHostEditorScript(prefs / "small.events", script);
            ASSERT_EQ(ran.status, 0) << ran.output;
            const fs::path kept = file.string() + ".damaged";
            EXPECT_EQ(countOf(ran.output, std::string("Stored files not read: ") + store.holder +
                                              " was damaged, and its default is used. The damaged file was kept as:"),
                      1u)
                << ran.output;
            EXPECT_NE(ran.output.find(kept.string()), std::string::npos) << ran.output;
            ASSERT_TRUE(fs::exists(kept));
            EXPECT_EQ(apptest::fileBytes(kept), bytes);
        }
    }
}

} // namespace damagedsmallstores
} // namespace
} // namespace dravelhost::test
