// The caption's scanner and measures: a table of titles with what each scan step finds (glyph,
// inline image and its colour name, or logged mark-up) and where it leaves the position; the
// compact size of titles at UI scales 1, 1.5 and 2; the font, alignment and title handlers.
#include "CaptionFixture.h"

#include "CFont.h"
#include "CImage.h"
#include "ShownName.h"

#include <map>
#include <vector>

namespace lumo::captiontest {
namespace {

// Names the layers of the test sets, so that a scan reads as text.
std::map<const CImageLayer*, std::string> knownLayers()
{
    // Keyed by the first layer, because that pointer is what getImageAtPos hands back and the scan
    // has no other way to tell images apart. An image the set doesn't have is left out, so a layer
    // missing from this map shows as "?" in a step.
    std::map<const CImageLayer*, std::string> names;
    for (const char* set : {"is.icons", "is.button"}) {
        const auto images = std::string(set) == "is.icons" ? texttest::TextTestFont::iconImages()
                                                            : texttest::TextTestFont::buttonImages();
        for (const auto& image : images)
            if (CImage* found = texttest::TextTestFont::findImage(set, image.range.c_str()))
                names[found->getFirstLayer()] = std::string(set) + "#" + image.range;
    }
    return names;
}

// Every step of a scan: "g:<char>" for a glyph with its layer, "g:-" for a character without
// one, "img:<set#range>:<colour>" for an inline image, "none:<colour>" for mark-up whose image
// was not found, "skip" for a step that found nothing; each with "@" and the position left.
std::vector<std::string> scan(CCaption* caption, CFont* font)
{
    // Built for each scan from the sets as they are loaded now, since the keys are layer pointers
    // and hold only as long as those images do.
    const auto names = knownLayers();
    std::vector<std::string> steps;
    const CString& title = caption->getTitle();
    // getImageAtPos takes pos by reference and leaves it on the last character it used up, so the
    // loop's own ++pos goes on to the next one. For "[IMG=is.icons#dot]x" the first step starts at
    // 0 and ends at 17, and the next one reads the x at 18.
    for (int pos = 0; pos < title.getLength(); ++pos) {
        const int start = pos;
        CImageLayer* layer = nullptr;
        // A value no title uses: if the call left the colour untouched, "stale" would turn up in
        // the step's text or fail the check for glyphs below.
        CString colour("stale");
        caption->getImageAtPos(font, pos, layer, colour);
        std::string step;
        // A '[' directly followed by the invisible mark is a letter and not the start of mark-up.
        // The length is tested first, so a '[' that ends the title, as in "x[", never reads past
        // it and counts as mark-up.
        const bool literal = start + 1 < title.getLength() && title[start + 1] == shownname::InvisibleMark;
        // What kind of step it is follows from the character at start, not from the outputs of the
        // call. Only a bracket can become "img", "none" or "skip"; a missing image is told from
        // malformed mark-up by its colour name, which is "Text" for "[IMG=is.none#dot]" but empty
        // for "[B]".
        if (title[start] != '[' || literal)
            step = layer != nullptr ? "g:" + std::string(1, static_cast<char>(title[start])) : "g:-";
        else if (layer != nullptr)
            step = "img:" + (names.count(layer) != 0 ? names.at(layer) : std::string("?")) + ":" + str(colour);
        else if (pos != start && title[pos] == ']' && colour.getLength() > 0)
            step = "none:" + str(colour);
        else
            step = "skip";
        if (title[start] != '[' || literal) {
            EXPECT_EQ(str(colour), "") << "a glyph has no colour name";
        }
        // pos is written as the call left it, before the loop moves on, so the table checks the
        // distance of every jump along with what was found.
        steps.push_back(step + "@" + std::to_string(pos));
    }
    return steps;
}

// One title with the exact steps that scan() must return for it. Positions count characters and
// not bytes: the two-byte letter in "a\xC3\xA9z" takes position 1 alone, and z is at 2.
struct ScanCase {
    const char* name;
    const char* title;
    std::vector<std::string> steps;
    int errorLines; // "Errors in caption" lines per scan
};

// The position after an image is its start plus the length of its mark-up less one. In
// "[IMG=is.icons#dot:C1]x[IMG=is.icons#tall]" the first mark-up has 21 characters and ends at 20,
// x is at 21, and the second starts at 22 with 19 characters and ends at 40. A bracket that is
// never closed uses up the rest of the title, so "Ab[cd" ends at 4. No ':' gives the colour
// "Text", while a ':' with nothing after it gives an empty name.
const ScanCase ScanCases[] = {
    {"plain glyphs", "Ab", {"g:A@0", "g:b@1"}, 0},
    {"image in the text colour", "[IMG=is.icons#dot]", {"img:is.icons#dot:Text@17"}, 0},
    {"image with its colour", "[IMG=is.icons#wide:C1]", {"img:is.icons#wide:C1@21"}, 0},
    {"empty colour name", "[IMG=is.icons#dot:]", {"img:is.icons#dot:@18"}, 0},
    {"glyphs around an image", "A[IMG=is.button#DynListArrow]B",
     {"g:A@0", "img:is.button#DynListArrow:Text@28", "g:B@29"}, 0},
    {"coloured image, letter, plain image", "[IMG=is.icons#dot:C1]x[IMG=is.icons#tall]",
     {"img:is.icons#dot:C1@20", "g:x@21", "img:is.icons#tall:Text@40"}, 0},
    // A ':' of later mark-up belongs to that mark-up: the first image keeps its own name and
    // the text colour, and the letter between them is drawn.
    {"colour of later mark-up stays there", "[IMG=is.icons#dot]x[IMG=is.icons#tall:C2]",
     {"img:is.icons#dot:Text@17", "g:x@18", "img:is.icons#tall:C2@40"}, 0},
    {"text after a ':' in plain text", "[IMG=is.icons#wide]a:b", {"img:is.icons#wide:Text@18", "g:a@19", "g::@20", "g:b@21"}, 0},
    {"unknown set", "[IMG=is.none#dot]", {"none:Text@16"}, 0},
    {"styles are not mark-up of captions", "[B]A[/B]", {"skip@2", "g:A@3", "skip@7"}, 2},
    {"no closing bracket ends the text", "Ab[cd", {"g:A@0", "g:b@1", "skip@4"}, 1},
    {"image mark-up without a closing bracket", "x[IMG=is.icons#dot", {"g:x@0", "skip@17"}, 1},
    {"image mark-up without '#'", "[IMG=is.icons]y", {"skip@13", "g:y@14"}, 1},
    {"'#' only after the closing bracket", "[IMG=is]#y", {"skip@7", "g:#@8", "g:y@9"}, 1},
    {"too close to the end", "x[IMG", {"g:x@0", "skip@4"}, 1},
    {"lone bracket at the end", "x[", {"g:x@0", "skip@1"}, 1},
    {"outside the font", "a\xC3\xA9z", {"g:a@0", "g:-@1", "g:z@2"}, 0},
    // A name shown as it is (ShownName.h): its brackets are letters, its marks draw nothing.
    {"a bracket with the mark of a shown name", "[\xE2\x80\x8B" "N/A]x",
     {"g:[@0", "g:-@1", "g:N@2", "g:/@3", "g:A@4", "g:]@5", "g:x@6"}, 0},
    {"image mark-up of a shown name", "[\xE2\x80\x8B" "IMG=is.icons#dot]",
     {"g:[@0", "g:-@1", "g:I@2", "g:M@3", "g:G@4", "g:=@5", "g:i@6", "g:s@7", "g:.@8", "g:i@9", "g:c@10", "g:o@11",
      "g:n@12", "g:s@13", "g:#@14", "g:d@15", "g:o@16", "g:t@17", "g:]@18"}, 0},
};

class CaptionScanner : public CaptionTest {};

// Runs each title through scan() with the caption's own regular font and compares both the steps
// and the error lines they caused. The captions are all made in one window, each with a number of
// its own.
TEST_F(CaptionScanner, TableOfTitles)
{
    ASSERT_NE(openWindow(), nullptr);
    int made = 0;
    for (const ScanCase& c : ScanCases) {
        SCOPED_TRACE(c.name);
        CCaption* caption = captionWithTitle(c.title, made++);
        ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
        // Making the caption already scans its title and logs any malformed mark-up. Those lines
        // are dropped here, so that the count below belongs to the one scan alone.
        console.take();
        CFont* font = caption->getFontObject()->getFont(CFontObject::Regular);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(scan(caption, font), c.steps);
        const std::vector<std::string> lines = captionLines(console.take());
        // Compares whole lists, so a missing line, an extra one or one with another text fails.
        // With errorLines at 0 the scan must log nothing for captions.
        EXPECT_EQ(lines, std::vector<std::string>(static_cast<size_t>(c.errorLines), errorLine(caption)));
    }
}

// The caption has a font here; only the scan is given none. Mark-up is still read and its position
// still moves from 1 to 22, while A and B give no layer.
TEST_F(CaptionScanner, WithoutAFontOnlyImagesAreFound)
{
    ASSERT_NE(openWindow(), nullptr);
    CCaption* caption = makeCaption("label", {{"title", "A[IMG=is.icons#tall:C1]B"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(scan(caption, nullptr), (std::vector<std::string>{"g:-@0", "img:is.icons#tall:C1@22", "g:-@23"}));
}

// Every pass that scans the title logs its malformed mark-up: sizing, colouring and drawing.
TEST_F(CaptionScanner, EveryPassLogsMalformedMarkUp)
{
    ASSERT_NE(openWindow(), nullptr);
    CCaption* caption = makeCaption("label", {{"title", "[B]A[/B]"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    const std::string line = errorLine(caption);
    // Creation sized it (the title handler and the view's own sizing step).
    const std::vector<std::string> made = captionLines(console.take());
    // Creation may size the caption more than once, so the number of lines is left open. The list
    // must not be empty, though, or the comparison below would hold with 0 on both sides.
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(std::count(made.begin(), made.end(), line), static_cast<long>(made.size()));

    ASSERT_EQ(caption->updateCompactSize(), 0);
    // Two lines for one pass: one for "[B]" and one for "[/B]". The same count after prepareDraw
    // shows that it reads the title once as well.
    EXPECT_EQ(captionLines(console.take()), std::vector<std::string>(2, line));
    ASSERT_TRUE(caption->prepareDraw());
    EXPECT_EQ(captionLines(console.take()), std::vector<std::string>(2, line));
    // The plain A between the tags is measured.
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), glyphAdvance());
}

// ---- Measures ----

struct MeasureCase {
    const char* name;
    const char* title;
    // Pixels at the scale from the fixture's measures.
    double (*width)(const CaptionTest&);
    double (*height)(const CaptionTest&);
};

// The parameter is the UI scale. The static helpers cast the fixture they are given to this class,
// so they may only be called with a CaptionMeasures object, as the test does by passing *this.
class CaptionMeasures : public CaptionTest, public ::testing::WithParamInterface<double> {
public:
    // The fixture's measures for the table's functions.
    static double advance(const CaptionTest& t) { return static_cast<const CaptionMeasures&>(t).glyphAdvance(); }
    static double line(const CaptionTest& t) { return static_cast<const CaptionMeasures&>(t).lineHeight(); }
    // Turns an image size in units into pixels at the fixture's current scale.
    static double image(const CaptionTest& t, int units) { return static_cast<const CaptionMeasures&>(t).imageSize(units); }
};

// A title is as wide as the sum of its glyph advances and image widths, and as high as the line or
// its highest image, whichever is more. "[B]A[/B]x[" counts only A and x, so two advances. The
// empty title has no height at all, not even that of a line.
const MeasureCase MeasureCases[] = {
    {"empty title", "", [](const CaptionTest&) { return 0.0; }, [](const CaptionTest&) { return 0.0; }},
    {"three glyphs", "Abc", [](const CaptionTest& t) { return 3 * CaptionMeasures::advance(t); },
     [](const CaptionTest& t) { return CaptionMeasures::line(t); }},
    {"image as wide as its box", "[IMG=is.icons#wide]",
     [](const CaptionTest& t) { return CaptionMeasures::image(t, 12); },
     [](const CaptionTest& t) { return std::max(CaptionMeasures::line(t), CaptionMeasures::image(t, 8)); }},
    {"taller image raises the height", "A[IMG=is.icons#tall]B",
     [](const CaptionTest& t) { return 2 * CaptionMeasures::advance(t) + CaptionMeasures::image(t, 4); },
     [](const CaptionTest& t) { return CaptionMeasures::image(t, 20); }},
    {"malformed mark-up adds nothing", "[B]A[/B]x[", [](const CaptionTest& t) { return 2 * CaptionMeasures::advance(t); },
     [](const CaptionTest& t) { return CaptionMeasures::line(t); }},
    {"missing image adds nothing", "A[IMG=is.none#dot]", [](const CaptionTest& t) { return CaptionMeasures::advance(t); },
     [](const CaptionTest& t) { return CaptionMeasures::line(t); }},
    {"characters outside the font add nothing", "a\xC3\xA9", [](const CaptionTest& t) { return CaptionMeasures::advance(t); },
     [](const CaptionTest& t) { return CaptionMeasures::line(t); }},
};

TEST_P(CaptionMeasures, CompactSizeOfTitles)
{
    // The scale comes before the window, the captions and the calls of c.width and c.height, so
    // that the measured and the expected sizes belong to the same one.
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    int made = 0;
    for (const MeasureCase& c : MeasureCases) {
        SCOPED_TRACE(c.name);
        CCaption* caption = captionWithTitle(c.title, made++);
        ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
        const double w = c.width(*this);
        const double h = c.height(*this);
        // The attributes carry view units with four decimals: at scale 1.5 the layout gets the
        // pixels back within a ten-thousandth, and its rounded size exactly.
        EXPECT_NEAR(compact(caption, CViewArea::CompactSizeX), w, 1e-3);
        EXPECT_NEAR(compact(caption, CViewArea::CompactSizeY), h, 1e-3);
        // The attribute is in view units, so the pixels are divided by the scale. One glyph at
        // scale 1.5 is 8 pixels wide, and 8 / 1.5 is kept as 5.3333; times 1.5 that is 7.99995,
        // within the tolerance of the pixel checks above.
        EXPECT_NEAR(caption->getDoubleAttribute(CString("compact-width")), w / scale(), 1e-4);
        EXPECT_NEAR(caption->getDoubleAttribute(CString("compact-height")), h / scale(), 1e-4);
        // Exact on purpose: the layout rounds its size, so the small loss from the four decimals
        // must be gone here.
        EXPECT_EQ(caption->getLayoutRect().width, w);
        EXPECT_EQ(caption->getLayoutRect().height, h);
        // The malformed title logs error lines while it is sized. They are no part of this test
        // and are emptied before the next title.
        console.take();
    }
}

// 1.5 rounds the metrics half away from zero (advance 7.5 -> 8, descent 4.5 -> 5).
INSTANTIATE_TEST_SUITE_P(Scales, CaptionMeasures, ::testing::Values(1.0, 1.5, 2.0));

// Plain functions, tested without a window. The advance is divided by the layer's scale,
// multiplied by the UI scale and then rounded, with halves going up: 10 / 2 * 1.5 = 7.5 gives 8,
// and 3 / 1.5 * 1.25 = 2.5 gives 3.
TEST(CaptionArithmetic, GlyphAdvanceAndSnapping)
{
    CImageLayerData layer;
    const struct {
        double advance;
        double layerScale;
        double uiScale;
        int expected;
    } advances[] = {
        {10, 2, 1, 5}, {10, 2, 1.5, 8}, {10, 2, 2, 10}, {9, 2, 1, 5}, {7, 2, 1, 4}, {3, 1.5, 1.25, 3},
        // A layer scale of 0 gives no number: saturated, not undefined.
        {10, 0, 1, 2147483647},
    };
    for (const auto& a : advances) {
        layer.advance = a.advance;
        layer.scale = a.layerScale;
        EXPECT_EQ(captionGlyphAdvance(layer, a.uiScale), a.expected) << a.advance << " " << a.layerScale << " " << a.uiScale;
    }
    // Snapping rounds twice, first to tenths and then to whole numbers, which differs from a
    // single rounding just below a half: 2.46 becomes 2.5 and then 3, where rounding once would
    // give 2. 2.44 becomes 2.4 and stays at 2. Negative values mirror this.
    const struct {
        double v;
        int expected;
    } snaps[] = {{2.46, 3}, {2.44, 2}, {2.45, 3}, {2.5, 3}, {-2.46, -3}, {-2.44, -2}, {0.04, 0}, {13.5, 14}, {42.5, 43}};
    for (const auto& s : snaps)
        EXPECT_EQ(captionSnap(s.v), s.expected) << s.v;
}

// ---- Handlers ----

class CaptionHandlers : public CaptionTest {};

// A font name that is empty or unknown returns an error, whose first line is checked, and leaves
// the font object and the measured width as they were.
TEST_F(CaptionHandlers, FontNameErrorsKeepThePreviousFont)
{
    ASSERT_NE(openWindow(), nullptr);
    CCaption* caption = makeCaption("label", {{"title", "Ab"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    CFontObject* before = caption->getFontObject();
    ASSERT_NE(before, nullptr);

    const long empty = caption->setAttribute(CString("font-name"), CString(""), true);
    EXPECT_EQ(errorLines(empty).front(), "Attribute 'font-name' is empty");
    const long missing = caption->setAttribute(CString("font-name"), CString("shared::font.none"), true);
    EXPECT_EQ(errorLines(missing).front(), "Font 'shared::font.none' not found.");
    EXPECT_EQ(caption->getFontObject(), before);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 2 * glyphAdvance());

    // The font in use named again changes nothing: no sizing, no redraw.
    ASSERT_EQ(caption->setAttribute(CString("compact-width"), 77.0, true), 0);
    // Called after the width is set to 77, so that any redraw asked for by creation or by that
    // change is gone and the flag below speaks for the font name alone.
    caption->clearRedrawRequests();
    EXPECT_EQ(caption->setAttribute(CString("font-name"), CString("shared::font.test"), true), 0);
    // 77 is not the width of this title, so a new sizing would have replaced it.
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 77.0);
    EXPECT_FALSE(caption->getIsRedrawAll());
}

TEST_F(CaptionHandlers, WithoutAFontNothingIsMeasuredOrDrawn)
{
    ASSERT_NE(openWindow(), nullptr);
    // The last argument makes the caption without a font. The title is kept all the same, so
    // naming a font later is enough to measure it.
    CCaption* caption = makeCaption("label", {{"title", "Abc"}}, false);
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 0.0);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeY), 0.0);
    EXPECT_FALSE(caption->prepareDraw());
    // The font arriving later sizes the caption.
    ASSERT_EQ(caption->setAttribute(CString("font-name"), CString("shared::font.test"), true), 0);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 3 * glyphAdvance());
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeY), lineHeight());
    EXPECT_TRUE(caption->prepareDraw());
}

TEST_F(CaptionHandlers, SameTitleNeitherResizesNorRedraws)
{
    ASSERT_NE(openWindow(), nullptr);
    CCaption* caption = makeCaption("label", {{"title", "Abc"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    // A false width planted as a marker: it survives setting the same title again, and the shorter
    // title further down must replace it with the measured one.
    ASSERT_EQ(caption->setAttribute(CString("compact-width"), 77.0, true), 0);
    caption->clearRedrawRequests();
    ASSERT_EQ(caption->setAttribute(CString("title"), CString("Abc"), true), 0);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 77.0);
    EXPECT_FALSE(caption->getIsRedrawAll());

    ASSERT_EQ(caption->setAttribute(CString("title"), CString("Ab"), true), 0);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 2 * glyphAdvance());
    EXPECT_TRUE(caption->getIsRedrawAll());
}

TEST_F(CaptionHandlers, AlignmentWords)
{
    ASSERT_NE(openWindow(), nullptr);
    CCaption* caption = makeCaption("label", {{"title", "A"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(caption->getAlignmentH(), -1);
    EXPECT_EQ(caption->getAlignmentV(), -1);
    // Each word is given to both attributes, and each knows only its own side: "right" leaves the
    // vertical at -1. The order matters: "bottom" follows "center", so the horizontal value going
    // from 0 back to -1 shows that an unknown word resets the alignment and does not keep the last
    // one. Case counts, so "Right" is unknown, and unknown words still return 0.
    const struct {
        const char* value;
        int horizontal;
        int vertical;
    } words[] = {{"right", 1, -1}, {"center", 0, 0}, {"bottom", -1, 1}, {"left", -1, -1}, {"top", -1, -1},
                 {"Right", -1, -1}, {"centre", -1, -1}, {"", -1, -1}, {"center", 0, 0}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.value);
        ASSERT_EQ(caption->setAttribute(CString("text-alignment"), CString(w.value), true), 0);
        ASSERT_EQ(caption->setAttribute(CString("text-alignment-v"), CString(w.value), true), 0);
        EXPECT_EQ(caption->getAlignmentH(), w.horizontal);
        EXPECT_EQ(caption->getAlignmentV(), w.vertical);
    }
}

TEST_F(CaptionHandlers, ColourMapOfTheTitle)
{
    ASSERT_NE(openWindow(), nullptr);
    // Three kinds of image: one found with a colour of its own, one found without, which uses the
    // text colour, and one not found, whose C2 must stay out of the map.
    CCaption* caption = makeCaption("label", {{"title", "a[IMG=is.icons#dot:C1]b[IMG=is.icons#wide]c[IMG=is.none#x:C2]"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_TRUE(caption->prepareDraw());
    // Red alone stands for the colour, as the expected values are greys. Comparing the whole map
    // also catches a key too many, such as C2.
    std::map<std::string, int> greys;
    for (auto it = caption->getColourMap().begin(); it != caption->getColourMap().end(); ++it) {
        int r = 0, g = 0, b = 0;
        ASSERT_NE(it.value(), nullptr);
        it.value()->getRGB(r, g, b, 255);
        greys[str(it.key())] = r;
    }
    // The text colour under "" and "Text"; the named colours of found images only.
    EXPECT_EQ(greys, (std::map<std::string, int>{{"", textviewtest::TextGrey},
                                                 {"Text", textviewtest::TextGrey},
                                                 {"C1", textviewtest::C1Grey}}));
}

} // namespace
} // namespace lumo::captiontest
