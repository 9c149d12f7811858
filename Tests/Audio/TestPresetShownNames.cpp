// Names as lists show them: cut to presetname::MostShown characters with "...", the part after a
// preset's first ":" cut alike whether the whole name or the name held for showing is split, and a
// shared list read for showing holds its names cut while its bounds count them as stored.
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "ParamTestSupport.h"
#include "PresetShownName.h"
#include "SanitizedBuild.h"

#include <string>
#include <vector>

namespace lumo {
namespace {
namespace shownnames {

using namespace paramtest;

// count copies of a code (any width).
CString repeated(int code, int count)
{
    CString text;
    for (int i = 0; i < count; ++i)
        text += code;
    return text;
}

CString partOf(const CString& fullName)
{
    const int colon = fullName.findChar(':');
    return colon < 0 ? fullName : fullName.substr(colon + 1);
}

struct ShownCase {
    const char* name;
    CString text;
    CString shown;
};

TEST(PresetShownName, NamesLongerThanARowShowsAreCutWithAnEllipsis)
{
    const int most = presetname::MostShown;
    const ShownCase cases[] = {
        { "empty", CString(), CString() },
        { "short", CString("Clean"), CString("Clean") },
        { "at the bound", repeated('a', most), repeated('a', most) },
        { "one past the bound", repeated('a', most + 1), repeated('a', most - 3) + "..." },
        { "wide, far past it", repeated(0x97F3, 20000), repeated(0x97F3, most - 3) + "..." },
        { "ASCII widened by one letter at its end", repeated('x', 61000) + repeated(0x4E2D, 1),
          repeated('x', most - 3) + "..." },
        { "emoji", repeated(0x1F3B8, most + 1), repeated(0x1F3B8, most - 3) + "..." },
    };
    for (const ShownCase& c : cases) {
        const CString shown = presetname::shown(c.text);
        EXPECT_TRUE(shown == c.shown) << c.name;
        EXPECT_LE(shown.getLength(), most) << c.name;
        EXPECT_TRUE(presetname::shown(shown) == shown) << c.name << ": cut once is cut to itself";
    }
}

TEST(PresetShownName, ANameHeldForShowingShowsWhatTheWholeNameShows)
{
    const int most = presetname::MostShown;
    struct HeldCase {
        const char* name;
        CString fullName;
        CString held;
    };
    const CString longPart = repeated('x', 61000) + repeated(0x4E2D, 1);
    const HeldCase cases[] = {
        { "short", CString("Drvl:Clean"), CString("Drvl:Clean") },
        { "a long name part", "Drvl:" + longPart, "Drvl:" + repeated('x', most - 3) + "..." },
        { "a part at the bound in a longer name", "Drvl:" + repeated('y', most), "Drvl:" + repeated('y', most) },
        { "no colon", longPart, repeated('x', most - 3) + "..." },
        { "a long id", repeated('i', 300) + ":B", repeated('i', most - 3) + "...:B" },
        { "two colons", "Drvl:A:" + longPart, "Drvl:" + ("A:" + repeated('x', most - 5) + "...") },
        { "a wide part", "Drvl:" + repeated(0x1F3B8, 15000), "Drvl:" + repeated(0x1F3B8, most - 3) + "..." },
    };
    for (const HeldCase& c : cases) {
        const CString held = presetname::heldForShowing(c.fullName);
        EXPECT_TRUE(held == c.held) << c.name;
        EXPECT_TRUE(partOf(held) == presetname::shown(partOf(c.fullName))) << c.name << ": the part a row shows";
        EXPECT_TRUE(presetname::heldForShowing(held) == held) << c.name;
    }
}

// Banks of presets named "Drvl:" + body, each preset holding one item.
Bytes listOfNames(const std::vector<std::pair<std::string, std::vector<CString>>>& banks)
{
    CAudioPresetBank::CBankList list;
    for (const auto& [bankName, names] : banks) {
        CAudioPresetBank& bank = list.add();
        bank.setName(CString(bankName.c_str()));
        for (const CString& name : names) {
            CAudioPreset& preset = bank.presets.add();
            preset.name = "Drvl:" + name;
            streamtest::fillBuffer(preset.items[CString("gain")].data, Bytes{ 1, 2, 3 });
        }
    }
    return written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, list); });
}

// A list read for showing holds every name cut, plain ASCII or not, read in place or over an earlier
// reading; its bounds count the names as stored, so that it reads exactly when it reads whole.
TEST(PresetShownName, AListReadForShowingHoldsItsNamesCut)
{
    const CString ascii = repeated('x', 60000);
    const CString wide = repeated('x', 60000) + repeated(0x416, 1);
    const CString bankName = repeated('B', 1000);
    const std::vector<std::pair<std::string, Bytes>> lists = {
        { "ASCII", listOfNames({ { str(bankName), { ascii, CString("Clean") } }, { "Jazz", { ascii } } }) },
        { "wide", listOfNames({ { str(bankName), { wide, CString("Clean") } }, { "Jazz", { wide } } }) },
    };
    for (const auto& [name, bytes] : lists) {
        SCOPED_TRACE(name);
        CAudioPresetBank::CBankList whole, shown, spare;
        ExactReader first(bytes);
        ASSERT_EQ(firstLine(CAudioPresetBank::importList(first.reader, whole)), "");
        const CAudioPreset::ItemFilter none;
        for (int reading = 0; reading < 2; ++reading) {
            ExactReader again(bytes);
            ASSERT_EQ(firstLine(CAudioPresetBank::importShownList(again.reader, shown, spare, none)), "");
        }
        ASSERT_EQ(shown.getCount(), whole.getCount());
        for (int k = 0; k < whole.getCount(); ++k) {
            EXPECT_TRUE(shown[k].name == presetname::shown(whole[k].name)) << k;
            ASSERT_EQ(shown[k].getItemCount(), whole[k].getItemCount()) << k;
            for (int p = 0; p < whole[k].getItemCount(); ++p) {
                EXPECT_TRUE(shown[k][p].name == presetname::heldForShowing(whole[k][p].name)) << k << " " << p;
                EXPECT_EQ(shown[k][p].items.getCount(), 0) << "the names alone";
            }
        }
    }

    // A bank of 700 names of 60,001 wide characters (42 MB) costs 168 MB held: refused for
    // showing as when read whole, though what it shows would cost far less. Too slow for the
    // sanitizers.
    if (testsupport::SanitizedBuild)
        return;
    std::string name = "Drvl:" + std::string(60000, 'x') + "\xD0\x96";
    ByteTable past;
    past.i32(1).text("Costly").i32(700);
    for (int p = 0; p < 700; ++p)
        past.text(name).i32(0);
    CAudioPresetBank::CBankList banks, spare;
    CMemoryReader whole(past.bytes.data(), static_cast<int>(past.bytes.size()));
    const std::string refusal = firstLine(CAudioPresetBank::importList(whole, banks));
    EXPECT_EQ(refusal.rfind("Invalid memory cost", 0), 0u) << refusal;
    CMemoryReader forShowing(past.bytes.data(), static_cast<int>(past.bytes.size()));
    EXPECT_EQ(firstLine(CAudioPresetBank::importShownList(forShowing, banks, spare, CAudioPreset::ItemFilter())),
              refusal);
}

} // namespace shownnames
} // namespace
} // namespace lumo
