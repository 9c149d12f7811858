// Paragraph layout over the synthetic font: mark-up, wrapping, alignment, positions and the lazy
// update, at UI scales 1 and 1.5. Expected sizes are computed here from the font's stated
// metrics and the layout rules.
#include "CExpressionSystem.h"
#include "CViewArea.h"
#include "TextLayoutSupport.h"
#include "TextTestFont.h"

#include <cmath>
#include <functional>

namespace lumo::texttest {
namespace {

using Lines = std::vector<LineLayout>;

// The synthetic font's sizes at a UI scale, rounded as the wrapper rounds them.
struct Metrics {
    explicit Metrics(double scale)
        : s(scale), bold(std::round(7 * s)), boldItalic(std::round(8 * s)), italic(std::round(6 * s)),
          regular(std::round(5 * s)), sup(std::round(4 * s)), ascent(std::round(10 * s)), descent(std::round(3 * s)),
          capHeight(ascent - std::round(2 * s))
    {
    }
    // Image sizes are cut down to whole pixels, not rounded as the glyph sizes are. The sizes used
    // in the cases are even, so at 1.5 they come out whole: 12 gives 18, 20 gives 30.
    double image(int size) const { return std::floor(size * s); }
    double lineHeight() const { return ascent + descent; }

    // The order of declaration matters: members are initialised in this order, and the others are
    // computed from s and capHeight from ascent, so those two must come first.
    double s, bold, boldItalic, italic, regular, sup, ascent, descent, capHeight;
};

// In items an image stands as '@'. In styles each character is the font slot of the item, 0 bold,
// 1 bold italic, 2 italic, 3 regular, 4 superscript, and '-' for an image. start is an index into
// the displayed text with its tags counted, so it skips ahead of the number of items.
LineLayout line(int paragraph, const char* items, const char* styles, int start, double x, double top, double width,
                double height, double spaceExtra = 0)
{
    return LineLayout{paragraph, items, styles, start, x, top, width, height, spaceExtra};
}

// The second scale tells rounding each glyph from rounding a sum: two regular letters at 1.5 are 8
// + 8 = 16 wide, not 2 * 7.5 = 15.
constexpr double Scales[] = {1.0, 1.5};

class TextWrapperTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test lays text out over a
    // font that could not be built.
    void SetUp() override { ASSERT_EQ(font.getFailure(), ""); }

    // A left-aligned, unwrapped wrapper 100 wide over the synthetic font.
    std::unique_ptr<CTextWrapper> makeWrapper(double scale, CTextEditorOwner* owner = nullptr)
    {
        auto wrapper = std::make_unique<CTextWrapper>(owner, scale);
        // A return of 0 means the font was taken. EXPECT is needed here because the ASSERT macros
        // return without a value, which does not compile in a function that returns a pointer.
        EXPECT_EQ(wrapper->setFontObject(font.getFontObject()), 0);
        wrapper->setTextAlignment(CTextWrapper::AlignLeft);
        wrapper->setWrapWidth(100);
        return wrapper;
    }

    // The wrappers hold pointers to this object's fonts, so it has to outlive them. They are
    // locals of the test bodies and go before the fixture does.
    TextTestFont font;
};

// One text with its settings and the exact lines it must give. Both table tests run each entry at
// each scale, so setup and expected must take glyph and image sizes from the Metrics passed in,
// not from fixed numbers.
struct LayoutCase {
    const char* name;
    std::vector<std::string> paragraphs;
    // Runs on the fresh wrapper before the paragraphs are added, so it can set fields that act on
    // texts as they are stored. A nullptr entry becomes an empty function, which has to be tested
    // before it is called.
    std::function<void(CTextWrapper&, const Metrics&)> setup;
    // The displayed texts when they differ from the paragraphs.
    std::vector<std::string> shown;
    std::function<Lines(const Metrics&)> expected;
};

// The part after the colon names a colour, not a piece of the image name: the item test below
// finds the image under "HR" and the colour name "Action".
const char* const WrapperSeparatorLine = "[IMG=is.button#HR:Action]";

const LayoutCase LayoutCases[] = {
    {"style tags are switches", {"a[B]b[B]c[/B]d"}, nullptr, {},
     [](const Metrics& m) {
         // Bold does not nest: the second opening tag changes nothing and a single closing tag
         // ends it, so "d" is regular again. At scale 1 the width is 10 + 14 = 24.
         return Lines{line(0, "abcd", "3003", 0, 0, 0, 2 * m.regular + 2 * m.bold, m.lineHeight())};
     }},
    {"superscript wins over bold and italic, italic outlives bold", {"[B][I]a[/I]b[SUP][I]c[/SUP]d[/B]e"}, nullptr, {},
     [](const Metrics& m) {
         // The styles read a 1, b 0, c 4, d 1, e 2: italic opened inside the superscript has no
         // effect on "c", shows on "d" together with bold, and is left alone on "e" once bold is
         // closed.
         return Lines{line(0, "abcde", "10412", 0, 0, 0, 2 * m.boldItalic + m.bold + m.sup + m.italic, m.lineHeight())};
     }},
    {"unknown tags and a lone bracket are shown as typed", {"[b]x[/b] [Bx"}, nullptr, {},
     [](const Metrics& m) { return Lines{line(0, "[b]x[/b] [Bx", "333333333333", 0, 0, 0, 12 * m.regular, m.lineHeight())}; }},
    {"images: found, set missing, name missing", {"[IMG=is.icons#wide]x[IMG=is.none#dot]", "[IMG=is.icons#nope]"}, nullptr, {},
     [](const Metrics& m) {
         // With an unknown set the tag stays text: "x" and the 17 characters of the tag make 18
         // regular letters. With a known set and an unknown name the tag still becomes one image
         // item, 6 units wide.
         return Lines{line(0, "@x[IMG=is.none#dot]", "-333333333333333333", 0, 0, 0, m.image(12) + 18 * m.regular, m.lineHeight()),
                      line(1, "@", "-", 0, 0, m.lineHeight(), m.image(6), m.lineHeight())};
     }},
    {"a tall image raises its line", {"a[IMG=is.icons#tall]b"}, nullptr, {},
     [](const Metrics& m) {
         // The line takes the larger of text height and image height: 20 against 13 at scale 1, 30
         // against 20 at 1.5.
         return Lines{line(0, "a@b", "3-3", 0, 0, 0, 2 * m.regular + m.image(4), m.image(20))};
     }},
    {"two line-break tags leave an empty line", {"a[BR][BR]b"},
     [](CTextWrapper& w, const Metrics&) { w.setLineHeightModifier(2); }, {},
     [](const Metrics& m) {
         // The modifier is added to every line, the empty one too, and is not scaled: 13 + 2 = 15
         // at scale 1, 20 + 2 = 22 at 1.5.
         const double h = m.lineHeight() + 2;
         // The starts count the tags: "a" and the first four-character tag put the empty line at
         // 5, the second tag puts "b" at 9.
         return Lines{line(0, "a", "3", 0, 0, 0, m.regular, h), line(0, "", "", 5, 0, h, 0, h),
                      line(0, "b", "3", 9, 0, 2 * h, m.regular, h)};
     }},
    {"a newline breaks the line", {"a\nbc"}, nullptr, {},
     [](const Metrics& m) {
         // The newline itself belongs to neither line: it is character 1, so the second line
         // starts at 2.
         return Lines{line(0, "a", "3", 0, 0, 0, m.regular, m.lineHeight()),
                      line(0, "bc", "33", 2, 0, m.lineHeight(), 2 * m.regular, m.lineHeight())};
     }},
    {"an empty paragraph has one line, aligned as width 0", {""},
     [](CTextWrapper& w, const Metrics&) {
         w.setLineHeightModifier(2);
         // A line of width 0 centred in 100 begins at (100 - 0) * 0.5 = 50, so an empty paragraph
         // still has a place in the middle.
         w.setTextAlignment(CTextWrapper::AlignCenter);
     },
     {}, [](const Metrics& m) { return Lines{line(0, "", "", 0, 50, 0, 0, m.lineHeight() + 2)}; }},
    {"a password shows one regular star per stored character", {"a[B]c"},
     [](CTextWrapper& w, const Metrics&) { w.isPassword = true; }, {"*****"},
     [](const Metrics& m) { return Lines{line(0, "*****", "33333", 0, 0, 0, 5 * m.regular, m.lineHeight())}; }},
    {"the disabled prefix is dropped before the length is cut", {"[N/A]abcdef"},
     [](CTextWrapper& w, const Metrics&) { w.maxParagraphLength = 3; }, {"abc"},
     [](const Metrics& m) { return Lines{line(0, "abc", "333", 0, 0, 0, 3 * m.regular, m.lineHeight())}; }},
    {"the active paragraph shows the prefix, mark-up interpreted", {"ab", "cd"},
     [](CTextWrapper& w, const Metrics&) {
         w.activeParagraphPrefix = CString("[B]>");
         // The index is set while there is no paragraph yet; it is kept as given and takes effect
         // once paragraph 1 has been added.
         w.setActiveParagraph(1);
     },
     {"ab", "[B]>cd"},
     [](const Metrics& m) {
         // The bold tag of the prefix is never closed, so it carries on into the paragraph's own
         // "cd". Paragraph 0 stays regular, since a style does not cross from one paragraph to
         // another.
         return Lines{line(0, "ab", "33", 0, 0, 0, 2 * m.regular, m.lineHeight()),
                      line(1, ">cd", "000", 0, 0, m.lineHeight(), 3 * m.bold, m.lineHeight())};
     }},
    {"the separator is one rule line as tall as the rule, at x 0", {WrapperSeparatorLine},
     [](CTextWrapper& w, const Metrics&) {
         w.setLineHeightModifier(1);
         // Centring would put a line of width 0 at x 50; the separator has to stay at 0 all the
         // same. Its height is the rule's 2 plus the modifier 1, not the 13 of a text line.
         w.setTextAlignment(CTextWrapper::AlignCenter);
     },
     {}, [](const Metrics& m) { return Lines{line(0, "@", "-", 0, 0, 0, 0, m.image(2) + 1)}; }},
    {"wrapping breaks at the last space and reads the rest again", {"aa bb cc"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // At scale 1 this is 29: "aa bb" takes 25 and the space after it would reach 30, one too
         // many.
         w.setWrapWidth(6 * m.regular - 1);
     },
     {},
     [](const Metrics& m) {
         // A line ended by wrapping is one unit wider than its glyphs, 25 + 1, at either scale; a
         // paragraph's last line is not. The space at the break is dropped, so the rest is read
         // from index 6.
         return Lines{line(0, "aa bb", "33333", 0, 0, 0, 5 * m.regular + 1, m.lineHeight()),
                      line(0, "cc", "33", 6, 0, m.lineHeight(), 2 * m.regular, m.lineHeight())};
     }},
    {"a word wider than the line breaks where it overflows, every letter kept", {"a bbbbbbbbbb c"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // At scale 1 the limit is 24, so four letters (20) fit and a fifth (25) does not.
         w.setWrapWidth(5 * m.regular - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         // The first line breaks at its space. The ten letters that follow hold no space, so they
         // are cut 4, 4 and 2, and the last two share their line with " c": four items, 20 wide.
         return Lines{line(0, "a", "3", 0, 0, 0, m.regular + 1, h),
                      line(0, "bbbb", "3333", 2, 0, h, 4 * m.regular + 1, h),
                      line(0, "bbbb", "3333", 6, 0, 2 * h, 4 * m.regular + 1, h),
                      line(0, "bb c", "3333", 10, 0, 3 * h, 4 * m.regular, h)};
     }},
    {"a path breaks after its last slash on the line, then where it overflows", {"a/bcdefgh"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // The limit of 34 takes six letters (30) but not seven (35). The first line overflows at
         // "f" and goes back to just after the slash.
         w.setWrapWidth(7 * m.regular - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         // The slash stays on the line it ends. The next line has no slash to go back to, so it is
         // cut at the letter that overflows, index 8.
         return Lines{line(0, "a/", "33", 0, 0, 0, 2 * m.regular + 1, h),
                      line(0, "bcdefg", "333333", 2, 0, h, 6 * m.regular + 1, h),
                      line(0, "h", "3", 8, 0, 2 * h, m.regular, h)};
     }},
    {"a slash that starts the line is no break", {"/abcdefg"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // Six items fit. Were the slash at index 0 taken as a break, the first line would hold
         // nothing but that slash; instead the line is cut at "f", index 6.
         w.setWrapWidth(7 * m.regular - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         return Lines{line(0, "/abcde", "333333", 0, 0, 0, 6 * m.regular + 1, h),
                      line(0, "fg", "33", 6, 0, h, 2 * m.regular, h)};
     }},
    {"a break after a slash reads on in the style it had there", {"[B]ab/c[/B]de"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // At scale 1 the limit is 37: four bold items (28) and "d" (33) fit, "e" (38) overflows.
         // By then the closing tag has been read, so going back to "c" must also restore the style
         // that held after the slash.
         w.setWrapWidth(4 * m.bold + 2 * m.regular - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         // "c" is read bold again, though the style was off where the line overflowed.
         return Lines{line(0, "ab/", "000", 0, 0, 0, 3 * m.bold + 1, h),
                      line(0, "cde", "033", 6, 0, h, m.bold + 2 * m.regular, h)};
     }},
    {"a break before a letter keeps the style it is read in", {"a[B]bc[/B]d"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // The limit is 18 at scale 1: "a" and "b" take 12, and "c" would reach 19. With no space
         // or slash to go back to, the line is cut before "c", which is index 5 once the bold
         // tag's three characters are counted.
         w.setWrapWidth(m.regular + 2 * m.bold - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         return Lines{line(0, "ab", "30", 0, 0, 0, m.regular + m.bold + 1, h),
                      line(0, "cd", "03", 5, 0, h, m.bold + m.regular, h)};
     }},
    {"an image that overflows a word goes to the next line whole", {"aaa[IMG=is.icons#wide]"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // The letters take 15 and the image would reach 27 against a limit of 26. The second line
         // starts at 3, the opening bracket of the tag, so the tag is read again from its
         // beginning.
         w.setWrapWidth(3 * m.regular + m.image(12) - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         return Lines{line(0, "aaa", "333", 0, 0, 0, 3 * m.regular + 1, h),
                      line(0, "@", "-", 3, 0, h, m.image(12), h)};
     }},
    {"a letter wider than the line stays, one to a line", {"ab"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // The limit of 4 is less than one letter (5). A line takes its first item even when it is
         // too wide; otherwise the reading would not get past index 0.
         w.setWrapWidth(m.regular - 1);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         return Lines{line(0, "a", "3", 0, 0, 0, m.regular + 1, h), line(0, "b", "3", 1, 0, h, m.regular, h)};
     }},
    {"a style survives re-reading after a break", {"[B]aa bb[/B]cc"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         // With 28 to fill, all of "aa bb" (35) does not fit, so the line goes back to the space.
         // The closing tag lies after the break and still has to act on the second line, whose
         // "cc" is regular.
         w.setWrapWidth(4 * m.bold);
     },
     {},
     [](const Metrics& m) {
         return Lines{line(0, "aa", "00", 0, 0, 0, 2 * m.bold + 1, m.lineHeight()),
                      line(0, "bbcc", "0033", 6, 0, m.lineHeight(), 2 * m.bold + 2 * m.regular, m.lineHeight())};
     }},
    {"justified lines stretch their spaces, the last line does not", {"aa bb cc dd ee"},
     [](CTextWrapper& w, const Metrics& m) {
         w.setIsWrapped(true);
         w.setTextAlignment(CTextWrapper::AlignJustify);
         w.borderLeft = 3;
         w.borderRight = 2;
         // Takes both borders into account: 34 - 3 - 2 leaves 29 for text at scale 1, enough for
         // "aa bb" but not for another space.
         w.setWrapWidth(6 * m.regular + 4);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         // The room left by a wrapped line, its extra unit included: 29 - 26 = 3 at scale 1 and 47
         // - 41 = 6 at 1.5. Each stretched line has a single space, which gets all of it.
         const double extra = (6 * m.regular - 1) - (5 * m.regular + 1);
         return Lines{line(0, "aa bb", "33333", 0, 3, 0, 5 * m.regular + 1, h, extra),
                      line(0, "cc dd", "33333", 6, 3, h, 5 * m.regular + 1, h, extra),
                      line(0, "ee", "33", 12, 3, 2 * h, 2 * m.regular, h)};
     }},
    {"a justified line ended by a break is not stretched", {"aa b[BR]c"},
     [](CTextWrapper& w, const Metrics&) {
         w.setIsWrapped(true);
         // Wrapping is on, but the 100 available are never filled. The line ends at its tag, so it
         // has neither stretch nor the extra unit of a wrapped line.
         w.setTextAlignment(CTextWrapper::AlignJustify);
     },
     {},
     [](const Metrics& m) {
         return Lines{line(0, "aa b", "3333", 0, 0, 0, 4 * m.regular, m.lineHeight()),
                      line(0, "c", "3", 8, 0, m.lineHeight(), m.regular, m.lineHeight())};
     }},
    {"right and centre alignment", {"ab", "abc"},
     [](CTextWrapper& w, const Metrics&) {
         w.borderLeft = 3;
         w.borderRight = 2;
         w.setTextAlignment(CTextWrapper::AlignRight);
     },
     {},
     [](const Metrics& m) {
         // At scale 1 "ab" starts at 100 - 2 - 2 - 10 = 86 and "abc" at 81. The left border of 3
         // does not enter into either.
         return Lines{line(0, "ab", "33", 0, 100 - 2 - 2 - 2 * m.regular, 0, 2 * m.regular, m.lineHeight()),
                      line(1, "abc", "333", 0, 100 - 2 - 2 - 3 * m.regular, m.lineHeight(), 3 * m.regular, m.lineHeight())};
     }},
    {"centred", {"abc"}, [](CTextWrapper& w, const Metrics&) { w.setTextAlignment(CTextWrapper::AlignCenter); }, {},
     [](const Metrics& m) { return Lines{line(0, "abc", "333", 0, (100 - 3 * m.regular) * 0.5, 0, 3 * m.regular, m.lineHeight())}; }},
    {"no lines when wrapped into less than one pixel", {"a", "b"},
     [](CTextWrapper& w, const Metrics&) {
         w.setIsWrapped(true);
         w.borderLeft = 2;
         w.borderRight = 2;
         // 4.5 less the two borders leaves 0.5, under one pixel. The paragraphs are still stored,
         // yet neither gets a line, not even an empty one.
         w.setWrapWidth(4.5);
     },
     {}, [](const Metrics&) { return Lines{}; }},
    {"vertical centring offsets every top, spacing before every paragraph but the first", {"a", "b"},
     [](CTextWrapper& w, const Metrics&) {
         w.setTextAlignmentV(CTextWrapper::AlignVCenter);
         w.setAvailableHeight(100);
         w.setParagraphSpacing(4);
     },
     {},
     [](const Metrics& m) {
         const double h = m.lineHeight();
         // The spacing counts once for two paragraphs: (100 - 30) * 0.5 = 35 at scale 1, so the
         // tops are 35 and 13 + 4 + 35 = 52. Each top is rounded after the offset is added.
         const double offset = (100 - (2 * h + 4)) * 0.5;
         return Lines{line(0, "a", "3", 0, 0, std::round(offset), m.regular, h),
                      line(1, "b", "3", 0, 0, std::round(h + 4 + offset), m.regular, h)};
     }},
};

TEST_F(TextWrapperTest, LayoutCases)
{
    for (const double scale : Scales)
        for (const LayoutCase& c : LayoutCases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const Metrics m(scale);
            auto wrapper = makeWrapper(scale);
            // The settings have to come before the texts: maxParagraphLength, for one, cuts a text
            // as it is added.
            if (c.setup)
                c.setup(*wrapper, m);
            for (const std::string& text : c.paragraphs)
                wrapper->addParagraph(CString(text.c_str()));
            // No update is asked for first; reading the lines brings the layout up to date. An
            // empty shown list means that the texts are displayed as they were given.
            EXPECT_EQ(linesOf(*wrapper, c.shown.empty() ? c.paragraphs : c.shown), c.expected(m));
        }
}

// The same texts with a layout band that holds none of them: every paragraph is measured, none
// laid out, yet each has the place, height, width and line count of its layout, and the text the
// size of the whole; asked for, each paragraph gets exactly the lines of the whole layout.
TEST_F(TextWrapperTest, LayoutCasesMeasuredOutsideTheBandMatchTheirLayout)
{
    for (const double scale : Scales)
        for (const LayoutCase& c : LayoutCases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const Metrics m(scale);
            auto whole = makeWrapper(scale);
            auto measured = makeWrapper(scale);
            // The band lies wholly above the text, whose tops are 0 or more, so no paragraph
            // reaches it. It is set before any text is added, so nothing is laid out under a
            // default band first.
            measured->setLayoutBand(-1000, -999);
            for (CTextWrapper* w : {whole.get(), measured.get()}) {
                if (c.setup)
                    c.setup(*w, m);
                for (const std::string& text : c.paragraphs)
                    w->addParagraph(CString(text.c_str()));
            }
            double wholeWidth = 0, wholeHeight = 0, width = 0, height = 0;
            // Asking for the size runs the pending update in each wrapper. It must come before the
            // checks below, which read counts and fields that the update fills in.
            whole->getTextSize(wholeWidth, wholeHeight);
            measured->getTextSize(width, height);
            EXPECT_EQ(width, wholeWidth);
            EXPECT_EQ(height, wholeHeight);
            EXPECT_EQ(measured->getLineCount(), whole->getLineCount());
            EXPECT_EQ(measured->getLaidOutParagraphCount(), 0);
            EXPECT_EQ(measured->lineMap.getCount(), 0);
            for (int p = 0; p < whole->getParagraphCount(); ++p) {
                // The array is read directly on purpose: getParagraph would lay out a paragraph
                // outside the band, and the check for empty lines would fail.
                const CParagraph& a = whole->paragraphs[p];
                const CParagraph& b = measured->paragraphs[p];
                EXPECT_TRUE(b.lines.isEmpty()) << p;
                EXPECT_EQ(b.top, a.top) << p;
                EXPECT_EQ(b.height, a.height) << p;
                EXPECT_EQ(b.width, a.width) << p;
                // lineCount is kept apart from the lines, so a paragraph that was only measured
                // still knows how many it would have.
                EXPECT_EQ(b.lineCount, a.lines.getCount()) << p;
            }
            for (int p = 0; p < measured->getParagraphCount(); ++p)
                measured->getParagraph(p);
            EXPECT_EQ(linesOf(*measured, c.shown.empty() ? c.paragraphs : c.shown), c.expected(m));
        }
}

// A list of a thousand rows with a band of ten rows' height: only the rows reaching into it are
// laid out, linked and in the line map; moving the band lays out the rows it reaches and lets go
// of the others, and the text keeps the size of all the rows throughout.
TEST_F(TextWrapperTest, OnlyTheRowsInTheBandAreLaidOut)
{
    const Metrics m(1.0);
    auto wrapper = makeWrapper(1.0);
    for (int i = 0; i < 1000; ++i)
        wrapper->addParagraph(CString(("Row " + std::to_string(i)).c_str()));
    const double h = m.lineHeight();
    struct Case {
        double top, bottom;
        int first, count;
    };
    // Both ends of the band are exclusive: for 130 to 260, row 9 ends at 130 and row 20 starts at
    // 260, and neither counts. From 136.5 to 266.5 rows 10 and 20 are cut but count, hence 11. The
    // cases run on one wrapper, so each also checks that the rows of the one before are let go.
    const Case cases[] = {{10 * h, 20 * h, 10, 10}, {10.5 * h, 20.5 * h, 10, 11}, {900 * h, 910 * h, 900, 10},
                          {995 * h, 1500 * h, 995, 5}, {-5 * h, 2 * h, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + " to " + std::to_string(c.bottom));
        wrapper->setLayoutBand(c.top, c.bottom);
        double width = 0, height = 0;
        wrapper->getTextSize(width, height);
        EXPECT_EQ(height, 1000 * h);
        // The widest texts have seven letters, as "Row 999", 35 in all. The width stays so even
        // when the band holds only shorter rows such as "Row 0".
        EXPECT_EQ(width, 7 * m.regular);
        EXPECT_EQ(wrapper->getLaidOutParagraphCount(), c.count);
        ASSERT_EQ(wrapper->lineMap.getCount(), c.count);
        const CLine* line = wrapper->lineMap.begin().value();
        // The chain of lines runs only through rows that are laid out, so the band's first line
        // has no predecessor although rows may lie above it.
        EXPECT_EQ(line->prev, nullptr);
        for (int k = 0; k < c.count; ++k, line = line->next) {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->paragraph, c.first + k);
            EXPECT_EQ(line->top, (c.first + k) * h);
            EXPECT_EQ(line->characters.getCount(), static_cast<int>(("Row " + std::to_string(c.first + k)).size()));
        }
        EXPECT_EQ(line, nullptr);
        for (int p = 0; p < 1000; ++p)
            EXPECT_EQ(wrapper->paragraphs[p].isLaidOut, p >= c.first && p < c.first + c.count) << p;
    }
    // A row asked for outside the band is laid out beside the band's, in text order.
    EXPECT_EQ(wrapper->getParagraph(500)->lines.getCount(), 1);
    // Line indices count the rows that are not laid out too. Each row here has one line, so index
    // 500 is row 500, although it is only the third line in the map.
    EXPECT_EQ(wrapper->getLineByIndex(500), &wrapper->paragraphs[500].lines[0]);
    EXPECT_EQ(wrapper->getLineIndex(&wrapper->paragraphs[500].lines[0]), 500);
    EXPECT_EQ(wrapper->lineMap.begin().value()->paragraph, 0);
    // The last case left rows 0 and 1 laid out. The new line is linked straight after row 1,
    // across the 498 rows between them.
    EXPECT_EQ(wrapper->paragraphs[1].lines[0].next, &wrapper->paragraphs[500].lines[0]);
    EXPECT_EQ(wrapper->getLaidOutParagraphCount(), 3);
}

TEST_F(TextWrapperTest, MetricsAreRoundedAtTheScaleAndMissingStylesFallBackToRegular)
{
    for (const double scale : Scales) {
        const Metrics m(scale);
        auto wrapper = makeWrapper(scale);
        EXPECT_EQ(wrapper->ascent, m.ascent);
        EXPECT_EQ(wrapper->descent, m.descent);
        EXPECT_EQ(wrapper->capHeight, m.capHeight);
        // The wrapper's slots and the font object's styles share their numbering, so one index
        // serves for both.
        for (int slot = 0; slot < CTextWrapper::SlotCount; ++slot)
            EXPECT_EQ(wrapper->fonts[slot], font.getFontObject()->getFont(slot));
    }
}

TEST(TextWrapperFonts, MissingStylesUseRegularAndANullObjectIsRefused)
{
    TextFontSpec spec;
    // An advance of 0 leaves the style out of the font. The order is that of the slots: bold, bold
    // italic, italic, regular, superscript.
    spec.advances = {7, 0, 0, 5, 0}; // bold and regular only
    TextTestFont font(spec);
    ASSERT_EQ(font.getFailure(), "");
    CTextWrapper wrapper(nullptr, 1.0);
    // Refusing a null object reports an error and leaves the slots as they were, here still null.
    EXPECT_EQ(testsupport::positionless(testsupport::errorLines(wrapper.setFontObject(nullptr))),
              std::vector<std::string>({"Font object is empty.", "Sources/UI/CTextWrapper( n )"}));
    EXPECT_EQ(wrapper.fonts[CTextWrapper::SlotRegular], nullptr);

    ASSERT_EQ(wrapper.setFontObject(font.getFontObject()), 0);
    const CFontObject* object = font.getFontObject();
    EXPECT_EQ(wrapper.fonts[CTextWrapper::SlotBold], object->getFont(CFontObject::Bold));
    for (const int slot : {CTextWrapper::SlotBoldItalic, CTextWrapper::SlotItalic, CTextWrapper::SlotSuperscript})
        EXPECT_EQ(wrapper.fonts[slot], object->getFont(CFontObject::Regular)) << slot;
    // New fonts change every width, so everything has to be wrapped again.
    EXPECT_TRUE(wrapper.isFullUpdateRequired);

    // Italic text falls back to regular glyphs, bold italic too; bold keeps its own.
    wrapper.setTextAlignment(CTextWrapper::AlignLeft);
    wrapper.addParagraph(CString("[I]a[B]b[/I]c"));
    const Lines lines = linesOf(wrapper, {"[I]a[B]b[/I]c"});
    ASSERT_EQ(lines.size(), 1u);
    // "a" is italic and "b" bold italic, both drawn with the regular 5; "c" is bold with its own
    // 7, in all 17.
    EXPECT_EQ(lines[0].width, 5 + 5 + 7);
}

TEST_F(TextWrapperTest, ItemsCarryColourSlotsColourNamesBaselinesAndRuleFlags)
{
    for (const double scale : Scales) {
        SCOPED_TRACE(scale);
        const Metrics m(scale);
        auto wrapper = makeWrapper(scale);
        // Unlike bold, colour slots nest: closing slot 2 goes back to slot 1 for "c", and closing
        // slot 1 goes back to 0.
        wrapper->addParagraph(CString("[C1]a[C2]b[/C2]c[/C1][SUP]d[/SUP][IMG=is.icons#tall:Red][IMG=is.icons#dot]"));
        wrapper->addParagraph(CString(WrapperSeparatorLine) + "x");
        const CParagraph* first = wrapper->getParagraph(0);
        ASSERT_EQ(first->lines.getCount(), 1);
        const CLine& line = first->lines[0];
        ASSERT_EQ(line.characters.getCount(), 6);
        const struct {
            int colourSlot;
            int colourName;
            bool usesTextColour;
            bool isGlyph;
            // Images are centred on the middle of the capitals, and the value is their top edge:
            // at scale 1 the tall image gets 10 - (8 + 20) / 2 = -4, above the line's top. A
            // superscript is raised by half the capital height, to 6.
            double baseline;
        } expected[] = {
            {1, -1, true, true, m.ascent},
            {2, -1, true, true, m.ascent},
            {1, -1, true, true, m.ascent},
            {0, -1, true, true, m.ascent - m.capHeight / 2},
            {0, 0, false, false, m.ascent - (m.capHeight + m.image(20)) / 2},
            {0, -1, true, false, m.ascent - (m.capHeight + m.image(6)) / 2},
        };
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            const CCharacter& c = line.characters[k];
            EXPECT_EQ(c.colourSlot, expected[k].colourSlot);
            EXPECT_EQ(c.colourNameIndex, expected[k].colourName);
            EXPECT_EQ(c.usesTextColour, expected[k].usesTextColour);
            EXPECT_EQ(c.isGlyph, expected[k].isGlyph);
            EXPECT_EQ(c.baseline, expected[k].baseline);
            EXPECT_FALSE(c.isRule);
        }
        EXPECT_EQ(line.characters[4].image, TextTestFont::findImage("is.icons", "tall"));
        // The index of the opening bracket of the image's tag, with all the tags before it
        // counted.
        EXPECT_EQ(line.characters[4].textIndex, 33);
        // Only an image that names a colour adds an entry and stops using the text colour; the
        // second image names none and keeps -1.
        ASSERT_EQ(first->colourNames.getCount(), 1);
        EXPECT_EQ(first->colourNames[0], "Red");
        EXPECT_EQ(line.height, m.image(20));
        // Moves the line's content down so that the tallest image starts at the line's top: 14 -
        // 10 = 4 at scale 1, which cancels its -4.
        EXPECT_EQ(line.contentShift, (m.capHeight + m.image(20)) / 2 - m.ascent);

        // The rule and everything after it on its line are flagged; the rule has no width.
        const CLine& rule = wrapper->getParagraph(1)->lines[0];
        ASSERT_EQ(rule.characters.getCount(), 2);
        EXPECT_TRUE(rule.characters[0].isRule);
        EXPECT_TRUE(rule.characters[1].isRule);
        EXPECT_EQ(rule.characters[0].width, 0);
        EXPECT_EQ(rule.characters[0].image, TextTestFont::findImage("is.button", "HR"));
        EXPECT_EQ(wrapper->getParagraph(1)->colourNames[0], "Action");
    }
}

TEST_F(TextWrapperTest, LineMapFindsEachLineFromItsTopToItsBottom)
{
    for (const double scale : Scales) {
        SCOPED_TRACE(scale);
        auto wrapper = makeWrapper(scale);
        wrapper->setTextAlignmentV(CTextWrapper::AlignVCenter);
        // Together with the texts below this gives offsets that end in a half, at scale 1 (203 -
        // 56) * 0.5 = 73.5 for the second, so the map has to hold the rounded tops.
        wrapper->setAvailableHeight(203);
        wrapper->setParagraphSpacing(3);
        wrapper->addParagraph(CString("a[BR]b"));
        wrapper->addParagraph(CString("[IMG=is.icons#tall]"));
        // Then the same number of lines at other tops, and then one line more.
        for (const char* first : {"a[BR]b", "[IMG=is.icons#tall][BR]b", "a[BR]b[BR]c"}) {
            SCOPED_TRACE(first);
            // The first text equals the stored one, so that pass changes nothing. The second moves
            // the tops without changing the number of lines, which a map rebuilt only on a new
            // count would miss.
            wrapper->changeParagraph(0, CString(first));
            wrapper->update();
            std::vector<const CLine*> lines;
            for (int p = 0; p < 2; ++p)
                for (int k = 0; k < wrapper->paragraphs[p].lines.getCount(); ++k)
                    lines.push_back(&wrapper->paragraphs[p].lines[k]);
            EXPECT_EQ(wrapper->lineMap.getCount(), static_cast<int>(lines.size()));
            // Vertical centring puts the first line below 0, so the map's keys must include the
            // offset.
            EXPECT_GT(lines[0]->top, 0);
            for (size_t k = 0; k < lines.size(); ++k) {
                const CLine* l = lines[k];
                // Up to the next line's top, or the bottom for the last one.
                const double end = k + 1 < lines.size() ? lines[k + 1]->top : l->top + l->height;
                // The spacing of 3 between the paragraphs belongs to the line above it, so a
                // position in the gap still finds a line.
                for (double y = l->top; y < end; y += 0.5) {
                    const auto* node = wrapper->lineMap.findNodeEqualOrSmaller(y);
                    ASSERT_NE(node, nullptr);
                    EXPECT_EQ(node->value, l) << "y " << y;
                }
            }
        }
    }
}

TEST_F(TextWrapperTest, TextSizeAndTheEmptyParagraphRule)
{
    auto wrapper = makeWrapper(1.0);
    // Starting from -1 shows that the call writes both values, even where the result is 0.
    double width = -1, height = -1;
    // No paragraph: update adds an empty one.
    wrapper->getTextSize(width, height);
    EXPECT_EQ(wrapper->getParagraphCount(), 1);
    EXPECT_EQ(height, 13);
    EXPECT_EQ(width, 0);

    // Allowed to have none: no lines, the height of one line.
    auto none = makeWrapper(1.0);
    // With this set an update leaves the list empty instead of adding a paragraph, and the height
    // is still that of one line.
    none->allowNoParagraphs = true;
    none->getTextSize(width, height);
    EXPECT_EQ(none->getParagraphCount(), 0);
    EXPECT_TRUE(none->lineMap.isEmpty());
    EXPECT_EQ(height, 13);

    // Wrapped into nothing: no lines, the height of one line.
    wrapper->addParagraph(CString("abc"));
    wrapper->setIsWrapped(true);
    wrapper->setWrapWidth(0.5);
    wrapper->getTextSize(width, height);
    EXPECT_TRUE(wrapper->lineMap.isEmpty());
    EXPECT_EQ(height, 13);

    wrapper->setWrapWidth(100);
    wrapper->setParagraphSpacing(4);
    wrapper->getTextSize(width, height);
    EXPECT_EQ(width, 15);
    EXPECT_EQ(height, 13 + 4 + 13);
}

TEST_F(TextWrapperTest, StoredTextsAndParagraphOperations)
{
    auto wrapper = makeWrapper(1.0);
    // The limit counts the text without its prefix: "abcdef" is cut to "abcd" after the prefix has
    // been taken off and kept as the disabled flag.
    wrapper->maxParagraphLength = 4;
    EXPECT_EQ(wrapper->addParagraph(CString("[N/A]abcdef")), 0);
    EXPECT_EQ(wrapper->addParagraph(CString("xy")), 1);
    EXPECT_EQ(wrapper->getParagraph(0)->text, "abcd");
    EXPECT_TRUE(wrapper->getParagraph(0)->isDisabled);
    EXPECT_FALSE(wrapper->getParagraph(1)->isDisabled);

    // The same text as stored is no change; dropping the prefix is one.
    EXPECT_FALSE(wrapper->changeParagraph(0, CString("[N/A]abcd")));
    // The new text is compared after it has been stripped and cut: "abcdXYZ" becomes "abcd", as
    // stored, so nothing is queued.
    EXPECT_FALSE(wrapper->changeParagraph(0, CString("[N/A]abcdXYZ")));
    EXPECT_TRUE(wrapper->changeParagraph(0, CString("abcd")));
    EXPECT_FALSE(wrapper->getParagraph(0)->isDisabled);
    EXPECT_FALSE(wrapper->changeParagraph(2, CString("z")));
    EXPECT_FALSE(wrapper->changeParagraph(-1, CString("z")));
    // An index out of range gives the wrapper's own empty paragraph, not null, so callers can read
    // the result without a check.
    EXPECT_EQ(wrapper->getParagraph(7), &wrapper->emptyParagraph);

    // Inserting clamps the index; deleting out of range does nothing; lines are renumbered.
    wrapper->insertParagraph(99, CString("end"));
    wrapper->insertParagraph(-5, CString("top"));
    // There are four paragraphs by now, "top", "abcd", "xy" and "end", so index 4 is just past the
    // last one.
    wrapper->deleteParagraph(4);
    wrapper->deleteParagraph(-1);
    std::vector<std::string> texts;
    for (int i = 0; i < wrapper->getParagraphCount(); ++i) {
        texts.push_back(testsupport::str(wrapper->getParagraph(i)->text));
        EXPECT_EQ(wrapper->getParagraph(i)->lines[0].paragraph, i);
    }
    EXPECT_EQ(texts, std::vector<std::string>({"top", "abcd", "xy", "end"}));
    wrapper->deleteParagraph(1);
    EXPECT_EQ(wrapper->getParagraph(1)->text, "xy");
    EXPECT_EQ(wrapper->getParagraph(1)->lines[0].paragraph, 1);
    EXPECT_EQ(wrapper->getParagraph(2)->lines[0].paragraph, 2);
    // Deleting "abcd" moves the paragraphs after it up: "xy" is now second and starts one line
    // height down.
    EXPECT_EQ(wrapper->getParagraph(1)->top, 13);
}

TEST_F(TextWrapperTest, AQueuedChangeFollowsItsParagraphAcrossInsertAndDelete)
{
    auto wrapper = makeWrapper(1.0);
    for (const char* text : {"a", "b", "c"})
        wrapper->addParagraph(CString(text));
    wrapper->update();
    // The change waits as an index, 1. The insert before it must move that to 2, or "a" would be
    // wrapped again and "b" would keep its old line.
    wrapper->changeParagraph(1, CString("bbbb"));
    wrapper->insertParagraph(0, CString("new"));
    EXPECT_EQ(linesOf(*wrapper, {"new", "a", "bbbb", "c"})[2].items, "bbbb");
    wrapper->changeParagraph(3, CString("cc"));
    // The same in the other direction: the change queued for index 3 has to follow its paragraph
    // to 2.
    wrapper->deleteParagraph(1);
    const Lines lines = linesOf(*wrapper, {"new", "bbbb", "cc"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].items, "cc");
}

TEST_F(TextWrapperTest, OnlyQueuedParagraphsAreWrappedAndEqualSettingsCostNothing)
{
    auto wrapper = makeWrapper(1.0);
    wrapper->addParagraph(CString("a"));
    wrapper->addParagraph(CString("b"));
    wrapper->update();
    // A field changed behind the setters' back shows only in the paragraphs wrapped again.
    wrapper->lineHeightModifier = 7;
    wrapper->changeParagraph(1, CString("bb"));
    wrapper->update();
    EXPECT_EQ(wrapper->paragraphs[0].lines[0].height, 13);
    EXPECT_EQ(wrapper->paragraphs[1].lines[0].height, 20);

    // Settings within the epsilon change nothing; beyond it they wrap everything.
    wrapper->setLineHeightModifier(7 + 1e-17);
    wrapper->setWrapWidth(100 + 1e-17);
    wrapper->setAvailableHeight(1e-17);
    wrapper->setIsWrapped(false);
    wrapper->setTextAlignment(CTextWrapper::AlignLeft);
    wrapper->setTextAlignmentV(CTextWrapper::AlignVTop);
    EXPECT_FALSE(wrapper->isFullUpdateRequired);
    wrapper->setParagraphSpacing(1e-17);
    EXPECT_FALSE(wrapper->isPositionUpdateRequired);
    // Spacing only moves paragraphs, so it asks for new positions and not for new wrapping.
    wrapper->setParagraphSpacing(1e-15);
    EXPECT_TRUE(wrapper->isPositionUpdateRequired);
    EXPECT_FALSE(wrapper->isFullUpdateRequired);
    wrapper->setLineHeightModifier(7 + 1e-14);
    EXPECT_TRUE(wrapper->isFullUpdateRequired);
    wrapper->update();
    // Paragraph 0, still 13 high until now, shows that everything was wrapped again. The height is
    // 20 and a trace of 1e-14, hence the comparison with tolerance.
    EXPECT_DOUBLE_EQ(wrapper->paragraphs[0].lines[0].height, 20);
}

TEST_F(TextWrapperTest, ActiveParagraphQueuesBothAndAsksTheOwnerForALayoutPass)
{
    CViewArea root(nullptr, nullptr, false, 1.0);
    // Empties the queue of whatever building the area put there, so that the count below comes
    // from the wrapper alone. The detached list belongs to the caller, who deletes it.
    delete root.getSystem()->detachUpdateList();
    RecordingOwner owner;
    owner.area = &root;
    auto wrapper = makeWrapper(1.0, &owner);
    for (const char* text : {"a", "b", "c"})
        wrapper->addParagraph(CString(text));
    wrapper->update();
    wrapper->setActiveParagraph(1);
    wrapper->setActiveParagraph(2);
    // Each change queues the old index and the new one: -1 and 1, then 1 and 2. The queue is
    // sorted and holds 1 once. The -1 stands for no active paragraph, and the next update has to
    // pass over it.
    EXPECT_EQ(std::vector<int>(wrapper->paragraphsToWrap.begin(), wrapper->paragraphsToWrap.end()),
              std::vector<int>({-1, 1, 2}));
    const CExpressionSystem::CPendingList* queued = root.getSystem()->getUpdateList();
    ASSERT_NE(queued, nullptr);
    // Two changes ask for a layout pass twice, but the area is queued only once.
    EXPECT_EQ(queued->getCount(), 1);
    EXPECT_EQ((*queued)[0], &root);
    // The same index again does nothing.
    wrapper->update();
    wrapper->setActiveParagraph(2);
    EXPECT_TRUE(wrapper->paragraphsToWrap.isEmpty());
}

} // namespace
} // namespace lumo::texttest

namespace lumo::texttest {
namespace {

TEST_F(TextWrapperTest, SizesThatAreNotFiniteAreNotTaken)
{
    auto wrapper = makeWrapper(1.0);
    wrapper->setTextAlignmentV(CTextWrapper::AlignVCenter);
    wrapper->setAvailableHeight(40);
    wrapper->addParagraph(CString("a"));
    // Clears the flags first, so that one found set in the loop can only come from a refused
    // value.
    wrapper->update();
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        wrapper->setAvailableHeight(bad);
        wrapper->setWrapWidth(bad);
        wrapper->setLineHeightModifier(bad);
        wrapper->setParagraphSpacing(bad);
        EXPECT_FALSE(wrapper->isFullUpdateRequired);
        EXPECT_FALSE(wrapper->isPositionUpdateRequired);
    }
    EXPECT_EQ(wrapper->availableHeight, 40);
    EXPECT_EQ(wrapper->wrapWidth, 100);
    // (40 - 13) * 0.5 = 13.5, rounded to 14: the layout still stands on the last finite height.
    EXPECT_EQ(wrapper->getParagraph(0)->lines[0].top, std::round((40 - 13) * 0.5));
}

TEST_F(TextWrapperTest, TheActiveIndexKeepsItsPrefixInLineAcrossInsertAndDelete)
{
    auto wrapper = makeWrapper(1.0);
    wrapper->activeParagraphPrefix = CString(">");
    for (const char* text : {"a", "b", "c"})
        wrapper->addParagraph(CString(text));
    // The index names a position, not a paragraph. An insert or delete before it therefore changes
    // the shown text of two paragraphs, the one that gains the prefix and the one that loses it,
    // and both must be wrapped again.
    wrapper->setActiveParagraph(1);
    EXPECT_EQ(linesOf(*wrapper, {"a", ">b", "c"})[1].items, ">b");
    // The index stays 1: the prefix moves to the paragraph that now has it.
    wrapper->insertParagraph(0, CString("new"));
    const Lines inserted = linesOf(*wrapper, {"new", ">a", "b", "c"});
    EXPECT_EQ(inserted[1].items, ">a");
    EXPECT_EQ(inserted[2].items, "b");
    // Undoes the insert: "a" falls back to index 0 and must lose the prefix, "b" is at 1 again and
    // gets it back.
    wrapper->deleteParagraph(0);
    const Lines deleted = linesOf(*wrapper, {"a", ">b", "c"});
    EXPECT_EQ(deleted[0].items, "a");
    EXPECT_EQ(deleted[1].items, ">b");
}

} // namespace
} // namespace lumo::texttest
