// The product's palette as its description authors it, loaded on a real editor tree: the colour
// list's 62 editable colours under the seven headings in their order, every colour name the views
// and drawing code ask for, and the two alarm ramps that run to black; every pair of writing and
// ground its check names reads and is judged (its writing faded out, or the ground of a selected
// or hovered row in the writing's colour, refuses the theme, naming the writing).
#include "ProductEditorTree.h"

#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "ErrorCodes.h"
#include "ThemeReadability.h"
#include "CTextWrapper.h"
#include "CValueList.h"

#include <set>
#include <string>
#include <vector>

namespace lumo::producttest {
namespace {

using testsupport::str;

// Opens the product's editor once per test and then reads the live palette through find(), by
// paths under "ui.palette.". One test parses the rows of the colour list back into headings and
// names, one looks up required names and checks how a colour follows its parent, and one submits
// changed colour records to the palette's checkEdit and reads the refusal text. No test writes a
// colour's attributes except the second, which changes Panel to watch Panel.Default.
class ProductPalette : public ProductEditorTree {
protected:
    void SetUp() override
    {
        ProductEditorTree::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the editor would be opened on a fixture that failed to build.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(openEditor());
        frame(2);
    }
};

TEST_F(ProductPalette, TheColourListHoldsSixtyTwoColoursUnderSevenHeadings)
{
    auto* list = find<CValueList>("ui.palette.color-list");
    ASSERT_NE(list, nullptr);
    const CValueList::Strings& rows = list->getValues(true);
    std::vector<std::string> headings;
    std::set<std::string> names;
    int colours = 0;
    bool colourBeforeHeading = false;
    for (int i = 0; i < rows.getCount(); ++i) {
        const std::string row = str(rows[i]);
        // rfind with position 0 can match only at the start, so this asks whether the row begins
        // with the disabled prefix. Such rows are headings; the others are taken as colours.
        if (row.rfind(str(CTextWrapper::DisabledPrefix), 0) == 0) {
            // The heading is the text between the bold tags: open + 3 steps over "[B]", and the
            // length runs up to "[/B]".
            const size_t open = row.find("[B]"), close = row.find("[/B]");
            ASSERT_NE(open, std::string::npos) << row;
            headings.push_back(row.substr(open + 3, close - open - 3));
            continue;
        }
        // Once set, the flag stays set, so a single colour listed ahead of the first heading is
        // still reported after the loop.
        colourBeforeHeading = colourBeforeHeading || headings.empty();
        ++colours;
        // The colour's name is what follows the last semicolon. In a row without one, npos + 1
        // wraps to 0 and the whole row becomes the name, which then fails the prefix check below.
        const std::string name = row.substr(row.rfind(';') + 1);
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        EXPECT_EQ(row.rfind("[IMG=is.button#Color:" + name + "] ", 0), 0u) << row;
        // A listed name must also exist as a colour object, so a row cannot offer a colour the
        // palette does not hold.
        EXPECT_NE(find<CDynamicColor>(("ui.palette." + name).c_str()), nullptr) << name;
    }
    // 62 colours and 7 headings make 69 rows, so a row of either kind added or lost shows here.
    EXPECT_EQ(rows.getCount(), 69);
    EXPECT_EQ(colours, 62);
    EXPECT_FALSE(colourBeforeHeading);
    EXPECT_EQ(headings, (std::vector<std::string>{"Base colors", "Action control", "Selection", "Rulers",
                                                  "Control surface (EQ)", "Knob", "Level meter"}));
}

TEST_F(ProductPalette, EveryNamedColourResolvesAndTheAlarmsRunToBlack)
{
    std::vector<std::string> required = {
        "Panel", "PanelGradient", "RealisticPanel", "RealisticPanelGradient", "Disabled", "DisabledText", "Text",
        "WindowTitle", "WindowBlocker", "SpotlightColor", "Shadow", "Alarm", "OfflineRender_Active", "Default",
        "Action", "ActionAlt", "ActionError", "ButtonAB", "Indicator", "HIDIcon", "ListItemMarker", "Invisible",
        "Selection", "SelectionText", "HoveredParagraph", "RulerLabel", "GraphLines", "GraphCurrentLines",
        "GraphCurrentAltLines", "GraphSummaryLines", "GraphSummaryAltLines", "GraphWeightedLines", "CSPoint",
        "CSPointOff", "CSPointUnderlay", "CSPointMod", "CSPointNum", "CSSegment", "CSSegmentUnderlay", "CSSelectBG",
        "CSSelectLine", "CSSliderBar", "CSSliderBarPit", "CrosshairLine", "Knob", "KnobLabels", "LevelMeter", "Peak",
        "PeakRed", "Threshold", "Zone1", "Zone2", "Zone3", "ScrollerBar", "ScrollerBar_Hilite", "ScrollerBarEdge",
        "ScrollerBarEdge_Hilite"};
    for (int i = 1; i <= 8; ++i)
        required.push_back("Custom" + std::to_string(i));
    for (int i = 1; i <= 11; ++i)
        required.push_back("CustomSpec" + std::to_string(i));
    // "Default" is a child of Panel, so it is looked up as "ui.palette.Panel.Default", while
    // "Knob" is simply "ui.palette.Knob". EXPECT rather than ASSERT lets one run list every
    // missing name.
    for (const std::string& name : required)
        EXPECT_NE(find<CDynamicColor>(("ui.palette." + (name == "Default" ? "Panel." + name : name)).c_str()), nullptr)
            << name;
    // "Default" (a frame's colour until it is given one) follows the panels.
    auto* panel = find<CDynamicColor>("ui.palette.Panel");
    auto* followed = find<CDynamicColor>("ui.palette.Panel.Default");
    ASSERT_TRUE(panel != nullptr && followed != nullptr);
    // Only Panel is written to. The values read from Panel.Default below can match only if it
    // takes its tone and brightness from its parent.
    ASSERT_EQ(panel->setAttribute(CString("tone"), CString("c0ffee"), true), 0);
    ASSERT_EQ(panel->setAttribute(CString("brightness"), 12.0, true), 0);
    EXPECT_EQ(str(followed->getStringAttribute(CString("tone"))), "c0ffee");
    EXPECT_EQ(followed->getDoubleAttribute(CString("brightness")), 12.0);

    for (const char* name : {"ui.palette.Alarm", "ui.palette.OfflineRender_Active"}) {
        auto* alarm = find<CDynamicColor>(name);
        ASSERT_NE(alarm, nullptr) << name;
        EXPECT_EQ(alarm->getIntAttribute(CString("gradient-size")), 16) << name;
        EXPECT_EQ(str(alarm->getStringAttribute(CString("tone2"))), "000000") << name;
    }
    // Loading and drawing named nothing the palette lacks.
    for (const std::string& line : console.lines)
        EXPECT_EQ(line.find("Color not found"), std::string::npos) << line;
}

TEST_F(ProductPalette, EveryReadablePairIsJudged)
{
    auto* palette = find<CDynamicPalette>("ui.palette");
    ASSERT_NE(palette, nullptr);
    CStructArray<CString, 32> pairs;
    themereadability::splitPairs(palette->getStringAttribute(CString("readable-pairs")), pairs);
    // Guards the loop below, which would pass without judging anything if the attribute were empty
    // or split wrongly.
    ASSERT_GE(pairs.getCount(), 30);
    // Returns the palette's message for giving this colour these values. An empty string counts as
    // accepted, which is how the unchanged colours are expected to pass.
    const auto refusal = [&](const CDynamicColor& color, const CDynamicPalette::CThemeRecord& values) {
        CString text;
        isError(palette->checkEdit(color, values), text, false);
        return str(text);
    };
    int judged = 0;
    for (int i = 0; i < pairs.getCount(); ++i) {
        SCOPED_TRACE(str(pairs[i]));
        CString writing, ground;
        themereadability::CPairDrawing drawing;
        ASSERT_TRUE(themereadability::parsePair(pairs[i], writing, ground, drawing));
        // A hover name is its colour's hover look.
        const CString groundColour = ground.findChar('_') > 0 && ground.substr(ground.findChar('_')) == "_Hover"
            ? ground.substr(0, ground.findChar('_'))
            : ground;
        auto* w = find<CDynamicColor>(("ui.palette." + str(writing)).c_str());
        // Only a "_Hover" ending is cut off: ground "X_Hover" is looked up as "X", while a name
        // such as "ScrollerBar_Hilite" stays whole. The refusal further down must still name the
        // ground as the pair spells it, ending included.
        auto* g = find<CDynamicColor>(("ui.palette." + str(groundColour)).c_str());
        ASSERT_NE(w, nullptr) << "no writing colour";
        ASSERT_NE(g, nullptr) << "no ground colour";
        ASSERT_TRUE(w->getBoolAttribute(CString("is-editable"))) << "writing the user cannot change";
        // The product's own colours pass.
        EXPECT_EQ(refusal(*w, CDynamicPalette::recordOf(*w)), "");
        // Starts from the colour's present record and changes opacity alone, so a refusal here
        // comes from the fading and not from another value.
        CDynamicPalette::CThemeRecord faded = CDynamicPalette::recordOf(*w);
        faded.opacity = 0.0;
        EXPECT_NE(refusal(*w, faded).find("writing in '" + str(writing) + "' would not be readable"), std::string::npos)
            << refusal(*w, faded);
        // A fill drawn at the full shade in the writing's own colour.
        if (drawing.groundFrom == 255 && drawing.groundTo == 255 && g->getBoolAttribute(CString("is-editable"))) {
            // The ground receives the writing's whole record under its own name, leaving no
            // contrast between the two. Grounds drawn at a partial shade, or not editable, skip
            // this step.
            CDynamicPalette::CThemeRecord same = CDynamicPalette::recordOf(*w);
            same.name = g->getColorName();
            EXPECT_NE(refusal(*g, same).find("would not be readable on '" + str(ground) + "'"), std::string::npos)
                << refusal(*g, same);
        }
        ++judged;
    }
    // A failed ASSERT leaves the test at once, so reaching this line with equal counts means each
    // pair went through the loop body to its end.
    EXPECT_EQ(judged, pairs.getCount());
}

} // namespace
} // namespace lumo::producttest
