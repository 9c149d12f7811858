// Two editors, each a dravel-host process of its own on one preferences folder, add a bank at
// about the same moment and type its name at once (or both leave it "Bank", one storing a preset
// in it):
// each new bank is named "Bank" until its name is typed, so for a moment the store holds two banks
// alike in name and content. Each add must keep what its user typed, on its own bank (where its
// "+" or right-click put it), and nothing is refused. The editors are let go 0, 5 and 100 ms apart.
// Added one after the other and named in either order, each name lands on the bank its editor
// added. A third editor that deletes or renames the bank the new ones follow moves neither name;
// where what it did could as well have moved them, the name is refused and told, and no other bank
// is renamed.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "CAudioPresetBank.h"
#include "ManagerScript.h"
#include "StoredBankList.h"
#include "TestCaseName.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace dravelhost::test {
namespace {
namespace twoeditorsadd {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

const char* const StoreFile = "Quenlor/Audio Plug-Ins/Dravel/shared-banks";

struct AddCase {
    const char* name;
    std::vector<std::string> before; // the banks stored when both open (none: no store)
    bool isInsertA, isInsertB;       // a right-click "+" (above "Session Bank": at the top)
    bool isPresetA;                  // both keep the name "Bank", and A stores a preset "Lead" in its
    std::vector<std::string> after;  // the banks then ("name: preset ..."), in order; empty: A's
                                     // and B's new banks side by side, after those before or
                                     // (both inserted) before them, in either order
};

void PrintTo(const AddCase& c, std::ostream* out)
{
    *out << c.name;
}

const AddCase AddCases[] = {
    {"both append to no store", {}, false, false, false, {}},
    {"both append after a bank", {"Rock"}, false, false, false, {}},
    {"one appends, the other inserts at the top", {"Rock"}, false, true, false, {"Beta:", "Rock:", "Alpha:"}},
    {"one inserts at the top, the other appends", {"Rock"}, true, false, false, {"Alpha:", "Rock:", "Beta:"}},
    {"a preset stored in one left unnamed", {"Rock"}, false, false, true, {}},
    {"both insert at the top", {"Rock"}, true, true, false, {}},
    {"one appends to no store, the other inserts at the top", {}, false, true, false, {}},
};

class TwoEditorsFixture : public ProductEditorTest {
protected:
    TwoEditorsFixture() : ProductEditorTest("dravel-two-adds") { }

    // The arguments that run an editor on the script's lines, written to its file.
    std::string argumentsFor(const std::string& editor, const Script& script) const
    {
        const fs::path file = prefs / (editor + ".events");
        std::ofstream out(file);
        for (const std::string& line : script)
            out << line << "\n";
        return "--editor --events '" + file.string() + "'";
    }

    // The editor's script: the manager opened, then, once `go` is there, "+" and the name typed.
    // name empty: the name editor is left with Escape; preset: then a preset of that name is added
    // to the bank.
    std::string scriptFor(const std::string& editor, bool isInsert, const std::string& name, const std::string& preset,
                          const fs::path& go) const
    {
        Script named = name.empty() ? Script{"key escape", "frames 4"} : typed(name);
        if (!preset.empty())
            named = named + pressAt(PresetAdd) + typed(preset);
        return argumentsFor(editor, openManager() + Script{"frames 4", "await " + go.string()} +
                                        pressAt(BankAdd, isInsert ? "R" : "L") + named + Script{"frames 8"});
    }

    // A store of banks in a fresh folder (none: no store): "Rock" empty, "Rock:r" with a preset r.
    void storeBanks(const std::vector<std::string>& banksGiven) const
    {
        fs::remove_all(prefs / "user");
        if (banksGiven.empty())
            return;
        CAudioPresetBank::CBankList banks;
        for (const std::string& given : banksGiven) {
            const size_t colon = given.find(':');
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString(given.substr(0, colon).c_str()));
            if (colon == std::string::npos)
                continue;
            CAudioPreset& preset = bank.presets.add();
            preset.name = CString(("Drvl:" + given.substr(colon + 1)).c_str());
            CAudioPresetItem& item = preset.items[CString("gain")];
            item.data.allocinit(1);
            item.data.getPtr()[0] = 7;
        }
        apptest::writeFileBytes(prefs / "user" / StoreFile, bankListFile(banks));
    }

    // An editor's script: the manager opened, then "+" (a right-click: inserted) once `add` is
    // there, then the name typed once `name` is there.
    std::string adderFor(const std::string& editor, bool isInsert, const fs::path& add, const fs::path& name,
                         const std::string& typedName) const
    {
        return argumentsFor(editor, openManager() + Script{"frames 4", "await " + add.string()} +
                                        pressAt(BankAdd, isInsert ? "R" : "L") +
                                        Script{"frames 8", "await " + name.string()} + typed(typedName) +
                                        Script{"frames 8"});
    }
};

class PresetManagerTwoEditorsAdd : public TwoEditorsFixture, public ::testing::WithParamInterface<AddCase> {
};

// Each bank as "name:" and its presets' names, " " before each.
std::vector<std::string> namesOf(const CAudioPresetBank::CBankList& banks)
{
    std::vector<std::string> names;
    for (int k = 0; k < banks.getCount(); ++k) {
        std::string line = std::string(banks[k].name.convertToASCII().getASCIIPtr()) + ":";
        for (int p = 0; p < banks[k].getItemCount(); ++p) {
            const std::string full = banks[k][p].name.convertToASCII().getASCIIPtr();
            line += " " + full.substr(full.find(':') + 1);
        }
        names.push_back(line);
    }
    return names;
}

TEST_P(PresetManagerTwoEditorsAdd, EachAddKeepsTheNameItsUserTypedOnItsOwnBank)
{
    const AddCase& c = GetParam();
    const fs::path store = prefs / "user" / StoreFile;
    for (const int spacingMs : {0, 5, 100}) {
        SCOPED_TRACE("let go " + std::to_string(spacingMs) + " ms apart");
        storeBanks(c.before);
        const fs::path goA = prefs / "goA", goB = prefs / "goB";
        fs::remove(goA);
        fs::remove(goB);
        AwaitingHostRun a, b;
        ASSERT_TRUE(a.startUntilAwaiting(scriptFor("a", c.isInsertA, c.isPresetA ? "" : "Alpha", c.isPresetA ? "Lead" : "", goA), goA.string())) << a.result().output;
        ASSERT_TRUE(b.startUntilAwaiting(scriptFor("b", c.isInsertB, c.isPresetA ? "" : "Beta", "", goB), goB.string())) << b.result().output;
        std::ofstream(goA).put('\n');
        std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
        std::ofstream(goB).put('\n');
        ASSERT_EQ(a.finish().status, 0) << a.result().output;
        ASSERT_EQ(b.finish().status, 0) << b.result().output;
        for (const HostProgramRun* run : {&a.result(), &b.result()})
            EXPECT_EQ(run->output.find("refused"), std::string::npos) << run->output;

        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store, banks), "");
        const std::vector<std::string> names = namesOf(banks);
        if (!c.after.empty()) {
            EXPECT_EQ(names, c.after);
        } else {
            // Which add came first is the lock's to say: the two new banks stand side by side.
            std::vector<std::string> either;
            for (const std::string& name : c.before)
                either.push_back(name + ":");
            const long at = c.isInsertA && c.isInsertB ? 0 : static_cast<long>(either.size());
            const std::string a = c.isPresetA ? "Bank: Lead" : "Alpha:", b = c.isPresetA ? "Bank:" : "Beta:";
            std::vector<std::string> swapped = either;
            either.insert(either.begin() + at, {a, b});
            swapped.insert(swapped.begin() + at, {b, a});
            EXPECT_TRUE(names == either || names == swapped) << ::testing::PrintToString(names);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetManagerTwoEditorsAdd, ::testing::ValuesIn(AddCases),
                         [](const ::testing::TestParamInfo<AddCase>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

// A adds, then B (once A's bank is stored); then both type their names, A first or B first, 0, 5 or
// 100 ms apart. The new banks stand side by side, alike until named, whichever "+" each used: each
// name lands on the bank its editor added (B's "+" among banks alike its own takes the last place),
// and a bank the user named "Bank" before stays as it is.
struct InTurnCase {
    const char* name;
    std::vector<std::string> before;
    bool isInsertA, isInsertB;
    std::vector<std::string> after;
};

void PrintTo(const InTurnCase& c, std::ostream* out)
{
    *out << c.name;
}

const InTurnCase InTurnCases[] = {
    {"both append", {"Rock:r"}, false, false, {"Rock: r", "Alpha:", "Beta:"}},
    {"one appends to no store, the other inserts at the top", {}, false, true, {"Alpha:", "Beta:"}},
    {"both insert at the top", {"Rock:r"}, true, true, {"Alpha:", "Beta:", "Rock: r"}},
    {"both append after a bank named Bank", {"Rock:r", "Bank"}, false, false, {"Rock: r", "Bank:", "Alpha:", "Beta:"}},
};

class PresetManagerTwoEditorsAddInTurn : public TwoEditorsFixture, public ::testing::WithParamInterface<InTurnCase> {
};

TEST_P(PresetManagerTwoEditorsAddInTurn, EachNameLandsOnTheBankItsEditorAdded)
{
    const InTurnCase& c = GetParam();
    const fs::path store = prefs / "user" / StoreFile;
    const auto go = [&](const char* name) { return prefs / name; };
    const struct {
        bool isAFirst;
        int spacingMs;
    } orders[] = {{true, 0}, {false, 5}, {false, 100}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.isAFirst ? "A" : "B") + " names first, the other " +
                     std::to_string(order.spacingMs) + " ms later");
        storeBanks(c.before);
        for (const char* name : {"addA", "addB", "nameA", "nameB"})
            fs::remove(go(name));
        AwaitingHostRun a, b;
        ASSERT_TRUE(a.startUntilAwaiting(adderFor("a", c.isInsertA, go("addA"), go("nameA"), "Alpha"),
                                         go("addA").string()))
            << a.result().output;
        ASSERT_TRUE(b.startUntilAwaiting(adderFor("b", c.isInsertB, go("addB"), go("nameB"), "Beta"),
                                         go("addB").string()))
            << b.result().output;
        std::ofstream(go("addA")).put('\n');
        ASSERT_TRUE(a.untilAwaiting(go("nameA").string())) << a.result().output;
        std::ofstream(go("addB")).put('\n');
        ASSERT_TRUE(b.untilAwaiting(go("nameB").string())) << b.result().output;
        std::ofstream(go(order.isAFirst ? "nameA" : "nameB")).put('\n');
        std::this_thread::sleep_for(std::chrono::milliseconds(order.spacingMs));
        std::ofstream(go(order.isAFirst ? "nameB" : "nameA")).put('\n');
        ASSERT_EQ(a.finish().status, 0) << a.result().output;
        ASSERT_EQ(b.finish().status, 0) << b.result().output;
        for (const HostProgramRun* run : {&a.result(), &b.result()})
            EXPECT_EQ(run->output.find("refused"), std::string::npos) << run->output;

        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store, banks), "");
        EXPECT_EQ(namesOf(banks), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetManagerTwoEditorsAddInTurn, ::testing::ValuesIn(InTurnCases),
                         [](const ::testing::TestParamInfo<InTurnCase>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

// Both append after Metal, one after the other; a third editor then deletes or renames Metal, the
// bank both new ones were known to follow; then both type their names, the first adder first or
// last. Each name goes to its own bank, and nothing is refused. Where the banks are empty, Metal
// deleted reads as Metal renamed "Bank" (and the other way round): A, which did not see B's add,
// cannot tell its bank from the one beside it and is told, and B, when it cannot either; no other
// bank is renamed.
struct ThirdCase {
    const char* name;
    std::vector<std::string> before;
    Script third; // the third editor's gesture, the manager open
    std::vector<std::string> after;
    bool isARefused, isBRefused;
};

void PrintTo(const ThirdCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<std::string> Filled = {"Rock:r", "Jazz:j", "Metal:m"};
const std::vector<std::string> Empty = {"Rock", "Jazz", "Metal"};

const ThirdCase ThirdCases[] = {
    {"deleted", Filled, pickBank(2) + confirmed(BankDelete), {"Rock: r", "Jazz: j", "Alpha:", "Beta:"}, false, false},
    {"renamed", Filled, pickBank(2) + Script{"wait 700"} + renameBank(2, "X"),
     {"Rock: r", "Jazz: j", "X: m", "Alpha:", "Beta:"}, false, false},
    {"renamed Bank", Filled, pickBank(2) + Script{"wait 700"} + renameBank(2, "Bank"),
     {"Rock: r", "Jazz: j", "Bank: m", "Alpha:", "Beta:"}, false, false},
    {"renamed, empty banks", Empty, pickBank(2) + Script{"wait 700"} + renameBank(2, "X"),
     {"Rock:", "Jazz:", "X:", "Alpha:", "Beta:"}, false, false},
    {"deleted, empty banks", Empty, pickBank(2) + confirmed(BankDelete), {"Rock:", "Jazz:", "Bank:", "Beta:"}, true,
     false},
    {"renamed Bank, empty banks", Empty, pickBank(2) + Script{"wait 700"} + renameBank(2, "Bank"),
     {"Rock:", "Jazz:", "Bank:", "Bank:", "Bank:"}, true, true},
};

class PresetManagerThirdEditor : public TwoEditorsFixture, public ::testing::WithParamInterface<ThirdCase> {
};

TEST_P(PresetManagerThirdEditor, ChangingTheBankBeforeTheNewOnesKeepsEachNameOnItsOwnBank)
{
    const ThirdCase& c = GetParam();
    const fs::path store = prefs / "user" / StoreFile;
    const auto go = [&](const char* name) { return prefs / name; };
    const struct {
        bool isFirstAdderFirst;
        int spacingMs;
    } orders[] = {{true, 0}, {true, 30}, {false, 0}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.isFirstAdderFirst ? "the first adder" : "the second adder") +
                     " names first, the other " + std::to_string(order.spacingMs) + " ms later");
        storeBanks(c.before);
        for (const char* name : {"addA", "addB", "third", "nameA", "nameB"})
            fs::remove(go(name));
        AwaitingHostRun a, b, third;
        ASSERT_TRUE(a.startUntilAwaiting(adderFor("a", false, go("addA"), go("nameA"), "Alpha"), go("addA").string()))
            << a.result().output;
        ASSERT_TRUE(b.startUntilAwaiting(adderFor("b", false, go("addB"), go("nameB"), "Beta"), go("addB").string()))
            << b.result().output;
        ASSERT_TRUE(third.startUntilAwaiting(
            argumentsFor("third", openManager() + Script{"frames 4", "await " + go("third").string()} + c.third +
                                      Script{"frames 8"}),
            go("third").string()))
            << third.result().output;
        // Each step is done once its editor waits for the next.
        std::ofstream(go("addA")).put('\n');
        ASSERT_TRUE(a.untilAwaiting(go("nameA").string())) << a.result().output;
        std::ofstream(go("addB")).put('\n');
        ASSERT_TRUE(b.untilAwaiting(go("nameB").string())) << b.result().output;
        std::ofstream(go("third")).put('\n');
        ASSERT_EQ(third.finish().status, 0) << third.result().output;
        std::ofstream(go(order.isFirstAdderFirst ? "nameA" : "nameB")).put('\n');
        std::this_thread::sleep_for(std::chrono::milliseconds(order.spacingMs));
        std::ofstream(go(order.isFirstAdderFirst ? "nameB" : "nameA")).put('\n');
        ASSERT_EQ(a.finish().status, 0) << a.result().output;
        ASSERT_EQ(b.finish().status, 0) << b.result().output;
        const auto isRefused = [](const HostProgramRun& run) {
            return run.output.find("Rename refused: The banks were changed in another window: the bank \"Bank\" "
                                   "cannot be told apart") != std::string::npos;
        };
        EXPECT_EQ(isRefused(a.result()), c.isARefused) << a.result().output;
        EXPECT_EQ(isRefused(b.result()), c.isBRefused) << b.result().output;
        for (const HostProgramRun* run : {&a.result(), &b.result(), &third.result()}) {
            if (!isRefused(*run)) {
                EXPECT_EQ(run->output.find("refused"), std::string::npos) << run->output;
            }
        }

        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store, banks), "");
        EXPECT_EQ(namesOf(banks), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetManagerThirdEditor, ::testing::ValuesIn(ThirdCases),
                         [](const ::testing::TestParamInfo<ThirdCase>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

// A adds a bank; another editor, opened once it is stored, stores a preset "P" in it; then A types
// its name. The bank is still A's, only filled: it takes the name, over a store of "Rock" alone and
// after an older empty "Bank" the order tells it from.
class PresetManagerFilledNewBank : public TwoEditorsFixture {
};

TEST_F(PresetManagerFilledNewBank, TakesTheNameItsEditorTypes)
{
    const fs::path store = prefs / "user" / StoreFile;
    const auto go = [&](const char* name) { return prefs / name; };
    const struct {
        std::vector<std::string> before;
        std::vector<std::string> after;
    } cases[] = {
        {{"Rock"}, {"Rock:", "Alpha: P"}},
        {{"Rock", "Bank"}, {"Rock:", "Bank:", "Alpha: P"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before));
        storeBanks(c.before);
        for (const char* name : {"addA", "fill", "nameA"})
            fs::remove(go(name));
        AwaitingHostRun a, filler;
        ASSERT_TRUE(a.startUntilAwaiting(adderFor("a", false, go("addA"), go("nameA"), "Alpha"), go("addA").string()))
            << a.result().output;
        const int own = static_cast<int>(c.before.size());
        ASSERT_TRUE(filler.startUntilAwaiting(
            argumentsFor("filler", Script{"frames 4", "await " + go("fill").string()} + openManager() +
                                       Script{"frames 4"} + pickBank(own) + pressAt(PresetAdd) + typed("P") +
                                       Script{"frames 8"}),
            go("fill").string()))
            << filler.result().output;
        std::ofstream(go("addA")).put('\n');
        ASSERT_TRUE(a.untilAwaiting(go("nameA").string())) << a.result().output;
        std::ofstream(go("fill")).put('\n');
        ASSERT_EQ(filler.finish().status, 0) << filler.result().output;
        std::ofstream(go("nameA")).put('\n');
        ASSERT_EQ(a.finish().status, 0) << a.result().output;
        for (const HostProgramRun* run : {&a.result(), &filler.result()})
            EXPECT_EQ(run->output.find("refused"), std::string::npos) << run->output;

        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store, banks), "");
        EXPECT_EQ(namesOf(banks), c.after);
    }
}

} // namespace twoeditorsadd
} // namespace
} // namespace dravelhost::test
