// A bank and preset picked in the preset manager's lists, found again in the list read anew after
// another editor changed it: moved by banks and presets above coming or going, changed, gone, or
// no longer to be told from another of the same name; banks and presets alike in every byte told
// apart by their place among themselves while their number holds, else by the row they were shown
// at, and taken alike for a use of their content alone.
#include "CPresetManagerPick.h"

#include "BankListLine.h"
#include "CWriteSeqBuffer.h"
#include "NewBankTrace.h"
#include "PresetShownName.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace lumo {
namespace {

using EFound = CPresetManagerPick::EFound;

// A list given as a line: "Bank: P1 P2 | Other: P3". A preset's settings follow its name, unless
// a "~" ends the word: then they are other settings under the same name.
CAudioPresetBank::CBankList pickListOf(const std::string& line)
{
    return testsupport::bankListOfLine(line, [](const std::string& word) {
        const bool other = word.back() == '~';
        const std::string name = other ? word.substr(0, word.size() - 1) : word;
        CAudioPreset preset;
        preset.name = CString(("Drvl:" + name).c_str());
        const std::string settings = (other ? "other settings of " : "settings of ") + name;
        CAudioPresetItem& item = preset.items[CString("gain")];
        item.data.allocinit(static_cast<int>(settings.size()));
        std::memcpy(item.data.getPtr(), settings.data(), settings.size());
        return preset;
    });
}

struct PickCase {
    const char* name;
    const char* before;
    int bank, preset;
    bool isBankFixed;
    const char* after;
    EFound bankFound;
    int bankNow;
    EFound presetFound;
    int presetNow;
    bool isAnyAlike = false; // used for its content alone (activated, saved): any alike will do
};

void PrintTo(const PickCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr const char* ThreeBanks = "Rock: Riff | Jazz: P1 P2 P3 | Metal: Lead";

const PickCase PickCases[] = {
    {"nothing changed", ThreeBanks, 1, 1, false, ThreeBanks, EFound::Same, 1, EFound::Same, 1},
    {"the bank above deleted", ThreeBanks, 1, 1, false, "Jazz: P1 P2 P3 | Metal: Lead", EFound::Same, 0,
     EFound::Same, 1},
    {"a bank inserted at the top", ThreeBanks, 1, 1, false, "Bank: | Rock: Riff | Jazz: P1 P2 P3 | Metal: Lead",
     EFound::Same, 2, EFound::Same, 1},
    {"the bank deleted", ThreeBanks, 1, 1, false, "Rock: Riff | Metal: Lead", EFound::Gone, -1, EFound::Gone, -1},
    {"the bank renamed", ThreeBanks, 1, -1, false, "Rock: Riff | Blues: P1 P2 P3 | Metal: Lead", EFound::Gone, -1,
     EFound::Nothing, -1},
    {"a preset added to the bank", ThreeBanks, 1, 1, false, "Rock: Riff | Jazz: P1 P2 P3 P4 | Metal: Lead",
     EFound::Changed, 1, EFound::Same, 1},
    {"the preset above deleted", ThreeBanks, 1, 1, false, "Rock: Riff | Jazz: P2 P3 | Metal: Lead", EFound::Changed,
     1, EFound::Same, 0},
    {"the preset updated", ThreeBanks, 1, 1, false, "Rock: Riff | Jazz: P1 P2~ P3 | Metal: Lead", EFound::Changed, 1,
     EFound::Changed, 1},
    {"the preset deleted", ThreeBanks, 1, 1, false, "Rock: Riff | Jazz: P1 P3 | Metal: Lead", EFound::Changed, 1,
     EFound::Gone, -1},
    {"the preset named as another", ThreeBanks, 1, 1, false, "Rock: Riff | Jazz: P1 P1 P3 | Metal: Lead",
     EFound::Changed, 1, EFound::Gone, -1},
    {"nothing picked past the end", ThreeBanks, 3, 0, false, ThreeBanks, EFound::Nothing, -1, EFound::Nothing, -1},
    // Banks of one name, told apart by what they hold.
    {"the other of that name deleted", "Jazz: P1 | Jazz: P2 | Metal: Lead", 1, 0, false, "Jazz: P2 | Metal: Lead",
     EFound::Same, 0, EFound::Same, 0},
    {"one of that name changed, the other picked", "Jazz: P1 | Jazz: P2", 1, 0, false, "Jazz: P1~ | Jazz: P2",
     EFound::Same, 1, EFound::Same, 0},
    {"the one picked changed beside another of that name", "Jazz: P1 | Jazz: P2", 1, 0, false, "Jazz: P1 | Jazz: P2~",
     EFound::Ambiguous, -1, EFound::Ambiguous, -1},
    // Banks alike in name and content, told apart by their place among themselves.
    {"alike, the bank above deleted", "Rock: | Bank: | Bank:", 2, -1, false, "Bank: | Bank:", EFound::Same, 1,
     EFound::Nothing, -1},
    // One of two alike gone from under the pick: the one left is not told to be the one picked,
    // and a use of the row is refused rather than done on a row the user may not have clicked.
    {"alike, the other deleted", "Bank: | Rock: | Bank:", 2, -1, false, "Rock: | Bank:", EFound::Ambiguous, -1,
     EFound::Nothing, -1},
    {"alike, the one picked renamed", "Bank: | Bank: | Rock:", 1, -1, false, "Bank: | X: | Rock:",
     EFound::Ambiguous, -1, EFound::Nothing, -1},
    {"alike presets, the one picked renamed", "Jazz: Mine Mine Other", 0, 1, false, "Jazz: Mine X Other",
     EFound::Changed, 0, EFound::Ambiguous, -1},
    {"alike presets, the one picked renamed, for its content", "Jazz: Mine Mine Other", 0, 1, false,
     "Jazz: Mine X Other", EFound::Changed, 0, EFound::Same, 0, true},
    {"alike presets, the other renamed", "Jazz: Mine Mine Other", 0, 1, false, "Jazz: X Mine Other",
     EFound::Changed, 0, EFound::Same, 1},
    {"alike, a third added: the one at the row shown", "Bank: | Bank:", 1, -1, false, "Bank: | Bank: | Bank:",
     EFound::Same, 1, EFound::Nothing, -1},
    {"alike presets, the one above deleted", "Jazz: P1 P1 P2 P1", 0, 3, false, "Jazz: P1 P2 P1", EFound::Changed, 0,
     EFound::Ambiguous, -1},
    {"alike presets, another one moved up", "Jazz: X P1 P1", 0, 2, false, "Jazz: P1 P1", EFound::Changed, 0,
     EFound::Same, 1},
    {"alike presets, the one above deleted, for its content", "Jazz: P1 P1 P2 P1", 0, 3, false, "Jazz: P1 P2 P1",
     EFound::Changed, 0, EFound::Same, 2, true},
    // Three alike, another editor changed the third: the number alike changed, and the row shown
    // tells the first and second; the third, changed, is past telling unless its content is all
    // the pick needs.
    {"three alike, the third changed, the first picked", "Jazz: A A A", 0, 0, false, "Jazz: A A A~",
     EFound::Changed, 0, EFound::Same, 0},
    {"three alike, the third changed, the second picked", "Jazz: A A A", 0, 1, false, "Jazz: A A A~",
     EFound::Changed, 0, EFound::Same, 1},
    {"three alike, the third changed, the first picked for its content", "Jazz: A A A", 0, 0, false, "Jazz: A A A~",
     EFound::Changed, 0, EFound::Same, 0, true},
    {"three alike, the third changed and picked", "Jazz: A A A", 0, 2, false, "Jazz: A A A~", EFound::Changed, 0,
     EFound::Ambiguous, -1},
    {"three alike, the third changed and picked for its content", "Jazz: A A A", 0, 2, false, "Jazz: A A A~",
     EFound::Changed, 0, EFound::Same, 1, true},
    {"three alike, the third deleted, the second picked", "Jazz: A A A", 0, 1, false, "Jazz: A A", EFound::Changed, 0,
     EFound::Same, 1},
    {"three alike, the third deleted and picked", "Jazz: A A A", 0, 2, false, "Jazz: A A", EFound::Changed, 0,
     EFound::Ambiguous, -1},
    {"three alike, the first changed, the third picked", "Rock: R | Jazz: A A A", 1, 2, false,
     "Rock: R | Jazz: A~ A A", EFound::Changed, 1, EFound::Same, 2},
    {"three alike, a fourth copied in", "Jazz: A A A", 0, 0, false, "Jazz: A A A A", EFound::Changed, 0, EFound::Same,
     0},
    {"one copied beside the one picked", "Jazz: X A", 0, 1, false, "Jazz: X A A", EFound::Changed, 0, EFound::Same, 1},
    {"one copied at the top, another in the row shown", "Jazz: X A", 0, 1, false, "Jazz: A X A", EFound::Changed, 0,
     EFound::Ambiguous, -1},
    {"one copied at the top, for its content: the nearest", "Jazz: X A", 0, 1, false, "Jazz: A X A",
     EFound::Changed, 0, EFound::Same, 0, true},
    // Two alike and one left: the one left is the pick unless the row shown holds one of that
    // name changed since, which may be the pick itself.
    {"two alike, the other changed", "Jazz: A A", 0, 1, false, "Jazz: A~ A", EFound::Changed, 0, EFound::Same, 1},
    {"two alike, the one picked changed", "Jazz: A A", 0, 1, false, "Jazz: A A~", EFound::Changed, 0,
     EFound::Ambiguous, -1},
    {"two alike, the one picked changed, for its content", "Jazz: A A", 0, 1, false, "Jazz: A A~", EFound::Changed,
     0, EFound::Same, 0, true},
    {"two alike beside one changed before, the one above deleted", "Jazz: A A A~", 0, 1, false, "Jazz: A A~",
     EFound::Changed, 0, EFound::Ambiguous, -1},
    // Banks alike in every byte, the same way; a preset picked in one is found in the bank found.
    {"three alike banks, the third changed, the first picked", "Bank: A | Bank: A | Bank: A", 0, 0, false,
     "Bank: A | Bank: A | Bank: A B", EFound::Same, 0, EFound::Same, 0},
    {"three alike banks, the third changed and picked", "Bank: A | Bank: A | Bank: A", 2, 0, false,
     "Bank: A | Bank: A | Bank: A B", EFound::Ambiguous, -1, EFound::Ambiguous, -1},
    {"three alike banks, the third changed and picked for its content", "Bank: A | Bank: A | Bank: A", 2, 0, false,
     "Bank: A | Bank: A | Bank: A B", EFound::Same, 1, EFound::Same, 0, true},
    {"three alike banks, the first deleted, the second picked", "Bank: A | Bank: A | Bank: A", 1, -1, false,
     "Bank: A | Bank: A", EFound::Same, 1, EFound::Nothing, -1},
    {"two alike banks, the one picked changed", "Rock: | Bank: | Bank:", 2, -1, false, "Rock: | Bank: | Bank: P",
     EFound::Ambiguous, -1, EFound::Nothing, -1},
    // A window without a bank list shows bank 0 whatever it is called.
    {"fixed bank, the preset above deleted", "Jazz: P1 P2", 0, 1, true, "Blues: P2", EFound::Same, 0, EFound::Same, 0},
    {"fixed bank, no bank left", "Jazz: P1 P2", 0, 1, true, "", EFound::Gone, -1, EFound::Gone, -1},
};

class PresetManagerPick : public ::testing::TestWithParam<PickCase> { };

// The prints of a list as the store holds it.
CPresetManagerPick::CListPrints storedPrintsOf(const CAudioPresetBank::CBankList& banks)
{
    CWriteSeqBuffer form(1 << 12);
    EXPECT_EQ(CAudioPresetBank::exportList(form, banks), 0);
    CBuffer<unsigned char, 48> bytes;
    form.moveToBuffer(bytes);
    CPresetManagerPick::CListPrints prints;
    EXPECT_TRUE(prints.take(bytes.getPtr(), bytes.getCapacity()));
    return prints;
}

// Found alike in a list read whole (by its records' prints) and in one held by its names (by the
// prints of its stored bytes).
TEST_P(PresetManagerPick, IsFoundAgainWhereItIsNowOrToldLost)
{
    const PickCase& c = GetParam();
    const CAudioPresetBank::CBankList before = pickListOf(c.before);
    const CAudioPresetBank::CBankList after = pickListOf(c.after);
    const CPresetManagerPick::CListPrints printsBefore = storedPrintsOf(before);
    const CPresetManagerPick::CListPrints printsAfter = storedPrintsOf(after);
    for (const bool isByNames : {false, true}) {
        SCOPED_TRACE(isByNames ? "held by names" : "read whole");
        CPresetManagerPick pick(c.bank, c.preset, c.isBankFixed);
        if (c.isAnyAlike)
            pick.takeAnyAlike();
        pick.mark(before, isByNames ? &printsBefore : nullptr);
        pick.find(after, isByNames ? &printsAfter : nullptr);
        EXPECT_EQ(pick.getBankFound(), c.bankFound);
        EXPECT_EQ(pick.getBank(), c.bankNow);
        EXPECT_EQ(pick.getPresetFound(), c.presetFound);
        EXPECT_EQ(pick.getPreset(), c.presetNow);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetManagerPick, ::testing::ValuesIn(PickCases),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

// A bank this editor has just added ("Bank", empty), found after other editors added banks alike,
// renamed, deleted or changed others, or filled it, meanwhile: where the fewest gestures that lead
// there put it, another's add alike counted after it; past telling when as few gestures put it
// elsewhere or deleted, and gone when they all say it was deleted or renamed.
TEST(PresetManagerPickNewBank, IsFollowedThroughWhatOtherEditorsDid)
{
    const struct {
        const char* name;
        const char* before;
        int bank;
        const char* after;
        EFound found;
        int now;
    } cases[] = {
        {"nothing changed", "Rock: R | Bank:", 1, "Rock: R | Bank:", EFound::Same, 1},
        {"the other appended", "Rock: | Bank:", 1, "Rock: | Bank: | Bank:", EFound::Same, 1},
        {"the other appended to no other bank, or inserted above it", "Bank:", 0, "Bank: | Bank:", EFound::Same, 0},
        {"the other inserted at the top", "Rock: | Bank:", 1, "Bank: | Rock: | Bank:", EFound::Same, 2},
        {"inserted at the top, the other appended", "Bank: | Rock:", 0, "Bank: | Rock: | Bank:", EFound::Same, 0},
        {"two others, one on each side of a bank", "Rock: | Bank:", 1, "Bank: | Rock: | Bank: | Bank:", EFound::Same,
         2},
        {"second of two, the first renamed", "Rock: R | Bank: | Bank:", 2, "Rock: R | Alpha: | Bank:", EFound::Same, 2},
        {"first of two, the other appended and named", "Rock: R | Bank:", 1, "Rock: R | Bank: | Beta:", EFound::Same,
         1},
        {"second of three, the third named", "Bank: | Bank: | Bank:", 1, "Bank: | Bank: | Gamma:", EFound::Same, 1},
        {"after a bank the others copied", "Rock: | Bank:", 1, "Rock: | Bank: | Rock: | Bank:", EFound::Ambiguous, -1},
        // A third editor deleted or changed a bank before it meanwhile.
        {"the bank before it deleted", "Rock: R | Jazz: J | Metal: M | Bank:", 3, "Rock: R | Jazz: J | Bank: | Bank:",
         EFound::Same, 2},
        {"the bank before it renamed", "Rock: R | Jazz: J | Metal: M | Bank:", 3,
         "Rock: R | Jazz: J | X: M | Bank: | Bank:", EFound::Same, 3},
        {"the bank before it changed", "Rock: R | Jazz: J | Metal: M | Bank:", 3,
         "Rock: R | Jazz: J | Metal: M N | Bank: | Bank:", EFound::Same, 3},
        {"the bank before it deleted, alike ones before that joined", "Rock: | Bank: | Metal: M | Bank:", 3,
         "Rock: | Bank: | Bank: | Bank:", EFound::Same, 2},
        {"the bank before it renamed at the top", "Metal: M | Bank:", 1, "X: M | Bank: | Bank:", EFound::Same, 1},
        {"the bank before it deleted at the top", "Metal: M | Bank:", 1, "Bank: | Bank:", EFound::Same, 0},
        {"deleted and the one before it too", "Rock: R | Jazz: J | Metal: M | Bank:", 3, "Rock: R | Bank: | Bank:",
         EFound::Same, 1},
        {"another bank added before it", "Rock: R | Jazz: J | Metal: M | Bank:", 3,
         "Rock: R | Jazz: J | Metal: M | X: | Bank: | Bank:", EFound::Same, 4},
        // Past telling: as few gestures put it elsewhere, or say it was deleted.
        {"an empty bank before it renamed \"Bank\", or deleted and one added", "Rock: R | Metal: | Bank:", 2,
         "Rock: R | Bank: | Bank:", EFound::Ambiguous, -1},
        {"one of two alike deleted", "Rock: R | Bank: | Bank:", 1, "Rock: R | Bank:", EFound::Ambiguous, -1},
        {"three adders, the first named and the third's add come in one reading", "Rock: R | Bank: | Bank:", 2,
         "Rock: R | Alpha: | Bank: | Bank:", EFound::Ambiguous, -1},
        {"deleted, the one before it copied with a group after each", "Rock: R | Jazz: J | Metal: M | Bank:", 3,
         "Rock: R | Jazz: J | Bank: | Jazz: J | Bank:", EFound::Ambiguous, -1},
        // Filled by another editor: still there to name, where the changes say.
        {"a preset stored in it by another", "Rock: R | Bank: | Jazz: J", 1, "Rock: R | Bank: P | Jazz: J",
         EFound::Changed, 1},
        {"two presets stored in it, the last bank", "Rock: R | Bank:", 1, "Rock: R | Bank: P Q", EFound::Changed, 1},
        {"filled, the only bank", "Bank:", 0, "Bank: P", EFound::Changed, 0},
        {"filled after an older empty \"Bank\"", "Rock: R | Bank: | Bank:", 2, "Rock: R | Bank: | Bank: P",
         EFound::Changed, 2},
        {"the older empty \"Bank\" before it filled", "Rock: R | Bank: | Bank:", 2, "Rock: R | Bank: P | Bank:",
         EFound::Same, 2},
        {"the other's new bank after it filled", "Rock: R | Bank:", 1, "Rock: R | Bank: | Bank: P", EFound::Same, 1},
        {"filled, the empty bank before it deleted", "Rock: R | Metal: | Bank:", 2, "Rock: R | Bank: P",
         EFound::Changed, 1},
        {"filled, the bank before it renamed \"Bank\"", "Rock: R | Metal: M | Bank:", 2,
         "Rock: R | Bank: M | Bank: P", EFound::Changed, 2},
        {"filled while another appended", "Rock: R | Bank:", 1, "Rock: R | Bank: P | Bank:", EFound::Ambiguous, -1},
        // As well a bank of its name loaded just above it, whatever the presets it brings.
        {"a bank \"Bank\" of five presets loaded above it, or filled while another appended", "Rock: R | Jazz: J | Bank:",
         2, "Rock: R | Jazz: J | Bank: P Q S T U | Bank:", EFound::Ambiguous, -1},
        {"a bank \"Bank\" of five presets loaded after it", "Rock: R | Bank:", 1, "Rock: R | Bank: | Bank: P Q S T U",
         EFound::Same, 1},
        {"one of two alike filled, the other deleted", "Rock: R | Bank: | Bank:", 2, "Rock: R | Bank: P",
         EFound::Ambiguous, -1},
        // Another adder's bank before it named and filled, a third appended: as well a bank of that
        // name and presets loaded above the two, this one the last.
        {"the adder before it named and filled its bank, a third appended", "Rock: R | Bank: | Bank:", 2,
         "Rock: R | Alpha: P | Bank: | Bank:", EFound::Ambiguous, -1},
        {"the bank before it named and filled, a third appended, no other bank", "Bank: | Bank:", 1,
         "Alpha: P | Bank: | Bank:", EFound::Ambiguous, -1},
        // Filled before an add at the top passed it, the one before it named since: as well this
        // one, the filled one or the one added after the other.
        {"filled, an add at the top before it, the one before that named", "Bank: | Rock: R", 0,
         "Alpha: | Bank: | Bank: P | Rock: R", EFound::Ambiguous, -1},
        // Renamed by another editor, which its own does not do, or deleted: lost either way.
        {"deleted", "Rock: R | Bank: | Jazz: J", 1, "Rock: R | Jazz: J", EFound::Gone, -1},
        {"renamed by another", "Rock: R | Bank: | Jazz: J", 1, "Rock: R | Zed: | Jazz: J", EFound::Gone, -1},
        {"renamed and filled by another", "Rock: R | Bank: | Jazz: J", 1, "Rock: R | Zed: P | Jazz: J", EFound::Gone,
         -1},
        {"one of two alike renamed, the other deleted", "Rock: R | Bank: | Bank:", 2, "Rock: R | Alpha:", EFound::Gone,
         -1},
        // Three adders: the first named, the third appended and named.
        {"between two named", "Rock: R | Bank: | Bank:", 2, "Rock: R | Alpha: | Bank: | Gamma:", EFound::Same, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPresetManagerPick pick(c.bank, -1);
        pick.markAsNewBank();
        pick.mark(pickListOf(c.before));
        pick.find(pickListOf(c.after));
        EXPECT_EQ(pick.getBankFound(), c.found);
        EXPECT_EQ(pick.getBank(), c.now);
    }
}

// The adder takes the last place among the banks alike its own, wherever it put it: the others'
// count that place as its.
TEST(PresetManagerPickNewBank, AnAdderTakesTheLastPlaceOfItsRun)
{
    const struct {
        const char* list;
        int index, own;
    } cases[] = {
        {"Bank:", 0, 0},
        {"Bank: | Bank: | Rock:", 0, 1},
        {"Rock: | Bank: | Bank: | Bank:", 2, 3},
        {"Bank: | Bank: P | Bank:", 0, 0},
        {"Bank: | Rock: | Bank:", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(newbanktrace::runEndOf(pickListOf(c.list), c.index), c.own);
    }
}

// A bank picked that this editor did not just add is found by its name and content alone: among
// alike ones whose number changed, none at the row shown, it stays past telling, where the new
// bank is followed to its place.
TEST(PresetManagerPickNewBank, OnlyTheNewBankIsFollowedByItsChanges)
{
    for (const bool isNew : {false, true}) {
        SCOPED_TRACE(isNew ? "the new bank" : "another bank");
        CPresetManagerPick pick(1, -1);
        if (isNew)
            pick.markAsNewBank();
        pick.mark(pickListOf("Rock: | Bank:"));
        pick.find(pickListOf("Bank: | Rock: | Bank:"));
        EXPECT_EQ(pick.getBankFound(), isNew ? EFound::Same : EFound::Ambiguous);
        EXPECT_EQ(pick.getBank(), isNew ? 2 : -1);
    }
}

// What the user is told of a pick lost: among entries alike in every byte whose number changed,
// with none at the row shown, the counts and why they leave it past telling; among entries of one
// name and none alike, that it cannot be told apart; found, nothing.
TEST(PresetManagerPickNames, TellsWhyAPickIsPastTelling)
{
    const struct {
        const char* name;
        const char* before;
        int bank, preset;
        const char* after;
        const char* told;
    } cases[] = {
        {"the third of three alike presets changed and picked", "Jazz: A A A", 0, 2, "Jazz: A A A~",
         "The presets were changed in another window: of the presets \"A\" alike in every byte there were 3, now 2, "
         "none at the row picked: the one picked cannot be told."},
        {"the second of two alike presets changed and picked", "Jazz: A A", 0, 1, "Jazz: A A~",
         "The presets were changed in another window: of the presets \"A\" alike in every byte there were 2, now "
         "one, not at the row picked: the one picked cannot be told."},
        {"a preset copied at the top", "Jazz: X A", 0, 1, "Jazz: A X A",
         "The presets were changed in another window: of the presets \"A\" alike in every byte there was one, now 2, "
         "none at the row picked: the one picked cannot be told."},
        {"the third of three alike banks changed and picked", "Bank: A | Bank: A | Bank: A", 2, 0,
         "Bank: A | Bank: A | Bank: A B",
         "The banks were changed in another window: of the banks \"Bank\" alike in every byte there were 3, now 2, "
         "none at the row picked: the one picked cannot be told."},
        {"a bank of one name, none alike", "Jazz: P1 | Jazz: P2", 1, 0, "Jazz: P1 | Jazz: P2~",
         "The banks were changed in another window: the bank \"Jazz\" cannot be told apart from another of that "
         "name any more."},
        {"two alike presets both changed", "Jazz: A A", 0, 0, "Jazz: A~ A~",
         "The presets were changed in another window: the preset \"A\" cannot be told apart from another of that "
         "name any more."},
        {"the first of three alike presets, the third changed", "Jazz: A A A", 0, 0, "Jazz: A A A~", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPresetManagerPick pick(c.bank, c.preset);
        pick.mark(pickListOf(c.before));
        pick.find(pickListOf(c.after));
        EXPECT_EQ(pick.lostText(false, true, true), CString(c.told));
    }
}

// Marked and found without a reading between: what was picked stays where it is. The names kept
// are those the user saw, for the message when it is lost.
TEST(PresetManagerPickNames, KeepsTheNamesSeenAndStaysLostOnceLost)
{
    const CAudioPresetBank::CBankList before = pickListOf(ThreeBanks);
    CPresetManagerPick pick(1, 2);
    pick.mark(before);
    EXPECT_EQ(pick.getBankName(), CString("Jazz"));
    EXPECT_EQ(pick.getPresetName(), CString("Drvl:P3"));
    pick.find(pickListOf("Rock: Riff | Metal: Lead"));
    ASSERT_TRUE(pick.isBankLost());
    // A later reading that brings a bank of that name back does not make it the one picked.
    pick.mark(pickListOf("Rock: Riff | Metal: Lead"));
    pick.find(before);
    EXPECT_EQ(pick.getBankFound(), EFound::Gone);
    EXPECT_EQ(pick.getBank(), -1);
    EXPECT_EQ(pick.getBankName(), CString("Jazz"));
}

// Fingerprints tell records apart by every byte of their form: the name, and an item's bytes.
TEST(PresetManagerPickNames, FingerprintsTellEveryByte)
{
    const CAudioPresetBank::CBankList a = pickListOf("Jazz: P1 P2");
    const CAudioPresetBank::CBankList b = pickListOf("Jazz: P1 P2~");
    const CAudioPresetBank::CBankList c = pickListOf("Jazz: P1 P2");
    EXPECT_EQ(CPresetManagerPick::printOf(a[0]), CPresetManagerPick::printOf(c[0]));
    EXPECT_NE(CPresetManagerPick::printOf(a[0]), CPresetManagerPick::printOf(b[0]));
    EXPECT_NE(CPresetManagerPick::printOf(a[0][1]), CPresetManagerPick::printOf(b[0][1]));
    CAudioPresetBank renamed = a[0];
    renamed.setName(CString("Jazy"));
    EXPECT_NE(CPresetManagerPick::printOf(a[0]), CPresetManagerPick::printOf(renamed));
}

// A list held for showing holds long names cut as its rows show them (a bank's by
// presetname::shown, a preset's by presetname::heldForShowing); a pick marked in it is found in
// the list read whole, and the other way round, by the prints of what is stored: two presets shown
// alike are still told apart.
TEST(PresetManagerPickNames, AListHeldCutAndTheListReadWholeFindEachOthersPicks)
{
    const std::string a(1000, 'a');
    CAudioPresetBank::CBankList whole = pickListOf("Rock: Riff | Long: " + a + "A " + a + "B | Metal: Lead");
    whole[1].setName(CString(std::string(300, 'b').c_str()));
    CWriteSeqBuffer form(1 << 12);
    ASSERT_EQ(CAudioPresetBank::exportList(form, whole), 0);
    CBuffer<unsigned char, 48> bytes;
    form.moveToBuffer(bytes);
    CPresetManagerPick::CListPrints prints;
    ASSERT_TRUE(prints.take(bytes.getPtr(), bytes.getCapacity()));
    CAudioPresetBank::CBankList cut = whole;
    cut[1].setName(presetname::shown(whole[1].name));
    for (int p = 0; p < cut[1].getItemCount(); ++p)
        cut[1][p].name = presetname::heldForShowing(whole[1][p].name);
    ASSERT_EQ(cut[1][0].name, cut[1][1].name) << "both presets shown alike";
    ASSERT_FALSE(cut[1].name == whole[1].name);

    for (const bool isMarkedCut : {true, false}) {
        SCOPED_TRACE(isMarkedCut ? "marked cut, found whole" : "marked whole, found cut");
        for (int p = 0; p < 2; ++p) {
            CPresetManagerPick pick(1, p);
            pick.mark(isMarkedCut ? cut : whole, &prints);
            pick.find(isMarkedCut ? whole : cut, &prints);
            EXPECT_EQ(pick.getBankFound(), EFound::Same);
            EXPECT_EQ(pick.getBank(), 1);
            EXPECT_EQ(pick.getPresetFound(), EFound::Same);
            EXPECT_EQ(pick.getPreset(), p);
        }
    }
}

} // namespace
} // namespace lumo
