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
#include <initializer_list>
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

    fs::path store() const { return prefs / "user" / StoreFile; }

    // The file whose making lets an editor waiting for it go on.
    fs::path go(const std::string& name) const { return prefs / name; }

    // The script's lines that make an editor wait, after `frames`, until `go(name)` is made.
    Script awaitingGo(const std::string& name, const char* frames = "frames 4") const
    {
        return {frames, "await " + go(name).string()};
    }

    // The arguments that run an editor on the script's lines, written to its file.
    std::string argumentsFor(const std::string& editor, const Script& script) const
    {
        return "--editor --events '" + writtenScript(prefs / (editor + ".events"), script) + "'";
    }

    // The editor's script: the manager opened, then, once `goName` is there, "+" and the name
    // typed. name empty: the name editor is left with Escape; preset: then a preset of that name
    // is added to the bank.
    std::string scriptFor(const std::string& editor, bool isInsert, const std::string& name, const std::string& preset,
                          const std::string& goName) const
    {
        Script named = name.empty() ? Script{"key escape", "frames 4"} : typed(name);
        if (!preset.empty())
            named = named + pressAt(PresetAdd) + typed(preset);
        return argumentsFor(editor, openManager() + awaitingGo(goName) + pressAt(BankAdd, isInsert ? "R" : "L") +
                                        named + Script{"frames 8"});
    }

    // A store of banks in a fresh folder (none: no store): "Rock" empty, "Rock:r" with a preset r;
    // and none of the files named `goNames` made yet.
    void startOver(const std::vector<std::string>& banksGiven, std::initializer_list<const char*> goNames) const
    {
        for (const char* name : goNames)
            fs::remove(go(name));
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
        apptest::writeFileBytes(store(), bankListFile(banks));
    }

    // Starts the editor on its arguments; it then waits until `go(goName)` is made.
    ::testing::AssertionResult startWaiting(AwaitingHostRun& run, const std::string& arguments,
                                            const std::string& goName) const
    {
        if (run.startUntilAwaiting(arguments, go(goName).string()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << run.result().output;
    }

    // Starts adder `who` ("A" or "B"): the manager opened, then "+" (a right-click: inserted) once
    // "add" + who is there, then the name typed once "name" + who is there.
    ::testing::AssertionResult startAdder(AwaitingHostRun& run, const std::string& who, bool isInsert,
                                          const std::string& typedName) const
    {
        const Script script = openManager() + awaitingGo("add" + who) + pressAt(BankAdd, isInsert ? "R" : "L") +
                              awaitingGo("name" + who, "frames 8") + typed(typedName) + Script{"frames 8"};
        return startWaiting(run, argumentsFor(who, script), "add" + who);
    }

    void letGo(const std::string& goName) const { std::ofstream(go(goName)).put('\n'); }

    // Lets adder `who` add its bank, and collects what it prints until it waits to type the name:
    // each step is done once its editor waits for the next.
    ::testing::AssertionResult added(AwaitingHostRun& run, const std::string& who) const
    {
        letGo("add" + who);
        if (run.untilAwaiting(go("name" + who).string()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << run.result().output;
    }

    // Two waiting editors let go `spacingMs` apart, `first`'s file first.
    void letGoApart(const std::string& first, int spacingMs, const std::string& second) const
    {
        letGo(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
        letGo(second);
    }

    // Collects the rest of what the editor prints: it ended well.
    static ::testing::AssertionResult ended(AwaitingHostRun& run)
    {
        if (run.finish().status == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "exit status " << run.result().status << "\n" << run.result().output;
    }

    static void expectNothingRefused(std::initializer_list<const AwaitingHostRun*> runs)
    {
        for (const AwaitingHostRun* run : runs)
            EXPECT_EQ(run->result().output.find("refused"), std::string::npos) << run->result().output;
    }

    // The stored banks read back are `after` ("name: preset ...", in order).
    void expectStored(const std::vector<std::string>& after) const
    {
        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store(), banks), "");
        EXPECT_EQ(bankAndPresetNames(banks), after);
    }
};

class PresetManagerTwoEditorsAdd : public TwoEditorsFixture, public ::testing::WithParamInterface<AddCase> {
};

TEST_P(PresetManagerTwoEditorsAdd, EachAddKeepsTheNameItsUserTypedOnItsOwnBank)
{
    const AddCase& c = GetParam();
    for (const int spacingMs : {0, 5, 100}) {
        SCOPED_TRACE("let go " + std::to_string(spacingMs) + " ms apart");
        startOver(c.before, {"goA", "goB"});
        AwaitingHostRun a, b;
        ASSERT_TRUE(startWaiting(
            a, scriptFor("a", c.isInsertA, c.isPresetA ? "" : "Alpha", c.isPresetA ? "Lead" : "", "goA"), "goA"));
        ASSERT_TRUE(startWaiting(b, scriptFor("b", c.isInsertB, c.isPresetA ? "" : "Beta", "", "goB"), "goB"));
        letGoApart("goA", spacingMs, "goB");
        ASSERT_TRUE(ended(a));
        ASSERT_TRUE(ended(b));
        expectNothingRefused({&a, &b});

        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(readStoredBanks(store(), banks), "");
        const std::vector<std::string> names = bankAndPresetNames(banks);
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
    const struct {
        bool isAFirst;
        int spacingMs;
    } orders[] = {{true, 0}, {false, 5}, {false, 100}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.isAFirst ? "A" : "B") + " names first, the other " +
                     std::to_string(order.spacingMs) + " ms later");
        startOver(c.before, {"addA", "addB", "nameA", "nameB"});
        AwaitingHostRun a, b;
        ASSERT_TRUE(startAdder(a, "A", c.isInsertA, "Alpha"));
        ASSERT_TRUE(startAdder(b, "B", c.isInsertB, "Beta"));
        ASSERT_TRUE(added(a, "A"));
        ASSERT_TRUE(added(b, "B"));
        letGoApart(order.isAFirst ? "nameA" : "nameB", order.spacingMs, order.isAFirst ? "nameB" : "nameA");
        ASSERT_TRUE(ended(a));
        ASSERT_TRUE(ended(b));
        expectNothingRefused({&a, &b});
        ASSERT_NO_FATAL_FAILURE(expectStored(c.after));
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
    const struct {
        bool isFirstAdderFirst;
        int spacingMs;
    } orders[] = {{true, 0}, {true, 30}, {false, 0}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.isFirstAdderFirst ? "the first adder" : "the second adder") +
                     " names first, the other " + std::to_string(order.spacingMs) + " ms later");
        startOver(c.before, {"addA", "addB", "third", "nameA", "nameB"});
        AwaitingHostRun a, b, third;
        ASSERT_TRUE(startAdder(a, "A", false, "Alpha"));
        ASSERT_TRUE(startAdder(b, "B", false, "Beta"));
        ASSERT_TRUE(startWaiting(
            third, argumentsFor("third", openManager() + awaitingGo("third") + c.third + Script{"frames 8"}), "third"));
        ASSERT_TRUE(added(a, "A"));
        ASSERT_TRUE(added(b, "B"));
        letGo("third");
        ASSERT_TRUE(ended(third));
        letGoApart(order.isFirstAdderFirst ? "nameA" : "nameB", order.spacingMs,
                   order.isFirstAdderFirst ? "nameB" : "nameA");
        ASSERT_TRUE(ended(a));
        ASSERT_TRUE(ended(b));
        const auto isRefused = [](const HostProgramRun& run) {
            return run.output.find("Rename refused: The banks were changed in another window: the bank \"Bank\" "
                                   "cannot be told apart") != std::string::npos;
        };
        EXPECT_EQ(isRefused(a.result()), c.isARefused) << a.result().output;
        EXPECT_EQ(isRefused(b.result()), c.isBRefused) << b.result().output;
        for (const AwaitingHostRun* run : {&a, &b, &third}) {
            if (!isRefused(run->result()))
                expectNothingRefused({run});
        }
        ASSERT_NO_FATAL_FAILURE(expectStored(c.after));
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
    const struct {
        std::vector<std::string> before;
        std::vector<std::string> after;
    } cases[] = {
        {{"Rock"}, {"Rock:", "Alpha: P"}},
        {{"Rock", "Bank"}, {"Rock:", "Bank:", "Alpha: P"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before));
        startOver(c.before, {"addA", "fill", "nameA"});
        AwaitingHostRun a, filler;
        ASSERT_TRUE(startAdder(a, "A", false, "Alpha"));
        const int own = static_cast<int>(c.before.size());
        ASSERT_TRUE(startWaiting(filler,
                                 argumentsFor("filler", awaitingGo("fill") + openManager() + Script{"frames 4"} +
                                                            pickBank(own) + pressAt(PresetAdd) + typed("P") +
                                                            Script{"frames 8"}),
                                 "fill"));
        ASSERT_TRUE(added(a, "A"));
        letGo("fill");
        ASSERT_TRUE(ended(filler));
        letGo("nameA");
        ASSERT_TRUE(ended(a));
        expectNothingRefused({&a, &filler});
        ASSERT_NO_FATAL_FAILURE(expectStored(c.after));
    }
}

} // namespace twoeditorsadd
} // namespace
} // namespace dravelhost::test
