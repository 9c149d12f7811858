// The colour schemes made from the editor's theme: the theme form read and written as the palette
// does, the ten schemes' recolouring (neutrals only, accents kept), the scheme file's damage
// checks, and the schemes the build made from the product's palette.
#include "ColorSchemes.h"
#include "PaletteDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using lumo::generators::ColorScheme;
using lumo::generators::ThemeRecord;

namespace {

std::vector<ThemeRecord> schemeTestTheme()
{
    return {
        {"Panel", 0.0, 0.5, 1.0, 0x454545, -1, -1},
        {"Text", 0.0, 0.5, 1.0, 0xE6E6E6, -1, -1},
        {"Zone3", 0.0, 0.5, 1.0, 0xE63C3C, -1, -1},
        {"Alarm", 5.0, 0.25, 0.5, 0x3A3A3A, 0x000000, -1},
    };
}

int schemeTestChannel(int tone, int shift) { return (tone >> shift) & 0xFF; }

const ThemeRecord& schemeTestRecord(const std::vector<ThemeRecord>& records, const std::string& name)
{
    for (const ThemeRecord& record : records)
        if (record.name == name)
            return record;
    static const ThemeRecord none;
    ADD_FAILURE() << "no record " << name;
    return none;
}

std::vector<ThemeRecord> schemeTestRecords(const std::vector<ColorScheme>& schemes, const std::string& name)
{
    for (const ColorScheme& scheme : schemes)
        if (scheme.name == name) {
            std::vector<ThemeRecord> records;
            EXPECT_TRUE(lumo::generators::readThemeForm(scheme.theme, records)) << name;
            return records;
        }
    ADD_FAILURE() << "no scheme " << name;
    return {};
}

TEST(ColorSchemes, TheThemeFormRoundTripsAndRefusesDamage)
{
    const std::string form = lumo::generators::writeThemeForm(schemeTestTheme());
    std::vector<ThemeRecord> back;
    ASSERT_TRUE(lumo::generators::readThemeForm(form, back));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[3].name, "Alarm");
    EXPECT_EQ(back[3].brightness, 5.0);
    EXPECT_EQ(back[3].contrast, 0.25);
    EXPECT_EQ(back[3].opacity, 0.5);
    EXPECT_EQ(back[3].tone, 0x3A3A3A);
    EXPECT_EQ(back[3].tone2, 0);
    EXPECT_EQ(back[3].tone3, -1);
    // Version 1, then "Panel" as an int32 length and its bytes.
    EXPECT_EQ(form.substr(0, 9), std::string("\x01\x00\x00\x00\x05\x00\x00\x00P", 9));

    const struct {
        const char* what;
        std::string form;
    } damaged[] = {
        {"empty", ""},
        {"other version", std::string("\x02\x00\x00\x00", 4) + form.substr(4)},
        {"cut in a record", form.substr(0, 20)},
        {"no end", form.substr(0, form.size() - 4)},
        {"bytes after the end", form + "x"},
        {"name longer than the form", std::string("\x01\x00\x00\x00\xFF\x00\x00\x00", 8) + "Panel"},
    };
    for (const auto& entry : damaged)
        EXPECT_FALSE(lumo::generators::readThemeForm(entry.form, back)) << entry.what;
}

TEST(ColorSchemes, TenSchemesRecolourNeutralsAndKeepAccents)
{
    const std::vector<ColorScheme> schemes = lumo::generators::makeColorSchemes(schemeTestTheme());
    std::vector<std::string> names;
    for (const ColorScheme& scheme : schemes)
        names.push_back(scheme.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Gray", "Blue", "Beige", "Red", "Green", "Brown", "White", "Cyan",
                                               "Gray Soft", "Beige Soft"}));
    // "Gray" is the theme itself, byte for byte.
    EXPECT_EQ(schemes[0].theme, lumo::generators::writeThemeForm(schemeTestTheme()));

    for (const ColorScheme& scheme : schemes) {
        const std::vector<ThemeRecord> records = schemeTestRecords(schemes, scheme.name);
        ASSERT_EQ(records.size(), 4u) << scheme.name;
        // The saturated accent and the unset third tone never change.
        EXPECT_EQ(schemeTestRecord(records, "Zone3").tone, 0xE63C3C) << scheme.name;
        EXPECT_EQ(schemeTestRecord(records, "Alarm").tone3, -1) << scheme.name;
        EXPECT_EQ(schemeTestRecord(records, "Alarm").opacity, 0.5) << scheme.name;
    }

    // A tint moves the panel's grey towards its hue.
    const int blue = schemeTestRecord(schemeTestRecords(schemes, "Blue"), "Panel").tone;
    EXPECT_GT(schemeTestChannel(blue, 0), schemeTestChannel(blue, 16));
    const int red = schemeTestRecord(schemeTestRecords(schemes, "Red"), "Panel").tone;
    EXPECT_GT(schemeTestChannel(red, 16), schemeTestChannel(red, 0));
    const int green = schemeTestRecord(schemeTestRecords(schemes, "Green"), "Panel").tone;
    EXPECT_GT(schemeTestChannel(green, 8), schemeTestChannel(green, 16));

    // "White" turns dark panels light and light text dark; its panels' ramp is lighter and flatter
    // and its text black, so that the pop-ups' darker shades of the panels stay light under it.
    const std::vector<ThemeRecord> white = schemeTestRecords(schemes, "White");
    EXPECT_EQ(schemeTestRecord(white, "Panel").tone, 0xBABABA);
    EXPECT_EQ(schemeTestRecord(white, "Panel").brightness, 20.0);
    EXPECT_EQ(schemeTestRecord(white, "Panel").contrast, 0.65);
    EXPECT_EQ(schemeTestRecord(white, "Text").tone, 0x000000);
    // Set by hand for one scheme only: the other schemes keep the recipe's values.
    EXPECT_EQ(schemeTestRecord(schemeTestRecords(schemes, "Gray"), "Panel").brightness, 0.0);

    // The soft schemes lower every contrast; the others keep it.
    EXPECT_DOUBLE_EQ(schemeTestRecord(schemeTestRecords(schemes, "Gray Soft"), "Panel").contrast, 0.35);
    EXPECT_DOUBLE_EQ(schemeTestRecord(schemeTestRecords(schemes, "Beige Soft"), "Alarm").contrast, 0.175);
    EXPECT_EQ(schemeTestRecord(schemeTestRecords(schemes, "Beige Soft"), "Panel").tone,
              schemeTestRecord(schemeTestRecords(schemes, "Beige"), "Panel").tone);
    EXPECT_EQ(schemeTestRecord(schemeTestRecords(schemes, "Beige"), "Panel").contrast, 0.5);
}

TEST(ColorSchemes, TheSchemeFileRoundTripsAndRefusesDamage)
{
    const std::vector<ColorScheme> schemes = lumo::generators::makeColorSchemes(schemeTestTheme());
    const std::string file = lumo::generators::writeSchemeFile(schemes);
    std::vector<ColorScheme> back;
    ASSERT_TRUE(lumo::generators::readSchemeFile(file, back));
    ASSERT_EQ(back.size(), schemes.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].name, schemes[i].name);
        EXPECT_EQ(back[i].theme, schemes[i].theme);
    }
    EXPECT_FALSE(lumo::generators::readSchemeFile(file.substr(0, file.size() - 1), back));
    EXPECT_FALSE(lumo::generators::readSchemeFile(std::string("\xFF\xFF\xFF\xFF", 4), back));
    EXPECT_FALSE(lumo::generators::readSchemeFile(std::string("\x02\x00\x00\x00", 4) + file.substr(4), back));
}

// The build's schemes come from the product's palette: ten, each with the 62 editable colours in
// the same order.
TEST(ColorSchemes, TheBuiltSchemesHoldEveryEditableColour)
{
    std::ifstream in(DRAVEL_PALETTE_DIR "/uicolor-schemes", std::ios::binary);
    ASSERT_TRUE(in) << DRAVEL_PALETTE_DIR;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ColorScheme> schemes;
    ASSERT_TRUE(lumo::generators::readSchemeFile(bytes, schemes));
    ASSERT_EQ(schemes.size(), 10u);
    std::vector<std::string> grayNames;
    for (const ThemeRecord& record : schemeTestRecords(schemes, "Gray"))
        grayNames.push_back(record.name);
    EXPECT_EQ(grayNames.size(), 62u);
    for (const ColorScheme& scheme : schemes) {
        std::vector<std::string> names;
        for (const ThemeRecord& record : schemeTestRecords(schemes, scheme.name))
            names.push_back(record.name);
        EXPECT_EQ(names, grayNames) << scheme.name;
        if (scheme.name != "Gray") {
            EXPECT_NE(scheme.theme, schemes[0].theme) << scheme.name;
        }
    }
    EXPECT_EQ(schemeTestRecord(schemeTestRecords(schemes, "Gray"), "Panel").tone, 0x454545);
}

// A palette of grey writing on the grey panels, readable in no scheme: no defaults are made, and
// the error names the first scheme the palette's check refuses (the build stops on it). The
// product's own palette passes: the build made the schemes the other tests read. (The framework
// starts once a process: one palette here.)
TEST(ColorSchemes, DefaultsAreMadeOnlyWhenEverySchemeIsReadable)
{
    const std::string source = R"(<description><core:object name="ui">
  <ui:dynamic-palette name="palette" color-list=".color-list" readable-base="Panel" readable-pairs="Text:Panel">
    <ui:ui-param name="ui-param-palette"/>
    <ui:value-list-manual name="color-list"/>
    <ui:dynamic-color name="Panel" palette="ui.palette" is-editable="true" title="Panel" tone="454545"
                      brightness="0" contrast="0.5" opacity="1.0" gradient-size="1"/>
    <ui:dynamic-color name="Text" palette="ui.palette" is-editable="true" title="Text" tone="505050"
                      brightness="0" contrast="0.5" opacity="1.0" gradient-size="1"/>
  </ui:dynamic-palette>
</core:object></description>)";
    lumo::generators::PaletteDefaults defaults;
    std::string error;
    EXPECT_FALSE(lumo::generators::makePaletteDefaults(source, "grey.xml", defaults, error));
    EXPECT_NE(error.find("the colour scheme \"Gray\" is refused by the palette: The colour theme is refused: "
                         "writing in 'Text' would not be readable on 'Panel'."),
              std::string::npos)
        << error;
}

} // namespace
