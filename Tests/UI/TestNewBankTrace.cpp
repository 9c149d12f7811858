// Editors that each add a bank and then name it, in every order the store's lock may give them:
// each editor holds the list it wrote at its "+" and follows its bank from there into the list it
// reads when its name comes (as editors of other processes do, which see no other write). Each
// name goes to the bank its editor added, or is refused: never to another editor's bank.
#include "NewBankTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using newbanktrace::CBankShape;
using newbanktrace::EFate;

// A bank of the model: its shape, and which add made it (0: one stored before).
struct CModelBank {
    CBankShape shape;
    int madeBy = 0;
};

struct CStep {
    int editor;
    bool isAdd;
    bool isInsert;   // an add above the first bank
    int filled = -1; // not an editor's step: another stores a preset in the bank at this index
    int loadedAt = -1; // not an editor's step: another Loads a bank "Bank" of loadedPresets here
    int loadedPresets = 0;
};

struct CRunResult {
    int wrong = 0;
    int refused = 0;
    std::vector<CBankShape> last; // the store after the last step
};

// The print of a bank's presets after `presets` stores into it while empty: what a Load of a bank
// holding the same presets brings too.
std::uint64_t filledContent(int presets)
{
    std::uint64_t content = 0;
    for (int p = 0; p < presets; ++p)
        content = content * 31 + 5;
    return content;
}

std::vector<CBankShape> shapesOf(const std::vector<CModelBank>& banks)
{
    std::vector<CBankShape> shapes;
    for (const CModelBank& bank : banks)
        shapes.push_back(bank.shape);
    return shapes;
}

CRunResult runSteps(std::vector<CModelBank> store, const std::vector<CStep>& steps)
{
    const CBankShape added{CString("Bank"), 0, 0};
    std::vector<std::vector<CBankShape>> held(8);
    std::vector<int> own(8, -1);
    CRunResult result;
    for (const CStep& step : steps) {
        if (step.filled >= 0) {
            if (store.empty())
                continue;
            CBankShape& shape = store[static_cast<size_t>(step.filled) % store.size()].shape;
            ++shape.presets;
            shape.content = shape.content * 31 + 5;
            continue;
        }
        if (step.loadedAt >= 0) {
            const CBankShape loaded{CString("Bank"), step.loadedPresets, filledContent(step.loadedPresets)};
            const size_t at = std::min(static_cast<size_t>(step.loadedAt), store.size());
            store.insert(store.begin() + static_cast<long>(at), CModelBank{loaded, -1});
            continue;
        }
        if (step.isAdd) {
            // An add among banks alike it reads the same wherever it went: the model puts it where
            // its editor takes it to be, the last of them.
            size_t at = step.isInsert ? 0 : store.size();
            while (at < store.size() && store[at].shape == added)
                ++at;
            store.insert(store.begin() + static_cast<long>(at), CModelBank{added, step.editor});
            held[step.editor] = shapesOf(store);
            own[step.editor] = static_cast<int>(at);
            continue;
        }
        int now = -1;
        const EFate fate = newbanktrace::follow(held[step.editor], own[step.editor], shapesOf(store), now);
        if (fate != EFate::Same && fate != EFate::Filled) {
            ++result.refused;
            continue;
        }
        CModelBank& named = store[static_cast<size_t>(now)];
        if (named.madeBy != step.editor)
            ++result.wrong;
        named.shape.name = CString(("Name " + std::to_string(step.editor)).c_str());
    }
    result.last = shapesOf(store);
    return result;
}

// Banks stored before the adds: "Rock" holds a preset, "Rock:" none (as a new bank, "Bank:").
std::vector<CModelBank> storedBefore(const std::vector<std::string>& names)
{
    std::vector<CModelBank> banks;
    for (const std::string& given : names) {
        const bool isEmpty = given.back() == ':';
        const std::string name = isEmpty ? given.substr(0, given.size() - 1) : given;
        banks.push_back({CBankShape{CString(name.c_str()), isEmpty ? 0 : 1, isEmpty ? 0u : 7u}, 0});
    }
    return banks;
}

// The stores the random runs start from: none, filled and empty banks, an empty one named "Bank".
const std::vector<std::vector<std::string>> RandomStores = {
    {}, {"Rock", "Jazz", "Metal"}, {"Rock:", "Jazz:", "Metal:"}, {"Rock", "Bank:"}, {"Bank:"}};

// Each of the editors' add and name in a random order, each add appending or (one in three)
// inserting at the top.
std::vector<CStep> randomAdds(int editors, std::mt19937& random)
{
    std::vector<int> order;
    for (int e = 1; e <= editors; ++e)
        order.insert(order.end(), {e, e});
    std::shuffle(order.begin(), order.end(), random);
    std::vector<CStep> steps;
    std::vector<bool> added(8, false);
    for (const int editor : order) {
        steps.push_back({editor, !added[static_cast<size_t>(editor)], random() % 3 == 0});
        added[static_cast<size_t>(editor)] = true;
    }
    return steps;
}

// Another editor's fills of random banks, each after the first add, so that a new bank may be
// among those filled.
void insertRandomFills(std::vector<CStep>& steps, int fills, std::mt19937& random)
{
    for (int f = 0; f < fills; ++f) {
        const size_t at = 1 + random() % steps.size();
        steps.insert(steps.begin() + static_cast<long>(at), CStep{0, false, false, static_cast<int>(random() % 8)});
    }
}

// Three editors that append, in each of the 90 orders of their adds and names: no name goes to
// another's bank, and where one is refused the others land.
TEST(NewBankTrace, ThreeAppendersInEveryOrderNeverNameAnothersBank)
{
    std::vector<int> order = {1, 1, 2, 2, 3, 3};
    int orders = 0, refusedOrders = 0;
    do {
        std::vector<CStep> steps;
        std::vector<bool> added(4, false);
        for (const int editor : order) {
            steps.push_back({editor, !added[static_cast<size_t>(editor)], false});
            added[static_cast<size_t>(editor)] = true;
        }
        const CRunResult result = runSteps(storedBefore({"Rock", "Jazz", "Metal"}), steps);
        EXPECT_EQ(result.wrong, 0) << ::testing::PrintToString(order);
        EXPECT_LE(result.refused, 1) << ::testing::PrintToString(order);
        ++orders;
        refusedOrders += result.refused > 0 ? 1 : 0;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 90);
    // Those where one name and the next add reach an editor in one reading (see the docs).
    EXPECT_EQ(refusedOrders, 24);
}

// Two to four editors, each appending or inserting at the top, over no store, filled and empty
// banks and an empty one the user named "Bank", in seeded random orders: no name on another's bank,
// and two editors alone are never refused.
TEST(NewBankTrace, AddersInRandomOrdersNeverNameAnothersBank)
{
    std::mt19937 random(128);
    for (int trial = 0; trial < 1500; ++trial) {
        const std::vector<std::string>& before = RandomStores[random() % RandomStores.size()];
        const int editors = 2 + static_cast<int>(random() % 3);
        std::vector<CStep> steps = randomAdds(editors, random);
        const CRunResult result = runSteps(storedBefore(before), steps);
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_EQ(result.wrong, 0);
        if (editors == 2) {
            EXPECT_EQ(result.refused, 0);
        }
    }
}

// One or two adders as above while another editor stores presets in banks, the new ones among
// them, before or between the names: no name on another's bank, and one adder is never refused.
TEST(NewBankTrace, FillsMeanwhileNeverNameAnothersBank)
{
    std::mt19937 random(1280);
    int refusedTwo = 0, runsTwo = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const std::vector<std::string>& before = RandomStores[random() % RandomStores.size()];
        const int editors = 1 + static_cast<int>(random() % 2);
        std::vector<CStep> steps = randomAdds(editors, random);
        const int fills = 1 + static_cast<int>(random() % 2);
        insertRandomFills(steps, fills, random);
        const CRunResult result = runSteps(storedBefore(before), steps);
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_EQ(result.wrong, 0);
        if (editors == 1) {
            EXPECT_EQ(result.refused, 0);
        }
        if (editors == 2) {
            ++runsTwo;
            refusedTwo += result.refused > 0 ? 1 : 0;
        }
    }
    // Two adders with a fill between: refused only where the fill leaves two explanations.
    EXPECT_GT(runsTwo, 0);
    EXPECT_LT(refusedTwo * 2, runsTwo) << refusedTwo << " of " << runsTwo;
}

// Seeded random runs of adders (appending or inserting at the top) with another editor's fills
// between, after the first add: the runs that named another's bank (the first of them written
// out) and those where a name was refused.
struct CRandomRuns {
    int runs = 0;
    int wrong = 0;
    int refused = 0;
    std::string firstWrong;
};

CRandomRuns randomRuns(unsigned seed, int runs, int editors, int fewestFills, int mostFills)
{
    std::mt19937 random(seed);
    CRandomRuns found;
    for (int trial = 0; trial < runs; ++trial) {
        const std::vector<std::string>& before = RandomStores[random() % RandomStores.size()];
        std::vector<CStep> steps = randomAdds(editors, random);
        const int fills = fewestFills + static_cast<int>(random() % static_cast<unsigned>(mostFills - fewestFills + 1));
        insertRandomFills(steps, fills, random);
        const CRunResult result = runSteps(storedBefore(before), steps);
        ++found.runs;
        found.refused += result.refused > 0 ? 1 : 0;
        if (result.wrong == 0)
            continue;
        if (found.wrong++ > 0)
            continue;
        found.firstWrong = ::testing::PrintToString(before) + ":";
        for (const CStep& step : steps)
            found.firstWrong += step.filled >= 0 ? " fill " + std::to_string(step.filled)
                                                 : " " + std::to_string(step.editor) +
                                                       (step.isAdd ? (step.isInsert ? " inserts" : " appends") : " names");
    }
    return found;
}

// Three adders with one or two fills between (a bank renamed by its adder and then filled reads
// as well as one of that name and presets put in above the banks alike): no name on another's bank.
TEST(NewBankTrace, ThreeAddersWithFillsMeanwhileNeverNameAnothersBank)
{
    const CRandomRuns found = randomRuns(1281, 1500, 3, 1, 2);
    EXPECT_EQ(found.wrong, 0) << found.firstWrong;
    // Refused where the lists could as well have come from another's gestures: a minority.
    EXPECT_LT(found.refused * 3, found.runs) << found.refused << " of " << found.runs;
}

// A heavier sweep, outside CI: two to four adders, one or two fills, several seeds.
TEST(NewBankTrace, DISABLED_AddersWithFillsSweep)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
        for (int editors = 2; editors <= 4; ++editors) {
            const CRandomRuns found = randomRuns(seed, 20000, editors, 1, 2);
            std::printf("seed %u, %d adders: %d of %d runs refused one name or more, %d named another's bank\n",
                        seed, editors, found.refused, found.runs, found.wrong);
            EXPECT_EQ(found.wrong, 0) << found.firstWrong;
        }
}

// The reported race: "Rock" stored (or "Rock" and an empty "Bank"), one editor adds a bank, another
// stores a preset in it, then the first names it: the name goes to that bank.
TEST(NewBankTrace, ABankFilledByAnotherTakesItsEditorsName)
{
    for (const std::vector<std::string>& before :
         std::vector<std::vector<std::string>>{{"Rock"}, {"Rock", "Bank:"}, {"Rock:", "Bank:", "Bank:"}, {}}) {
        SCOPED_TRACE(::testing::PrintToString(before));
        const int own = static_cast<int>(before.size());
        const CRunResult result = runSteps(storedBefore(before), {{1, true, false}, {0, false, false, own}, {1, false, false}});
        EXPECT_EQ(result.refused, 0);
        EXPECT_EQ(result.wrong, 0);
    }
}

// A bank named "Bank" holding presets Loaded by another editor just above a new bank leaves the
// list that the new bank filled with the same presets and another's add after it leaves, however
// many presets: each reading names another's bank in one of the two, so the name is refused in
// both, and lands where the Load went after the new bank.
TEST(NewBankTrace, ALoadJustAboveReadsAsAFillAndAnAddAfter)
{
    for (const std::vector<std::string>& before : std::vector<std::vector<std::string>>{{"Rock"}, {"Rock", "Jazz"}})
        for (int presets = 1; presets <= 5; ++presets) {
            SCOPED_TRACE(::testing::PrintToString(before) + ", " + std::to_string(presets) + " presets");
            const int own = static_cast<int>(before.size());
            CStep load{0, false, false};
            load.loadedAt = own;
            load.loadedPresets = presets;
            const CRunResult loaded = runSteps(storedBefore(before), {{1, true, false}, load, {1, false, false}});
            std::vector<CStep> fillAndAdd = {{1, true, false}};
            for (int p = 0; p < presets; ++p)
                fillAndAdd.push_back({0, false, false, own});
            fillAndAdd.insert(fillAndAdd.end(), {{2, true, false}, {1, false, false}});
            const CRunResult filled = runSteps(storedBefore(before), fillAndAdd);
            EXPECT_TRUE(loaded.last == filled.last);
            EXPECT_EQ(loaded.wrong + filled.wrong, 0);
            EXPECT_EQ(loaded.refused, 1);
            EXPECT_EQ(filled.refused, 1);
            load.loadedAt = own + 1;
            const CRunResult loadedAfter = runSteps(storedBefore(before), {{1, true, false}, load, {1, false, false}});
            EXPECT_EQ(loadedAfter.refused, 0);
            EXPECT_EQ(loadedAfter.wrong, 0);
        }
}

} // namespace
} // namespace lumo
