// A picture for people: paragraphs of the build's real fonts with mark-up, an inline image, a
// rule, justified lines and a selection, drawn from the wrapper's lines. Nothing is compared;
// the exact layout is tested over the synthetic font.
#include "CColor.h"
#include "CImage.h"
#include "CLinearBitmapDC.h"
#include "CTextEditor.h"
#include "PixelSurface.h"
#include "SnapshotFolder.h"
#include "TextTestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace lumo::texttest {
namespace {

#ifdef LUMO_GFX_DIR
// Compiled under the same condition as its callers, because the folder macro has to expand to a
// string literal here and the build may leave it undefined.
std::string gfx(const char* file)
{
    return std::string(LUMO_GFX_DIR) + "/" + file;
}
#endif

// Draws every item of every line at its place: glyphs on their baseline, images from their top.
void drawText(CLinearBitmapDC& raster, CTextWrapper& wrapper, int left, int top, const CColor* colours[3],
              const CColor* imageColour)
{
    // The loops below read the wrapped lines straight from the paragraphs, so the layout has to be
    // brought up to date first.
    wrapper.update();
    const CRectangleInt clip{0, 0, raster.getWidth(), raster.getHeight()};
    for (int p = 0; p < wrapper.getParagraphCount(); ++p)
        for (int k = 0; k < wrapper.paragraphs[p].lines.getCount(); ++k) {
            const CLine& line = wrapper.paragraphs[p].lines[k];
            // The pen stays fractional and is rounded only for placing a glyph, so errors don't
            // add up: three widths of 7.4 put the next glyph at 22.2, drawn at 22, where summing
            // rounded widths would give 21.
            double pen = line.x;
            for (const CCharacter& c : line.characters) {
                CImageLayer& layer = c.image->getLayer(0);
                const int x = left + static_cast<int>(std::lround(pen));
                const int y = top + static_cast<int>(std::lround(line.top + line.contentShift + c.baseline));
                // Glyphs that take the text colour index the caller's array by their slot, so a
                // slot has to lie in 0 to 2; everything else gets the image colour.
                raster.drawImageLayer(&layer, x, y, clip, c.usesTextColour ? colours[c.colourSlot] : imageColour, 1.0,
                                      false, wrapper.uiScale);
                // Justified lines get their extra width at the spaces alone: with a space 4 wide
                // and an extra of 1.5, the pen moves 5.5, while a letter moves it by its own
                // width.
                pen += c.width + (c.isSpace ? line.spaceExtra : 0);
            }
        }
}

TEST(TextPicture, RealFontParagraphsForPeople)
{
#ifndef LUMO_GFX_DIR
    GTEST_SKIP() << "the build made no fonts";
#else
    // The macro names a folder but doesn't prove that the fonts were built into it, so a missing
    // base font skips the test instead of failing it.
    if (!std::filesystem::exists(gfx("Fonts/base.fnt")))
        GTEST_SKIP() << "the build made no fonts";
    TextSetFiles files;
    files.fonts[CFontObject::Regular] = gfx("Fonts/base.fnt");
    files.fonts[CFontObject::Bold] = gfx("Fonts/base_b.fnt");
    files.fonts[CFontObject::Superscript] = gfx("Fonts/small.fnt");
    files.button = gfx("Imagesets/button.is");
    files.icons = gfx("Imagesets/checkbox.is");
    TextTestFont fonts(files);
    ASSERT_EQ(fonts.getFailure(), "");

    constexpr int Width = 420;
    constexpr int Height = 300;
    constexpr int Margin = 10;
    CLinearBitmapDC raster;
    ASSERT_EQ(raster.resize(Width, Height), 0);
    CColor background, text, colour1, colour2, selection, image;
    background.assignLinear(28, 30, 34);
    text.assignLinear(225, 225, 220);
    colour1.assignLinear(250, 170, 60);
    colour2.assignLinear(110, 190, 250);
    selection.assignLinear(60, 80, 120);
    image.assignLinear(200, 200, 200);
    raster.drawFilledRect({0, 0, Width, Height}, &background, 255, 1.0);

    CTextEditor editor(nullptr, 1.0);
    ASSERT_EQ(editor.setFontObject(fonts.getFontObject()), 0);
    editor.setIsWrapped(true);
    editor.setTextAlignment(CTextWrapper::AlignJustify);
    // Wrapping at 420 - 2 * 10 = 400 and drawing from x = 10 leaves an equal margin on both sides.
    editor.setWrapWidth(Width - 2 * Margin);
    editor.setParagraphSpacing(6);
    editor.addParagraph(CString("[B]Drive[/B] sets the gain before the clipper; [C1]Tone[/C1] tilts the spectrum "
                                "and [C2]Level[/C2] trims the output. The cabinet follows the amplifier."));
    editor.addParagraph(CString(CTextWrapper::SeparatorLine));
    editor.addParagraph(CString("[IMG=is.icons] Bypass keeps the signal dry; 2[SUP]nd[/SUP] order "
                                "harmonics dominate at low drive.[BR]A line break keeps this line apart."));
    editor.addParagraph(CString("[N/A]A disabled paragraph keeps its text without the prefix."));
    editor.handleFocus(false, false);
    // Mouse positions are relative to the text, without the margin, which is added only when
    // drawing. The drag ends 25 lower than the press, so the selection can reach beyond the first
    // line.
    editor.handleMousePress(40, 5, false);
    editor.handleMouseMove(200, 30, true);
    // Without a selection the picture would lack its highlight and nobody would be told.
    EXPECT_NE(editor.selectionStart, editor.selectionEnd);

    // The bands are filled before the text is drawn, since glyphs drawn first would be covered by
    // these opaque fills.
    for (const CRectangle& r : editor.selectedArea)
        if (!r.isEmpty())
            raster.drawFilledRect({Margin + static_cast<int>(r.x), Margin + static_cast<int>(r.y),
                                   static_cast<int>(r.width), static_cast<int>(r.height)},
                                  &selection, 255, 1.0);
    // The order matters: drawText looks colours up by slot, with the plain text colour at 0.
    const CColor* colours[3] = {&text, &colour1, &colour2};
    drawText(raster, editor, Margin, Margin, colours, &image);

    PixelSurface surface(Width, Height);
    raster.blitToSurface(surface, 0, 0);
    std::string error;
    // Only a failure to write the picture fails here; how it looks is left to the viewer.
    EXPECT_TRUE(surface.writePng(testsupport::snapshotPath("text", "paragraphs.png"), &error)) << error;
#endif
}

} // namespace
} // namespace lumo::texttest
