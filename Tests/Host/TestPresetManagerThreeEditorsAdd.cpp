// Three editors, each a dravel-host process of its own on one preferences folder, append a bank
// each: A, then B, then A names its bank (and, in one case, stores a preset in it), then C adds,
// then B and C type their names. B holds "Rock | Bank | Bank" from its "+" and reads
// "Rock | A | Bank | Bank": a bank of A's name loaded below Rock by another editor leads there as
// well, with B's bank the last, so B cannot tell its bank from C's and is told, and no bank is
// renamed for it. Whether or not A filled its bank, B's name never lands on C's bank. And that
// other way does happen: where a fourth editor loads an empty bank "Alpha" below Rock instead,
// B's bank is the last, and the one before it is A's.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "CAudioPresetBank.h"
#include "ManagerScript.h"
#include "PresetFileBytes.h"
#include "StoredBankList.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace threeeditorsadd {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

const char* const StoreFile = "Quenlor/Audio Plug-Ins/Dravel/shared-banks";

class PresetManagerThreeEditorsAdd : public ProductEditorTest {
protected:
    PresetManagerThreeEditorsAdd() : ProductEditorTest("dravel-three-adds") { }

    fs::path go(const std::string& name) const { return prefs / name; }

    // The arguments that run an editor on the script's lines, written to its file.
    std::string argumentsFor(const std::string& editor, const Script& script) const
    {
        return "--editor --events '" + writtenScript(prefs / (editor + ".events"), script) + "'";
    }

    // The manager opened, "+" once `add` is there, then the name (and a preset stored in the new
    // bank, where one is given) once `name` is there.
    std::string adderFor(const std::string& editor, const std::string& typedName, const std::string& preset) const
    {
        Script named = typed(typedName);
        if (!preset.empty())
            named = named + pressAt(PresetAdd) + typed(preset);
        return argumentsFor(editor, openManager() + Script{"frames 4", "await " + go("add" + editor).string()} +
                                        pressAt(BankAdd) +
                                        Script{"frames 8", "await " + go("name" + editor).string()} + named +
                                        Script{"frames 8"});
    }

    // A store of one bank "Rock", empty, in a fresh folder.
    void storeRock() const
    {
        fs::remove_all(prefs / "user");
        CAudioPresetBank::CBankList banks;
        banks.add().setName(CString("Rock"));
        apptest::writeFileBytes(prefs / "user" / StoreFile, bankListFile(banks));
    }
};

TEST_F(PresetManagerThreeEditorsAdd, TheSecondAdderIsToldWhereTheFirstNamedBeforeTheThirdAdded)
{
    const fs::path store = prefs / "user" / StoreFile;
    const struct {
        const char* name;
        const char* presetOfA; // stored by A in its bank once named
        std::vector<std::string> after;
    } cases[] = {
        {"A names its bank", "", {"Rock:", "Alpha:", "Bank:", "Gamma:"}},
        {"A names its bank and stores a preset in it", "P", {"Rock:", "Alpha: P", "Bank:", "Gamma:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeRock();
        for (const char* name : {"adda", "addb", "addc", "namea", "nameb", "namec"})
            fs::remove(go(name));
        AwaitingHostRun a, b, third;
        ASSERT_TRUE(a.startUntilAwaiting(adderFor("a", "Alpha", c.presetOfA), go("adda").string()))
            << a.result().output;
        ASSERT_TRUE(b.startUntilAwaiting(adderFor("b", "Beta", ""), go("addb").string())) << b.result().output;
        ASSERT_TRUE(third.startUntilAwaiting(adderFor("c", "Gamma", ""), go("addc").string()))
            << third.result().output;
        // Each step is done once its editor waits for the next, or has ended.
        std::ofstream(go("adda")).put('\n');
        ASSERT_TRUE(a.untilAwaiting(go("namea").string())) << a.result().output;
        std::ofstream(go("addb")).put('\n');
        ASSERT_TRUE(b.untilAwaiting(go("nameb").string())) << b.result().output;
        std::ofstream(go("namea")).put('\n');
        ASSERT_EQ(a.finish().status, 0) << a.result().output;
        std::ofstream(go("addc")).put('\n');
        ASSERT_TRUE(third.untilAwaiting(go("namec").string())) << third.result().output;
        std::ofstream(go("nameb")).put('\n');
        ASSERT_EQ(b.finish().status, 0) << b.result().output;
        std::ofstream(go("namec")).put('\n');
        ASSERT_EQ(third.finish().status, 0) << third.result().output;

        EXPECT_NE(b.result().output.find("Rename refused: The banks were changed in another window: the bank \"Bank\" "
                                         "cannot be told apart from another of that name any more."),
                  std::string::npos)
            << b.result().output;
        for (const HostProgramRun* run : {&a.result(), &third.result()})
            EXPECT_EQ(run->output.find("refused"), std::string::npos) << run->output;
        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store, banks), "");
        EXPECT_EQ(bankAndPresetNames(banks), c.after);
    }
}

// The other way to the same lists: A and B add, a fourth editor picks Rock and loads a bank file
// holding an empty bank "Alpha" (which lands below Rock), then B and A type their names. B's bank
// is the last; the place B would have taken after A named and C added is A's. B is told; A's name
// lands on its own bank.
TEST_F(PresetManagerThreeEditorsAdd, ABankLoadedAboveTwoNewOnesLeavesTheSecondAdderTold)
{
    const fs::path store = prefs / "user" / StoreFile;
    storeRock();
    CAudioPresetBank alpha;
    alpha.setName(CString("Alpha"));
    const fs::path file = prefs / "alpha.cbf";
    apptest::writeFileBytes(file, bankFileBytes(alpha));
    for (const char* name : {"adda", "addb", "load", "namea", "nameb"})
        fs::remove(go(name));
    AwaitingHostRun a, b, loader;
    ASSERT_TRUE(a.startUntilAwaiting(adderFor("a", "Gamma", ""), go("adda").string())) << a.result().output;
    ASSERT_TRUE(b.startUntilAwaiting(adderFor("b", "Beta", ""), go("addb").string())) << b.result().output;
    ASSERT_TRUE(loader.startUntilAwaiting(
        argumentsFor("loader", openManager() + Script{"frames 4", "await " + go("load").string()} + pickBank(0) +
                                   Script{"choose " + file.string()} + pressAt("90 490") + Script{"frames 8"}),
        go("load").string()))
        << loader.result().output;
    std::ofstream(go("adda")).put('\n');
    ASSERT_TRUE(a.untilAwaiting(go("namea").string())) << a.result().output;
    std::ofstream(go("addb")).put('\n');
    ASSERT_TRUE(b.untilAwaiting(go("nameb").string())) << b.result().output;
    std::ofstream(go("load")).put('\n');
    ASSERT_EQ(loader.finish().status, 0) << loader.result().output;
    std::ofstream(go("nameb")).put('\n');
    ASSERT_EQ(b.finish().status, 0) << b.result().output;
    std::ofstream(go("namea")).put('\n');
    ASSERT_EQ(a.finish().status, 0) << a.result().output;

    EXPECT_NE(b.result().output.find("Rename refused: The banks were changed in another window: the bank \"Bank\" "
                                     "cannot be told apart from another of that name any more."),
              std::string::npos)
        << b.result().output;
    for (const HostProgramRun* run : {&a.result(), &loader.result()})
        EXPECT_EQ(run->output.find("refused"), std::string::npos) << run->output;
    CAudioPresetBank::CBankList banks;
    ASSERT_EQ(readStoredBanks(store, banks), "");
    EXPECT_EQ(bankAndPresetNames(banks), (std::vector<std::string>{"Rock:", "Alpha:", "Gamma:", "Bank:"}));
}

} // namespace threeeditorsadd
} // namespace
} // namespace dravelhost::test
