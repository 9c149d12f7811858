// The ruler view's text and start-up: the stepping grammar and its errors, the hairline lengths,
// the attribute handlers that ask for a layout pass only on a real change, the stepping UI
// parameter's fallback, "ruler-ready" and the channel hint.
#include "TestRulerFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace lumo::rulertest {
namespace {

// One row of the grammar table. values and percent run in parallel, with one entry per parsed item
// and three fields in each, in the order of step[0..2]. Rows with valid false leave both empty,
// because a failed parse must also leave the list with no items.
struct RulerGrammarCase {
    const char* name;
    const char* text;
    bool valid;
    // Per item: step or fraction of each field, and which fields are fractions.
    std::vector<std::array<double, 3>> values;
    std::vector<std::array<bool, 3>> percent;
};

TEST(RulerSteppingGrammar, Table)
{
    using A = std::array<double, 3>;
    using P = std::array<bool, 3>;
    // Shorthand for an item whose three fields are all plain numbers.
    const P none = {false, false, false};
    const RulerGrammarCase cases[] = {
        {"three items", "0.5/1/3 1/3/6 3/6/12", true, {A{0.5, 1, 3}, A{1, 3, 6}, A{3, 6, 12}}, {none, none, none}},
        {"two fields repeat the first", "1/6", true, {A{1, 1, 6}}, {none}},
        {"empty fields are dropped", "1//3", true, {A{1, 1, 3}}, {none}},
        {"runs of blanks are one separator", "  1/2/4    2/4/8 ", true, {A{1, 2, 4}, A{2, 4, 8}}, {none, none}},
        {"percentages", "10%/25%/50%", true, {A{0.1, 0.25, 0.5}}, {P{true, true, true}}},
        {"a percentage of no number is 0", "x%/5%/1", true, {A{0, 0.05, 1}}, {P{true, true, false}}},
        {"a field that is no number is 0", "abc/1/2", true, {A{0, 1, 2}}, {none}},
        {"a comma is a decimal point", "1,5/3/6", true, {A{1.5, 3, 6}}, {none}},
        {"empty text", "", true, {}, {}},
        {"only blanks", "   ", true, {}, {}},
        {"one field", "1", false, {}, {}},
        {"four fields", "1/2/3/4", false, {}, {}},
        {"a bad item spoils the good ones", "1/2/3 4", false, {}, {}},
    };
    for (const RulerGrammarCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRuler::Stepping items;
        // Left over from an earlier parse: the list is emptied first.
        items.add().step[1] = 99;
        // The verdict is checked without stopping, so a wrong verdict still shows what was parsed.
        EXPECT_EQ(CRuler::parseRulerStepping(CString(c.text), items), c.valid);
        // This has to stop the test on a mismatch: the loop below indexes c.values and c.percent
        // by the parsed count and would read past their ends.
        ASSERT_EQ(items.getCount(), static_cast<int>(c.values.size()));
        for (int i = 0; i < items.getCount(); ++i)
            for (int k = 0; k < 3; ++k) {
                const CRulerCalc::CRulerSteppingItem& item = items[i];
                EXPECT_EQ(item.isPercent[k], c.percent[i][k]) << i << "/" << k;
                // A field lives in one of two arrays, chosen by isPercent. "25%" is expected as
                // percent[1] = 0.25 with step[1] left at 0, while "3" is expected as step[k] = 3
                // with percent[k] left at 0.
                const double got = item.isPercent[k] ? item.percent[k] : item.step[k];
                EXPECT_DOUBLE_EQ(got, c.values[i][k]) << i << "/" << k;
                // The other half of the field stays unset.
                EXPECT_EQ(item.isPercent[k] ? item.step[k] : item.percent[k], 0.0);
            }
    }
}

// A bad stepping value does more than return an error: the three items set at creation are gone
// afterwards, so a later pass has no grid to walk and lays out just the maximum, the minimum and
// zero.
TEST_F(RulerTest, InvalidSteppingFailsTheAttributeAndEmptiesTheList)
{
    CRuler* ruler = makeRuler(rulerAttrs("left"));
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(ruler->calc.stepping.getCount(), 3);
    const long error = ruler->setAttribute(CString("ruler-stepping"), CString("1/2/3/4"), true);
    // The source position differs between builds, so positionless() is applied first and the
    // expected text below has "( n )" in its place.
    const auto lines = testsupport::positionless(errorLines(error));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Invalid ruler-stepping format.");
    EXPECT_EQ(lines[1], "Sources/UI/Controls/CRuler( n ) // " + str(ruler->getFullName()));
    EXPECT_EQ(ruler->calc.stepping.getCount(), 0);
    // Only the main labels are left at the next pass (the failure asked for none).
    ASSERT_EQ(ruler->runEvent(CString("update-ruler")), 0);
    // The event before this asks for the pass that layout() then carries out. Without the event
    // the labels of the old stepping would still be there.
    layout();
    EXPECT_EQ(calcTitles(ruler), (std::vector<std::string>{"6", "-60", "0"}));
}

// Pieces are counted, not judged: "x" is a piece and reads as 0, so "4 x 6 8" is accepted, whereas
// three or five pieces are refused. Runs of blanks do not add pieces.
TEST_F(RulerTest, HairlineLengthsNeedExactlyFourPieces)
{
    struct Case {
        const char* text;
        bool valid;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {"4 5 6 8", true, {4, 5, 6, 8}},
        {"  4   5 6    8 ", true, {4, 5, 6, 8}},
        {"4 x 6 8", true, {4, 0, 6, 8}},
        {"4 5 6", false, {}},
        {"4 5 6 8 9", false, {}},
        {"", false, {}},
    };
    ASSERT_NE(openWindow(), nullptr);
    // Numbers the rulers r0, r1 and so on, because they are all made in the same window.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "r" + std::to_string(serial++);
        auto* ruler = dynamic_cast<CRuler*>(
            makeObject(window, CRuler::Tag, name.c_str(), with(rulerAttrs("left"), {{"hairline-lengths", c.text}})));
        // An attribute refused during creation fails the whole object, so the ruler is null and
        // the reason has to be read from lastError.
        if (!c.valid) {
            EXPECT_EQ(ruler, nullptr);
            const auto lines = testsupport::positionless(lastError);
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], "Invalid 'hairline-lengths' value.");
            // rfind with position 0 tests for a prefix. There is no ruler to ask for its full name
            // here, so whatever follows the prefix is left open.
            EXPECT_EQ(lines[1].rfind("Sources/UI/Controls/CRuler( n ) // ", 0), 0u) << lines[1];
            continue;
        }
        ASSERT_NE(ruler, nullptr);
        std::vector<int> got;
        for (int i = 0; i < ruler->getHairlineLengths().getCount(); ++i)
            got.push_back(ruler->getHairlineLengths()[i]);
        EXPECT_EQ(got, c.lengths);
    }
}

// Sizes given as fractions end up as whole pixels, and the smallest label distance comes from the
// first label size: 1.6 * 13 = 20.8.
TEST_F(RulerTest, SizesAreRoundedAndTheLabelDistanceIsSetOnce)
{
    CRuler* ruler = makeRuler(with(rulerAttrs("left"), {{"hairline-lengths", "4 5 6 8.6"}}));
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->getHairlineLengths()[3], 9);
    EXPECT_EQ(ruler->calc.labelSize, 13.0); // 12.5 rounded half away from zero
    EXPECT_EQ(ruler->calc.minLabelDistance, 1.6 * 13.0);
    // A later label size changes labelSize alone. The distance stays at 20.8 and does not become
    // 1.6 * 20 = 32.
    ASSERT_EQ(ruler->setAttribute(CString("label-size"), CString("20"), true), 0);
    EXPECT_EQ(ruler->calc.labelSize, 20.0);
    EXPECT_EQ(ruler->calc.minLabelDistance, 1.6 * 13.0);
}

TEST_F(RulerTest, HandlersAskForALayoutPassOnlyOnARealChange)
{
    CRuler* ruler = makeRuler(rulerAttrs("left"));
    ASSERT_NE(ruler, nullptr);
    // Counts layout passes indirectly: each "hairlines-update" the ruler sends is recorded as one
    // "text-changed" event.
    recorder->listenObject(ruler->getFullName(), CString("hairlines-update"), CString("text-changed"));
    struct Case {
        const char* attribute;
        const char* value;
        bool passes;
    };
    // 12.5 is stored as the rounded 13; 12.6 rounds to it too.
    const Case cases[] = {
        {"label-shift", "0", false},   {"label-shift", "3", true},      {"label-shift", "3.0", false},
        {"label-size", "12.6", false}, {"label-size", "20", true},      {"label-format", "%.0f", false},
        {"label-format", "%.1f", true}, {"ruler-stepping", "1/6", true}, {"min-max", "^range", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.value);
        // Drops what earlier rows recorded, so that the count below belongs to this attribute
        // alone.
        takeEvents();
        ASSERT_EQ(ruler->setAttribute(CString(c.attribute), CString(c.value), true), 0);
        layout();
        EXPECT_EQ(takeEvents().size(), c.passes ? 1u : 0u);
    }
    // These events carry no value to compare, so every one of them is expected to bring exactly
    // one pass.
    for (const char* event : {"readout-editbox-shown", "readout-editbox-hidden", "titles-update", "update-ruler"}) {
        SCOPED_TRACE(event);
        takeEvents();
        ASSERT_EQ(ruler->runEvent(CString(event)), 0);
        layout();
        EXPECT_EQ(takeEvents().size(), 1u);
    }
}

// A refused format is not an attribute error: setAttribute still returns 0, the fallback format
// takes its place and one console line names the refused text.
TEST_F(RulerTest, ARefusedLabelFormatIsLoggedAndReplaced)
{
    CRuler* ruler = makeRuler(rulerAttrs("left"));
    ASSERT_NE(ruler, nullptr);
    // Empties the console of start-up output, so that the line count below covers just this call.
    console.take();
    ASSERT_EQ(ruler->setAttribute(CString("label-format"), CString("%s"), true), 0);
    EXPECT_EQ(str(ruler->calc.labelFormat), CRulerCalc::FallbackFormat);
    const auto lines = console.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'%s' refused"), std::string::npos) << lines[0];
    layout();
    EXPECT_EQ(calcTitles(ruler).front(), "6");
}

// The same refusal while the ruler is being created. Start-up includes a layout pass that makes
// titles, and that pass must not log the format again.
TEST_F(RulerTest, ARefusedLabelFormatInTheDescriptionIsLoggedOnce)
{
    CRuler* ruler = makeRuler(with(rulerAttrs("left"), {{"label-format", "%.0f %n"}}));
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(str(ruler->calc.labelFormat), CRulerCalc::FallbackFormat);
    int refusals = 0;
    // Creation may log other lines too, so only those that mention the refusal are counted.
    for (const std::string& line : console.take())
        refusals += line.find("refused") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(calcTitles(ruler).front(), "6");
}

TEST_F(RulerTest, RulerReadyIsSentAtTheEndOfStartUp)
{
    ASSERT_NE(openWindow(), nullptr);
    // The listener has to be in place before the ruler exists, as the event is sent during
    // creation. That is why the window is opened first and the path is put together by hand from
    // the name "ruler" that makeRuler uses.
    recorder->listenObject(window->getFullName() + CString(".ruler"), CString("ruler-ready"), CString("can-rename"));
    ASSERT_NE(makeRuler(rulerAttrs("left")), nullptr);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"can-rename"}));
}

// Each "%s" in the template gives way to the channel names joined with ", ", or to "N/A" when the
// list is empty. Inserted text is not searched again: a channel called "%s" turns "[%s]" into
// "[%s]" and stays that way.
TEST_F(RulerTest, ChannelNamesFillTheHint)
{
    struct Case {
        const char* name;
        std::vector<std::string> channels;
        const char* hintTemplate;
        const char* hint;
    };
    const Case cases[] = {
        {"two channels", {"L", "R"}, "Channels on the level meter: %s", "Channels on the level meter: L, R"},
        {"no channel", {}, "Channels on the level meter: %s", "Channels on the level meter: N/A"},
        {"twice", {"L", "R"}, "%s / %s", "L, R / L, R"},
        {"without a place", {"L"}, "Channels.", "Channels."},
        {"a name holding the mark", {"%s"}, "[%s]", "[%s]"},
    };
    ASSERT_NE(openWindow(), nullptr);
    int serial = 0;
    // The first list and its ruler are kept for the check after the loop, which changes the list
    // while the ruler is alive.
    CValueList* first = nullptr;
    CRuler* firstRuler = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string listName = "labels" + std::to_string(serial);
        CValueList* list = makeValueList(c.channels, listName.c_str());
        ASSERT_NE(list, nullptr);
        const std::string name = "ruler" + std::to_string(serial++);
        const std::string path = "ui." + listName;
        auto* ruler = dynamic_cast<CRuler*>(makeObject(
            window, CRuler::Tag, name.c_str(),
            with(rulerAttrs("bottom"), {{"is-export-channels-to-hint", "true"},
                                        {"hint", c.hintTemplate},
                                        {"audio-routing-labels", path.c_str()}})));
        ASSERT_NE(ruler, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(attr(ruler, "hint"), c.hint);
        // The template is kept apart from the finished hint. Once "%s" has been replaced the hint
        // has no place left for new names, so a rebuild needs the original text.
        EXPECT_EQ(str(ruler->getHintTemplate()), c.hintTemplate);
        if (first == nullptr) {
            first = list;
            firstRuler = ruler;
        }
    }
    // The list changing later rebuilds it.
    ASSERT_NE(first, nullptr);
    CValueList::Strings rows;
    rows.add() = CString("Left");
    // Nothing is called on the ruler itself: changing the list's values is enough to update the
    // hint.
    ASSERT_EQ(first->setValues(rows), 0);
    EXPECT_EQ(attr(firstRuler, "hint"), "Channels on the level meter: Left");
}

// Without "is-export-channels-to-hint" the list is still attached, yet "%s" in the hint is plain
// text and must come through unchanged.
TEST_F(RulerTest, WithoutChannelExportTheHintIsLeftAlone)
{
    CValueList* list = makeValueList({"L", "R"}, "labels");
    ASSERT_NE(list, nullptr);
    CRuler* ruler = makeRuler(with(rulerAttrs("left"), {{"hint", "Scale (%s)"}, {"audio-routing-labels", "ui.labels"}}));
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(attr(ruler, "hint"), "Scale (%s)");
}

} // namespace
} // namespace lumo::rulertest
