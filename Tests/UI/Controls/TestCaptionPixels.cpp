// Captions drawn through the window's render pass at UI scales 1 and 2, compared pixel for pixel
// with a picture made here: the window as it was before the caption, with a box of the colour's
// grey wherever the caption's arithmetic puts a glyph or an inline image (pen from the alignment,
// baseline centred in the compact height, points snapped by round(round(10 v) / 10)), clipped to
// the caption's area.
#include "CaptionFixture.h"

#include "PixelCompare.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <filesystem>

#include <vector>

namespace lumo::captiontest {
namespace {

// The arithmetic as stated, computed here independently of the caption.
double snapped(double v)
{
    return std::round(std::round(v * 10.0) * 0.1);
}

class CaptionPixels : public CaptionTest, public ::testing::WithParamInterface<double> {
protected:
    // The window's pixels with nothing drawn on it yet.
    void takeBackground()
    {
        const PixelSurface& s = frame();
        expected.assign(s.pixels(), s.pixels() + s.stride() * s.height());
        width = s.width();
        height = s.height();
        stride = s.stride();
    }

    // A box of one grey at (x, y), clipped to the area.
    void box(double x, double y, double w, double h, int grey, const CRectangle& area)
    {
        const int x0 = static_cast<int>(std::max(x, area.x));
        const int y0 = static_cast<int>(std::max(y, area.y));
        const int x1 = static_cast<int>(std::min({x + w, area.x + area.width, static_cast<double>(width)}));
        const int y1 = static_cast<int>(std::min({y + h, area.y + area.height, static_cast<double>(height)}));
        for (int row = y0; row < y1; ++row)
            for (int col = x0; col < x1; ++col)
                for (int c = 0; c < 3; ++c)
                    expected[static_cast<size_t>(row * stride + col * 4 + c)] = static_cast<std::uint8_t>(grey);
    }

    // A glyph of the test font at its point: it hangs from the baseline.
    void glyphAt(double x, double baseline, const CRectangle& area)
    {
        box(snapped(x), snapped(baseline), glyphWidth(), glyphHeight(), textviewtest::TextGrey, area);
    }

    // An inline image of w × h units, centred on the capitals.
    void imageAt(double x, double baseline, int w, int h, int grey, const CRectangle& area)
    {
        const double ih = imageSize(h);
        box(snapped(x), snapped((topGap() - ascent() - ih) * 0.5 + baseline), imageSize(w), ih, grey, area);
    }

    uitest::PixelView expectedView() const { return {expected.data(), width, height, stride}; }

    std::vector<std::uint8_t> expected;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct AlignCase {
    const char* horizontal;
    const char* vertical;
};

TEST_P(CaptionPixels, ThreeGlyphsInEveryAlignment)
{
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    takeBackground();
    const AlignCase cases[] = {{"left", "top"}, {"center", "center"}, {"right", "bottom"}, {"center", "top"}};
    int made = 0;
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal) + " " + c.vertical);
        const std::string name = "label" + std::to_string(made++);
        CCaption* caption = makeCaption(name.c_str(), {{"title", "Abc"},
                                                       {"width", "100"},
                                                       {"height", "40"},
                                                       {"text-alignment", c.horizontal},
                                                       {"text-alignment-v", c.vertical}});
        ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
        const CRectangle area = caption->getLayoutRect();
        ASSERT_EQ(area.width, 100 * scale());
        const double cw = 3 * glyphAdvance();
        const double ch = lineHeight();
        const std::string h = c.horizontal;
        const std::string v = c.vertical;
        double x = h == "center" ? area.x + (area.width - cw) * 0.5 : h == "right" ? area.x + (area.width - 2) - cw : area.x;
        const double y = v == "center" ? area.y + (area.height - ch) * 0.5 : v == "bottom" ? area.y + (area.height - 2) - ch : area.y;
        const double baseline = y + ascent() + (ch - ascent() - descent()) * 0.5;
        std::vector<std::uint8_t> background = expected;
        for (int i = 0; i < 3; ++i, x += glyphAdvance())
            glyphAt(x, baseline, area);
        EXPECT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
        // Emptied, the caption gives its area back to the window.
        expected = background;
        ASSERT_EQ(caption->setAttribute(CString("title"), CString(""), true), 0);
        ASSERT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
    }
    EXPECT_EQ(captionLines(console.take()), std::vector<std::string>());
}

TEST_P(CaptionPixels, InlineImagesBetweenGlyphs)
{
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    takeBackground();
    // A tall image in a colour of its own, then one in the text colour.
    CCaption* caption = makeCaption("label", {{"title", "A[IMG=is.icons#tall:C1]B[IMG=is.icons#dot]"}, {"height", "30"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    const CRectangle area = caption->getLayoutRect();
    const double ch = imageSize(20); // the tall image is higher than the line
    ASSERT_EQ(compact(caption, CViewArea::CompactSizeY), ch);
    const double baseline = area.y + ascent() + (ch - ascent() - descent()) * 0.5;
    double x = area.x;
    glyphAt(x, baseline, area);
    x += glyphAdvance();
    imageAt(x, baseline, 4, 20, textviewtest::C1Grey, area);
    x += imageSize(4);
    glyphAt(x, baseline, area);
    x += glyphAdvance();
    imageAt(x, baseline, 6, 6, textviewtest::TextGrey, area);
    EXPECT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
    EXPECT_EQ(captionLines(console.take()), std::vector<std::string>());
}

TEST_P(CaptionPixels, MalformedMarkUpDrawsWhatItCan)
{
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    takeBackground();
    // A plain A between style tags, then a bracket that is never closed hides the rest.
    CCaption* caption = makeCaption("label", {{"title", "[B]A[/B]b[cd"}, {"height", "30"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    console.take();
    const CRectangle area = caption->getLayoutRect();
    ASSERT_EQ(compact(caption, CViewArea::CompactSizeX), 2 * glyphAdvance());
    glyphAt(area.x, area.y + ascent(), area);
    glyphAt(area.x + glyphAdvance(), area.y + ascent(), area);
    EXPECT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
    // Each pass over the title (the frame's preparation, its drawing) logged the three brackets.
    const std::vector<std::string> lines = captionLines(console.take());
    EXPECT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.size() % 3, 0u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), errorLine(caption)), static_cast<long>(lines.size()));
}

// A title wider than the caption draws its start and "..." inside the caption's width less 2
// pixels, wherever it is aligned; the compact size stays the whole title's. A title as wide as
// the caption is drawn whole.
TEST_P(CaptionPixels, AnOverlongTitleEndsInDotsInsideItsWidth)
{
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    takeBackground();
    int made = 0;
    for (const char* alignment : {"left", "center", "right"}) {
        SCOPED_TRACE(alignment);
        const std::string name = "label" + std::to_string(made++);
        CCaption* caption = makeCaption(name.c_str(), {{"title", "AAAAAAAAAAAAAAAAAAAA"},
                                                       {"width", "40"},
                                                       {"height", "20"},
                                                       {"text-alignment", alignment}});
        ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
        const CRectangle area = caption->getLayoutRect();
        ASSERT_EQ(compact(caption, CViewArea::CompactSizeX), 20 * glyphAdvance());
        const int kept = static_cast<int>(std::floor((area.width - 2) / glyphAdvance())) - 3;
        ASSERT_GT(kept, 0);
        const double drawn = (kept + 3) * glyphAdvance();
        const std::string a = alignment;
        double x = a == "center" ? area.x + (area.width - drawn) * 0.5 : a == "right" ? area.x + (area.width - 2) - drawn : area.x;
        EXPECT_LE(x + drawn, area.x + area.width - 2);
        std::vector<std::uint8_t> background = expected;
        // The test font draws every glyph, the dots too, as one box.
        for (int i = 0; i < kept + 3; ++i, x += glyphAdvance())
            glyphAt(x, area.y + ascent(), area);
        EXPECT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
        expected = background;
        ASSERT_EQ(caption->setAttribute(CString("title"), CString(""), true), 0);
        ASSERT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
    }
    EXPECT_EQ(captionLines(console.take()), std::vector<std::string>());
}

// The brackets of a name shown as it is are drawn as letters, its marks as nothing, and nothing is
// logged.
TEST_P(CaptionPixels, ABracketWithItsMarkIsALetter)
{
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    takeBackground();
    CCaption* caption = captionWithTitle("[\xE2\x80\x8B" "B]x", 0);
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    const CRectangle area = caption->getLayoutRect();
    ASSERT_EQ(compact(caption, CViewArea::CompactSizeX), 4 * glyphAdvance());
    for (int i = 0; i < 4; ++i)
        glyphAt(area.x + i * glyphAdvance(), area.y + ascent(), area);
    EXPECT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
    EXPECT_EQ(captionLines(console.take()), std::vector<std::string>());
}

TEST_P(CaptionPixels, EmptyTitleDrawsNothing)
{
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    takeBackground();
    CCaption* caption = makeCaption("label", {{"title", ""}, {"width", "50"}, {"height", "30"}});
    ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeX), 0.0);
    EXPECT_EQ(compact(caption, CViewArea::CompactSizeY), 0.0);
    EXPECT_TRUE(uitest::samePixels(uitest::viewOf(frame()), expectedView()));
}

// Captions in the build's real font for people to look at (build/snapshots/Caption); nothing
// is compared.
TEST_P(CaptionPixels, PicturesForPeople)
{
#ifndef LUMO_GFX_DIR
    GTEST_SKIP() << "the build made no fonts";
#else
    const std::optional<texttest::TextSetFiles> files = texttest::builtTextSetFiles(LUMO_GFX_DIR);
    if (!files)
        GTEST_SKIP() << "the build made no fonts";
    font.reset();
    font = std::make_unique<texttest::TextTestFont>(*files);
    ASSERT_EQ(font->getFailure(), "");
    useScale(GetParam());
    ASSERT_NE(openWindow(), nullptr);
    const struct {
        const char* name;
        const char* title;
        const char* horizontal;
        const char* top;
    } labels[] = {{"left", "Output gain", "left", "T4"},
                  {"centre", "Cab D - SM57 Edge", "center", "T24"},
                  {"right", "Amplifier mode", "right", "T44"},
                  {"image", "Next [IMG=is.button#DynListArrow] cabinet", "left", "T64"}};
    for (const auto& l : labels) {
        CCaption* caption = makeCaption(l.name, {{"title", l.title}, {"width", "160"}, {"height", "16"},
                                                 {"text-alignment", l.horizontal}, {"text-alignment-v", "center"},
                                                 {"outer-border", l.top}});
        ASSERT_NE(caption, nullptr) << ::testing::PrintToString(lastError);
    }
    frame();
    std::string error;
    const std::string file = testsupport::snapshotPath(
        "Caption", GetParam() == 1.0 ? "captions-scale-1.png" : "captions-scale-2.png");
    EXPECT_TRUE(writeViewSnapshot(*rendererOf(window)->getContentView(), file, &error)) << error;
#endif
}

INSTANTIATE_TEST_SUITE_P(Scales, CaptionPixels, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace lumo::captiontest
