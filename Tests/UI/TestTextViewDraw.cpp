// Text views drawn through the window's render pass over the synthetic font, whose glyphs are
// opaque boxes, in a palette of constant greys: hover and selection fills, the selected text,
// disabled paragraphs at their opacity with the sub-list arrow at full strength, the inverted
// selection, the paragraph under the edit box left out, and the missing colours that fall back
// to the text colour. Then pictures for people in the build's real font.
#include "TextViewSupport.h"

#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <filesystem>

namespace lumo::textviewtest {
namespace {

class TextViewDraw : public TextViewTest {
protected:
    // The grey a palette colour draws at full strength.
    int grey(const char* name)
    {
        int r = 0, g = 0, b = 0;
        greys.findColor(CString(name), 0.0)->getRGB(r, g, b, 255);
        return r;
    }

    static int at(const PixelSurface& surface, int x, int y) { return surface.pixelAt(x, y)[0]; }

    // A list of three items 13 high at the window's top left, 120 wide.
    CRecordingTextView* list(CFixtureDynList*& source, const viewtest::Attrs& more = {})
    {
        source = makeDynList();
        source->lists[0] = {{"Aa"}, {"Bb"}, {"Cc", true, 1}};
        source->lists[1] = {{"Sub"}};
        viewtest::Attrs attrs = {{"text-source", "ui.list"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        return makeTextView("test:tv-list", "list", attrs);
    }
};

TEST_F(TextViewDraw, HoverSelectionDisabledAndArrow)
{
    ASSERT_NE(openWindow(), nullptr);
    CFixtureDynList* source = nullptr;
    CRecordingTextView* view = list(source);
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_NE(view->getSubListArrow(), nullptr);
    layout();
    const int background = at(frame(), 200, 150);

    CTextEditor* e = view->getEditor();
    e->selectParagraph(1);
    CObject::CAttributeMap move = params({{"x", 30}, {"y", 3}});
    ASSERT_EQ(view->onMouseMove(move), 0); // hovers paragraph 0
    ASSERT_EQ(e->hoveredParagraph, 0);
    view->updateClipRegions();
    view->redrawAll();
    const PixelSurface& s = frame();

    // The synthetic glyphs are boxes that hang from the baseline, 10 below the line's top.
    // Paragraph 0: hover fill beside its text (x 50 is past "Aa"), text grey in its first glyph.
    EXPECT_EQ(at(s, 50, 6), grey("Hover"));
    EXPECT_EQ(at(s, 1, 11), grey("Text"));
    // Paragraph 1: selection fill, selected text.
    EXPECT_EQ(at(s, 50, 13 + 6), grey("Sel"));
    EXPECT_EQ(at(s, 1, 13 + 11), grey("SelText"));
    // Paragraph 2 is disabled: its glyph between the background beside it and the text grey;
    // its arrow (6 x 8, centred on the line at the right end) in full text grey.
    const int dim = at(s, 1, 26 + 11);
    EXPECT_GT(dim, at(s, 4, 26 + 11));
    EXPECT_LT(dim, grey("Text"));
    EXPECT_EQ(at(s, 120 - 3, 26 + 7), grey("Text"));
    EXPECT_EQ(at(s, 120 - 7, 26 + 7), at(s, 60, 26 + 7));
    // Nothing drawn right of the view.
    EXPECT_EQ(at(s, 150, 6), background);

    // The hover never covers the selection: hovering the selected paragraph fills nothing more.
    CObject::CAttributeMap onSelected = params({{"x", 30}, {"y", 13 + 3}});
    ASSERT_EQ(view->onMouseMove(onSelected), 0);
    view->updateClipRegions();
    view->redrawAll();
    const PixelSurface& again = frame();
    EXPECT_EQ(at(again, 50, 6), background);
    EXPECT_EQ(at(again, 50, 13 + 6), grey("Sel"));
}

TEST_F(TextViewDraw, DisabledViewDrawsNoSelectionBackground)
{
    ASSERT_NE(openWindow(), nullptr);
    CFixtureDynList* source = nullptr;
    CRecordingTextView* view = list(source);
    ASSERT_NE(view, nullptr);
    view->getEditor()->selectParagraph(1);
    ASSERT_EQ(view->setAttribute(CString("is-disabled"), CString("true"), true), 0);
    view->updateClipRegions();
    layout();
    const PixelSurface& s = frame();
    EXPECT_NE(at(s, 50, 13 + 6), grey("Sel"));
}

TEST_F(TextViewDraw, MissingSelectionColoursFallBackToTheTextColour)
{
    ASSERT_NE(openWindow(), nullptr);
    CFixtureDynList* source = nullptr;
    CRecordingTextView* view =
        list(source, {{"paragraph-select-color", "/Nowhere"}, {"paragraph-select-text-color", "/Nowhere"}});
    ASSERT_NE(view, nullptr);
    view->getEditor()->selectParagraph(0);
    view->updateClipRegions();
    layout();
    const PixelSurface& s = frame();
    // The selected band in text grey; its text on it in text grey too.
    EXPECT_EQ(at(s, 50, 6), grey("Text"));
    EXPECT_EQ(at(s, 1, 11), grey("Text"));
    EXPECT_EQ(view->getDrawData().selectColour, nullptr);
    EXPECT_EQ(view->getDrawData().selectTextColour, nullptr);
}

TEST_F(TextViewDraw, InvertedSelectionAndTheEditedParagraph)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* field = makeTextView("test:tv-field", "field", {{"title", "abcdef"}, {"width", "100"}});
    ASSERT_NE(field, nullptr);
    layout();
    const int background = at(frame(), 4, 6);
    CObject::CAttributeMap focus = params({}, {{"is-tab", true}}); // reached by Tab: all selected
    ASSERT_EQ(field->onFocus(focus), 0);
    field->updateClipRegions();
    EXPECT_TRUE(field->getIsOverlayDrawn());
    field->redrawAll();
    const PixelSurface& s = frame();
    // The selection is inverted over the glyphs (text grey inverted) and the gap
    // between them (background inverted).
    EXPECT_EQ(at(s, 1, 11), 255 - grey("Text"));
    EXPECT_EQ(at(s, 4, 6), 255 - background);

    // The paragraph under an edit box is not drawn.
    CRecordingTextView* label = makeTextView("test:tv-label", "label", {{"title", "xyz"}, {"outer-border", "T100"}});
    ASSERT_NE(label, nullptr);
    layout();
    EXPECT_EQ(at(frame(), 1, 100 + 11), grey("Text"));
    label->markEdited(0);
    label->redrawAll();
    EXPECT_EQ(at(frame(), 1, 100 + 11), at(frame(), 4, 100 + 11));
}

TEST_F(TextViewDraw, PicturesForPeople)
{
#ifndef LUMO_GFX_DIR
    GTEST_SKIP() << "the build made no fonts";
#else
    const std::string gfx = LUMO_GFX_DIR;
    std::optional<texttest::TextSetFiles> files = texttest::builtTextSetFiles(gfx);
    if (!files)
        GTEST_SKIP() << "the build made no fonts";
    files->fonts[CFontObject::Bold] = gfx + "/Fonts/base_b.fnt";
    files->fonts[CFontObject::Superscript] = gfx + "/Fonts/small.fnt";
    font.reset();
    font = std::make_unique<texttest::TextTestFont>(*files);
    ASSERT_EQ(font->getFailure(), "");
    ASSERT_NE(openWindow(), nullptr);
    CFixtureDynList* source = makeDynList();
    source->lists[0] = {{"Clean"}, {"Crunch", false, 1}, {"[IMG=is.button#HR:Action]"}, {"Lead"}, {"Vintage", true}};
    CRecordingTextView* view = makeTextView("test:tv-list", "list", {{"text-source", "ui.list"}, {"width", "160"}});
    ASSERT_NE(view, nullptr);
    view->getEditor()->selectParagraph(3);
    view->updateClipRegions();
    CRecordingTextView* field =
        makeTextView("test:tv-field", "field", {{"title", "My [B]preset[/B] name"}, {"outer-border", "L170 T10"}});
    ASSERT_NE(field, nullptr);
    CObject::CAttributeMap focus = params({}, {{"is-tab", true}});
    ASSERT_EQ(field->onFocus(focus), 0);
    layout();
    frame();
    std::string error;
    const std::string file = testsupport::snapshotPath("TextView", "popup-list-and-field.png");
    EXPECT_TRUE(writeViewSnapshot(*rendererOf(window)->getContentView(), file, &error)) << error;
#endif
}

} // namespace
} // namespace lumo::textviewtest
