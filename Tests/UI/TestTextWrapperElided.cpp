// An elided wrapper over the synthetic font, at UI scales 1 and 1.5: an unwrapped line wider than
// the room keeps its first items up to where "..." in the regular style still fits, without the
// blanks before the dots, and ends in the dots; the text's width stays
// the whole line's, so that a view sized to its text keeps its room. A line that fits, a wrapped
// text and a wrapper that does not elide are laid out as before. Expected items and
// widths are computed here from the font's stated advances.
#include "TextLayoutSupport.h"
#include "TextTestFont.h"

#include <cmath>
#include <string>

namespace lumo::texttest {
namespace {

constexpr double Room = 100;

// The synthetic font's advances at a UI scale, rounded as the wrapper rounds them.
struct Advances {
    explicit Advances(double s) : regular(std::round(5 * s)), bold(std::round(7 * s)) { }
    // Items of `each` that fit before the dots.
    int kept(double each) const { return static_cast<int>(std::floor((Room - 3 * regular) / each)); }
    double regular, bold;
};

class TextWrapperElided : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(font.getFailure(), ""); }

    std::unique_ptr<CTextWrapper> makeWrapper(double scale, bool elided = true)
    {
        auto wrapper = std::make_unique<CTextWrapper>(nullptr, scale);
        EXPECT_EQ(wrapper->setFontObject(font.getFontObject()), 0);
        wrapper->setTextAlignment(CTextWrapper::AlignLeft);
        wrapper->setWrapWidth(Room);
        wrapper->setIsElided(elided);
        return wrapper;
    }

    TextTestFont font;
};

TEST_F(TextWrapperElided, AnOverlongLineKeepsItsStartAndEndsInDotsInsideTheRoom)
{
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Advances a(scale);
        const std::string as(30, 'a');
        const int k = a.kept(a.regular);
        // The space falls where the cut would be: it goes, and the dots follow the last letter.
        const std::string spaced = std::string(static_cast<size_t>(k - 1), 'a') + " " + std::string(20, 'b');
        const int kb = a.kept(a.bold);
        const struct {
            const char* name;
            std::string text;
            std::string items, styles;
            double width, whole;
        } cases[] = {
            {"fits", "abc", "abc", "333", 3 * a.regular, 3 * a.regular},
            {"overlong", as, std::string(static_cast<size_t>(k), 'a') + "...", std::string(static_cast<size_t>(k + 3), '3'),
             k * a.regular + 3 * a.regular, 30 * a.regular},
            {"a space before the cut", spaced, std::string(static_cast<size_t>(k - 1), 'a') + "...",
             std::string(static_cast<size_t>(k + 2), '3'), (k - 1) * a.regular + 3 * a.regular,
             (k + 20) * a.regular},
            // The dots are the row's own sign, not the text's style.
            {"bold", "[B]" + as, std::string(static_cast<size_t>(kb), 'a') + "...",
             std::string(static_cast<size_t>(kb), '0') + "333", kb * a.bold + 3 * a.regular, 30 * a.bold },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto wrapper = makeWrapper(scale);
            wrapper->addParagraph(CString(c.text.c_str()));
            const std::vector<LineLayout> lines = linesOf(*wrapper, {c.text});
            ASSERT_EQ(lines.size(), 1u);
            // The dots stand where the first item dropped was: read there, they are no letter of
            // the text, so they are checked by their images.
            std::string items = lines[0].items, styles = lines[0].styles;
            const CLine& line = wrapper->paragraphs[0].lines[0];
            for (int i = 0; i < line.characters.getCount(); ++i)
                if (line.characters[i].image == wrapper->fonts[CTextWrapper::SlotRegular]->getImage('.')) {
                    items[static_cast<size_t>(i)] = '.';
                    styles[static_cast<size_t>(i)] = '3';
                }
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(styles, c.styles);
            EXPECT_EQ(lines[0].width, c.width);
            EXPECT_LE(lines[0].x + lines[0].width, Room);
            EXPECT_EQ(line.wholeWidth, c.whole);
            double width = 0, height = 0;
            wrapper->getTextSize(width, height);
            EXPECT_EQ(width, c.whole) << "the text's width is the whole line's";
        }
    }
}

TEST_F(TextWrapperElided, WrappedTextAndAWrapperThatDoesNotElideAreLaidOutWhole)
{
    const Advances a(1.0);
    const std::string as(30, 'a');
    {
        SCOPED_TRACE("not elided");
        auto wrapper = makeWrapper(1.0, false);
        wrapper->addParagraph(CString(as.c_str()));
        const std::vector<LineLayout> lines = linesOf(*wrapper, {as});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].items, as);
        EXPECT_EQ(lines[0].width, 30 * a.regular);
    }
    {
        SCOPED_TRACE("wrapped");
        auto wrapper = makeWrapper(1.0);
        wrapper->setIsWrapped(true);
        const std::string words = "aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa";
        wrapper->addParagraph(CString(words.c_str()));
        const std::vector<LineLayout> lines = linesOf(*wrapper, {words});
        // Broken at its spaces, every word whole, no dots.
        ASSERT_EQ(lines.size(), 3u);
        for (const LineLayout& l : lines)
            EXPECT_EQ(l.items.substr(0, 10), "aaaaaaaaaa");
    }
    {
        SCOPED_TRACE("a line break: each line elided on its own");
        auto wrapper = makeWrapper(1.0);
        const std::string text = as + "\n" + "ab";
        wrapper->addParagraph(CString(text.c_str()));
        const std::vector<LineLayout> lines = linesOf(*wrapper, {text});
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].items.size(), static_cast<size_t>(a.kept(a.regular) + 3));
        EXPECT_EQ(lines[1].items, "ab");
    }
}

} // namespace
} // namespace lumo::texttest
