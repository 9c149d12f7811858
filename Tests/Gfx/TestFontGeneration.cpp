// The fonts made at build time, read as the bundle reads them: 190 glyphs on one page, the
// stated metrics, glyph extents that keep to those metrics, and the delete buttons' pictogram.
#include "CFont.h"
#include "CImageTexture.h"
#include "FontRender.h"
#include "GfxTestSupport.h"

#include <set>

namespace lumo::gfxtest {
namespace {

struct FontCase {
    const char* name;
    int ascent, descent, topGap;
};

const FontCase Fonts[] = {
    {"base", 14, 3, 3},    {"base_b", 14, 3, 3}, {"compact", 14, 4, 4}, {"micro", 14, 3, 2},
    {"micro-sm", 11, 3, 2}, {"small", 10, 3, 3},  {"title", 16, 5, 4},
};

class BuiltFont : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        loadBuilt(font, std::string("Fonts/") + GetParam().name + ".fnt", bytes);
    }
    Bytes bytes;
    CFont font;
};

TEST_P(BuiltFont, HoldsExactlyTheCodePointsOnOnePage)
{
    const std::vector<int>& points = gfx::fontCodePoints();
    ASSERT_EQ(points.size(), 191u);
    const std::set<int> wanted(points.begin(), points.end());
    int present = 0;
    for (int c = 0; c < font.getImageCount(); ++c)
        if (font.getGlyph(c) != nullptr) {
            ++present;
            EXPECT_EQ(wanted.count(c), 1u) << c;
        }
    EXPECT_EQ(present, 191);
    EXPECT_NE(font.getGlyph(8710), nullptr);
    // A stored name's byte that is no letter is drawn as the replacement character.
    EXPECT_NE(font.getGlyph(0xFFFD), nullptr);
    EXPECT_EQ(font.getGlyph(300), nullptr);
    EXPECT_TRUE(font.getRanges().isEmpty());

    ASSERT_NE(font.getTextureArray(), nullptr);
    ASSERT_NE(font.getTexture(0), nullptr);
    EXPECT_EQ(font.getTexture(1), nullptr);
    EXPECT_EQ(font.getTexture(0)->channels, 1);
    for (int c : points) {
        SCOPED_TRACE(c);
        const CImage* glyph = font.getGlyph(c);
        ASSERT_EQ(glyph->getLayerCount(), 1);
        const CImageLayerData& r = glyph->getLayer(0).primary;
        EXPECT_EQ(r.scale, 1.5);
        EXPECT_EQ(r.bytesPerPixel, 1);
        EXPECT_GT(r.advance, 0);
        EXPECT_EQ(placementFault(font, r), "");
        if (c == ' ') {
            // Only an advance: no rows, not packed.
            EXPECT_EQ(r.width, 0);
            EXPECT_EQ(r.height, 0);
            EXPECT_EQ(r.page, -1);
        } else
            EXPECT_EQ(r.page, 0);
    }
}

TEST_P(BuiltFont, KeepsToItsStatedMetrics)
{
    const FontCase& f = GetParam();
    EXPECT_EQ(font.ascent, f.ascent);
    EXPECT_EQ(font.descent, f.descent);
    EXPECT_EQ(font.topGap, f.topGap);
    for (int c : gfx::fontCodePoints()) {
        const CImageLayerData& r = font.getGlyph(c)->getLayer(0).primary;
        if (r.width == 0)
            continue;
        const int top = -r.offsetY;
        const int bottom = r.offsetY + r.height;
        if (gfx::isAccentedCapital(c)) {
            EXPECT_LE(top, f.ascent * 1.5) << "accented capital " << c;
        }
        if (c >= 'A' && c <= 'Z') {
            EXPECT_NEAR(top, (f.ascent - f.topGap) * 1.5, 1.0) << "capital " << static_cast<char>(c);
        }
        if (gfx::isLetter(c)) {
            EXPECT_LE(bottom, f.descent * 1.5 + 1) << "letter " << c;
        }
    }
    // The baseline lies inside the glyphs that stand on it and the x-height below the capitals.
    const CImageLayerData& x = font.getGlyph('x')->getLayer(0).primary;
    const CImageLayerData& capital = font.getGlyph('H')->getLayer(0).primary;
    EXPECT_EQ(x.offsetY + x.height, 0);
    EXPECT_LT(-x.offsetY, -capital.offsetY);
}

TEST_P(BuiltFont, RendersAgainToTheSameBytes)
{
    std::vector<gfx::DescriptionLine> lines;
    std::vector<gfx::FontRow> rows;
    ASSERT_EQ(gfx::readDescription(descriptionPath("fonts.txt"), lines), 0);
    ASSERT_EQ(gfx::parseFontTable(lines, "fonts.txt", rows), 0);
    for (const gfx::FontRow& row : rows)
        if (row.name == GetParam().name) {
            CFont fresh;
            ASSERT_EQ(firstLine(gfx::renderFont(row, fresh)), "");
            EXPECT_EQ(storeOf(fresh), bytes);
            return;
        }
    FAIL() << "no row";
}

// The minus sign titles the preset windows' delete buttons beside their "+": a bar as long as the
// plus sign's across it, at the same height and with the same advance. The grave accent is no
// part of that pictogram: a small mark at the top of the line.
TEST_P(BuiltFont, DrawsTheMinusBesideThePlusAndTheGraveAccentAsItself)
{
    const CImageLayerData& minus = font.getGlyph(gfx::DeleteCodePoint)->getLayer(0).primary;
    const CImageLayerData& plus = font.getGlyph('+')->getLayer(0).primary;
    EXPECT_NEAR(minus.advance, plus.advance, 1.0);
    EXPECT_NEAR(minus.width, plus.width, 2);
    EXPECT_GE(minus.width, 3 * minus.height);
    // Ink centres, in layer pixels below the baseline's top (offsetY is the ink's top).
    EXPECT_NEAR(minus.offsetY + minus.height * 0.5, plus.offsetY + plus.height * 0.5, 1.0);

    const CImageLayerData& grave = font.getGlyph('`')->getLayer(0).primary;
    const CImageLayerData& small = font.getGlyph('x')->getLayer(0).primary;
    EXPECT_LT(grave.width, minus.width);
    EXPECT_LT(grave.offsetY + grave.height, minus.offsetY) << "the accent's ink ends above the bar";
    EXPECT_LE(grave.offsetY + grave.height, small.offsetY + 1) << "above the small letters";
}

// The replacement character stands for a letter the font lacks, in rows of letters: it keeps
// between the capitals' top and the descent, so that it never reaches into the row above, and
// it is wide enough to be seen as one mark per character.
TEST_P(BuiltFont, DrawsTheReplacementCharacterWithinTheLettersLine)
{
    const FontCase& f = GetParam();
    const CImageLayerData& r = font.getGlyph(CFont::ReplacementCodePoint)->getLayer(0).primary;
    const CImageLayerData& capital = font.getGlyph('H')->getLayer(0).primary;
    // The capitals' top as the font states it, which the capitals keep to within a pixel.
    EXPECT_GE(-r.offsetY, 0);
    EXPECT_LE(-r.offsetY, (f.ascent - f.topGap) * 1.5) << "its top at or below the capitals'";
    EXPECT_LE(-r.offsetY, -capital.offsetY + 1);
    EXPECT_LE(r.offsetY + r.height, f.descent * 1.5) << "its bottom within the descent";
    EXPECT_GE(r.height, capital.height) << "as tall as a capital at least";
    EXPECT_GE(r.advance, capital.advance * 0.6);
}

INSTANTIATE_TEST_SUITE_P(Fonts, BuiltFont, ::testing::ValuesIn(Fonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(FontMetricClasses, AccentedCapitalsAndLetters)
{
    const struct {
        int codePoint;
        bool accented, letter;
    } cases[] = {
        {'A', false, true},   {'g', false, true},   {'_', false, false}, {'|', false, false},
        {0xC5, true, true},   {0xC6, false, true},  {0xD7, false, false}, {0xD8, false, true},
        {0xDD, true, true},   {0xF7, false, false}, {0x160, true, true},  {0x178, true, true},
        {0x17D, true, true},  {0x192, false, true}, {0x2DB, false, false}, {0x3C0, false, true},
        {0x2206, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx::isAccentedCapital(c.codePoint), c.accented) << c.codePoint;
        EXPECT_EQ(gfx::isLetter(c.codePoint), c.letter) << c.codePoint;
    }
}

TEST(FontTable, RefusesBrokenRows)
{
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"base face.ttf regular 22 normal 14 3", "a font row has 8 fields"},
        {"base face.ttf regular 2 normal 14 3 3", "pixel size must be 4 to 200"},
        {"base face.ttf regular 22 strong 14 3 3", "hinting must be normal, light or none"},
        {"base face.ttf regular 22 normal 14 3 14", "metrics must be ascent > top gap >= 0 and descent >= 0"},
        {"base face.ttf regular 22 normal 14 3 3\nbase face.ttf regular 20 normal 14 3 3", "font base is listed twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<gfx::DescriptionLine> lines;
        ASSERT_EQ(gfx::parseDescription(c.text, "t", lines), 0);
        std::vector<gfx::FontRow> rows;
        const std::string error = firstLine(gfx::parseFontTable(lines, "t", rows));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST(FontRender, AFaceWithoutTheFileOrAGlyphFails)
{
    gfx::FontRow row;
    row.name = "x";
    row.faceFile = "/nonexistent/face.ttf";
    row.pixelSize = 20;
    row.ascent = 14;
    CFont font;
    EXPECT_EQ(firstLine(gfx::renderFont(row, font)), "Cannot open face /nonexistent/face.ttf.");
}

} // namespace
} // namespace lumo::gfxtest
