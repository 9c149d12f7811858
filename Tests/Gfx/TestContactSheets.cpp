// Contact sheets of the built graphic resources, for people to look at (build/snapshots/gfx/):
// every image of every set with its index and range, every glyph of every font with a pangram
// and its lines, and the brushes stroking circles. All drawn through the raster, labelled with
// font.base; the tests check that every cell received pixels and that the files were written.
#include "CBrushSet.h"
#include "CColor.h"
#include "CFont.h"
#include "CLinearBitmap.h"
#include "GfxTestSupport.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <map>

namespace lumo::gfxtest {
namespace {

const char* const FontNames[] = {"base", "base_b", "compact", "micro", "micro-sm", "small", "title"};

CColor rampOf(int r, int g, int b)
{
    CColor ramp;
    ramp.assignLinear(r, g, b);
    return ramp;
}

// The demo palette: grey for slot 0, a hue of its own for each further slot.
const CColor& slotRamp(int slot)
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for callers that pass its address on.
    static const CColor ramps[] = {rampOf(215, 215, 215), rampOf(240, 140, 50), rampOf(70, 170, 240),
                                   rampOf(120, 220, 100), rampOf(220, 90, 200)};
    // Slots past the table share the last hue, and negative ones get the grey of slot 0.
    return ramps[std::clamp(slot, 0, 4)];
}

// A bitmap filled with one background colour, on which the tests draw and then ask whether a cell
// changed. The pixel at 0, 0 serves as the reference for the background, so nothing may be drawn
// on it.
class Sheet {
public:
    Sheet(int w, int h)
    {
        raster.resize(w, h);
        const CColor background = rampOf(48, 48, 52);
        raster.drawFilledRect({0, 0, w, h}, &background, 255, 1.0);
    }
    CRectangleInt all() const { return {0, 0, raster.getWidth(), raster.getHeight()}; }

    // Text of font.base at visual scale 1 with its baseline at y; returns the pen's end.
    int text(CFont& font, int x, int y, const std::string& s, const CColor& ramp)
    {
        // The pen keeps its fraction and is rounded just for drawing, so rounding errors do not
        // add up along the text.
        double pen = x;
        for (unsigned char c : s) {
            // The loop variable is unsigned so that bytes from 0x80 up give valid indices. A
            // character without a glyph is skipped and leaves no gap.
            CImage* glyph = font.getImage(c);
            if (glyph == nullptr)
                continue;
            CImageLayer& layer = glyph->getLayer(0);
            raster.drawImageLayer(&layer, static_cast<int>(std::lround(pen)), y, all(), &ramp, 1.0, false, 1.0);
            // The advance is stored at the layer's own scale; an advance of 15 at scale 2 moves
            // the pen by 7.5.
            pen += layer.primary.advance / layer.primary.scale;
        }
        return static_cast<int>(pen);
    }

    // Whether anything inside the rectangle differs from the background.
    bool drawnIn(const CRectangleInt& r) const
    {
        const unsigned char* corner = raster.pixelAt(0, 0);
        // The loops are clipped to the bitmap, so a rectangle reaching over the edge is allowed;
        // one that lies wholly outside counts as not drawn. Three bytes per pixel are compared,
        // which leaves the unused fourth out.
        for (int y = std::max(0, r.y); y < std::min(raster.getHeight(), r.y + r.height); ++y)
            for (int x = std::max(0, r.x); x < std::min(raster.getWidth(), r.x + r.width); ++x)
                if (std::memcmp(raster.pixelAt(x, y), corner, 3) != 0)
                    return true;
        return false;
    }

    // A failed write is reported with the writer's message but does not stop the test, so the
    // remaining sheets are still made.
    void write(const std::string& name)
    {
        std::string error;
        EXPECT_TRUE(writePng(testsupport::snapshotPath("gfx", name), raster.getPixels(), raster.getWidth(),
                             raster.getHeight(), raster.getStride(), PngPixels::Rgbx, &error))
            << error;
    }

    CLinearBitmap raster;
};

// Loads the label font afresh for each test. The font borrows labelBytes, which must stay declared
// before it so that it is destroyed after it.
class ContactSheets : public ::testing::Test {
protected:
    void SetUp() override { loadBuilt(label, "Fonts/base.fnt", labelBytes); }
    Bytes labelBytes;
    CFont label;
};

TEST_F(ContactSheets, EveryImageOfEverySetAtBothScales)
{
    const CColor labelRamp = rampOf(250, 250, 250);
    for (const char* name : SetNames) {
        // Declared before the set for the same reason: the set reads from these bytes for as long
        // as it lives.
        Bytes bytes;
        CImageSet set;
        loadBuilt(set, std::string("Imagesets/") + name + ".is", bytes);
        // Maps the first image index of a range to the label text. Ranges that start at the same
        // image are joined with commas, so none of them overwrites another.
        std::map<int, std::string> rangeAt;
        for (auto it = set.getRanges().begin(); it != set.getRanges().end(); ++it) {
            CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
            it.key().convertToUTF8(utf8);
            const std::string key(reinterpret_cast<const char*>(utf8.getPtr()));
            rangeAt[it.value().first] += (rangeAt[it.value().first].empty() ? "" : ",") + ("\"" + key + "\"");
        }
        for (double scale : {1.0, 1.5}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            std::vector<int> indices;
            // The cell size follows the largest image at this scale; the minimum width of 90
            // leaves room for the labels above small images.
            int cellW = 90, cellH = 0;
            for (int i = 0; i < set.getImageCount(); ++i)
                if (const CImage* image = set.getImage(i)) {
                    // Gaps in the set are left out, so a cell's position k and the image's index
                    // can differ; the label shows the index.
                    indices.push_back(i);
                    const CImageLayerData& r = image->getLayer(0).primary;
                    cellW = std::max(cellW, r.getDrawWidth(scale) + 12);
                    cellH = std::max(cellH, r.getDrawHeight(scale));
                }
            // 4 pixels of margin above, 32 for the two label lines and 4 below the image.
            cellH += 40;
            // As many columns as fit into 1400 pixels, for example 15 at a width of 90, but no
            // more than there are images. The lower limit of 1 keeps the divisions below from
            // dividing by zero.
            const int columns = std::max(1, std::min(static_cast<int>(indices.size()), 1400 / cellW));
            // Rounds up: 40 images in 15 columns give (40 + 14) / 15 = 3 rows.
            const int rows = (static_cast<int>(indices.size()) + columns - 1) / columns;
            Sheet sheet(columns * cellW, rows * cellH);
            for (size_t k = 0; k < indices.size(); ++k) {
                const int x = static_cast<int>(k % columns) * cellW + 4;
                const int y = static_cast<int>(k / columns) * cellH + 4;
                const int index = indices[k];
                sheet.text(label, x, y + 12, std::to_string(index), labelRamp);
                if (rangeAt.count(index) != 0)
                    sheet.text(label, x, y + 26, rangeAt[index], labelRamp);
                CImage* image = set.getImage(index);
                // The checked box has the size of the first layer and leaves the labels outside,
                // so they cannot pass for the image.
                const CRectangleInt box = {x, y + 32, image->getLayer(0).primary.getDrawWidth(scale),
                                           image->getLayer(0).primary.getDrawHeight(scale)};
                // Layers are drawn from 0 upwards, later ones over earlier ones, each in the
                // colour of its slot.
                for (int i = 0; i < image->getLayerCount(); ++i) {
                    CImageLayer& layer = image->getLayer(i);
                    sheet.raster.drawImageLayer(&layer, box.x, box.y, sheet.all(), &slotRamp(layer.colorSlot), 1.0,
                                                false, scale);
                }
                // An image whose layers all have width 0 has nothing to draw, so its cell may stay
                // plain.
                bool empty = true;
                for (int i = 0; i < image->getLayerCount(); ++i)
                    empty = empty && image->getLayer(i).primary.width == 0;
                if (!empty) {
                    EXPECT_TRUE(sheet.drawnIn(box)) << "image " << index;
                }
            }
            // The exact comparison works because scale is copied from the literal 1.0 in the
            // loop's list.
            sheet.write(std::string(name) + (scale == 1.0 ? "_1.0.png" : "_1.5.png"));
        }
    }
}

TEST_F(ContactSheets, EveryGlyphOfEveryFontWithAPangram)
{
    const CColor labelRamp = rampOf(250, 250, 250);
    const CColor glyphRamp = rampOf(235, 235, 235);
    for (const char* name : FontNames) {
        SCOPED_TRACE(name);
        Bytes bytes;
        CFont font;
        loadBuilt(font, std::string("Fonts/") + name + ".fnt", bytes);
        const double scale = 1.5;
        const int cell = 44;
        const int columns = 24;
        // Nine rows of 24 cells hold 216 glyphs; the 130 pixels below them are for the pangram.
        Sheet sheet(columns * cell, 9 * cell + 130);
        sheet.text(label, 6, 16, std::string(name) + ".fnt at visual scale 1.5; lines: ascent, capitals, descent",
                   labelRamp);
        // k counts the glyphs drawn and sets the cell, while c is the character code, which has
        // gaps.
        int k = 0;
        for (int c = 0; c < font.getImageCount(); ++c) {
            CImage* glyph = font.getImage(c);
            if (glyph == nullptr)
                continue;
            const int x = (k % columns) * cell + 8;
            const int baseline = 24 + (k / columns) * cell + 34;
            CImageLayer& layer = glyph->getLayer(0);
            sheet.raster.drawImageLayer(&layer, x, baseline, sheet.all(), &glyphRamp, 1.0, false, scale);
            // The space has a glyph but no pixels, so it takes a cell without being checked.
            if (c != ' ') {
                EXPECT_TRUE(sheet.drawnIn({x - 4, baseline - 30, cell, 40})) << "glyph " << c;
            }
            ++k;
        }
        // The pangram on its lines: ascent, capital height and descent, in view pixels × scale.
        const int baseline = 9 * cell + 90;
        const int width = columns * cell;
        // Orange is the ascent, blue the capital height, green the descent. With an ascent of 12
        // and a top gap of 3, scale 1.5 puts the first two 18 and 13 pixels above the baseline,
        // since the cast drops the half.
        sheet.raster.drawLineH(0, width - 1, baseline - static_cast<int>(font.ascent * scale), 240, 140, 50, 65536);
        sheet.raster.drawLineH(0, width - 1, baseline - static_cast<int>((font.ascent - font.topGap) * scale), 70, 170,
                               240, 65536);
        sheet.raster.drawLineH(0, width - 1, baseline + static_cast<int>(font.descent * scale), 120, 220, 100, 65536);
        double pen = 8;
        // Each byte is one glyph index, so the three accented capitals are written as single bytes
        // and not in UTF-8.
        for (unsigned char c : std::string("Sphinx of black quartz, judge my vow! \xC5\xC9\xD1 gjpqy 0123456789")) {
            CImage* glyph = font.getImage(c);
            if (glyph == nullptr)
                continue;
            CImageLayer& layer = glyph->getLayer(0);
            sheet.raster.drawImageLayer(&layer, static_cast<int>(std::lround(pen)), baseline, sheet.all(), &glyphRamp,
                                        1.0, false, scale);
            // Dividing by the layer's own scale gives view pixels, and multiplying by the drawing
            // scale gives pixels on the sheet. Leaving out the second step would set the glyphs
            // too close together.
            pen += layer.primary.advance / layer.primary.scale * scale;
        }
        EXPECT_TRUE(sheet.drawnIn({8, baseline - 30, 200, 40}));
        sheet.write(std::string("font_") + name + ".png");
    }
}

TEST_F(ContactSheets, BrushesStrokingCircles)
{
    Bytes bytes;
    CBrushSet brushes;
    loadBuilt(brushes, "Brushes/brushes.bs", bytes);
    const CColor labelRamp = rampOf(250, 250, 250);
    const CColor strokeRamp = rampOf(235, 235, 235);
    const int cell = 110;
    // Six columns and two rows make room for the twelve brushes of the set.
    Sheet sheet(6 * cell, 2 * cell);
    for (int i = 0; i < brushes.getBrushCount(); ++i) {
        const CBrush* brush = brushes.getBrush(i);
        const int x = (i % 6) * cell;
        const int y = (i / 6) * cell;
        char width[16];
        std::snprintf(width, sizeof width, "%.2f", brush->width);
        sheet.text(label, x + 6, y + 14, width, labelRamp);
        std::vector<CPoint> circle;
        // The loop runs to 64 inclusive, giving 65 points whose last falls on the first and closes
        // the circle.
        for (int k = 0; k <= 64; ++k) {
            const double a = k * 2 * 3.14159265358979323846 / 64;
            // The centre is 55 right and 62 down in the cell with a radius of 36, so the circle
            // spans 26 to 98 vertically and stays clear of the label above it.
            circle.push_back({x + 55 + 36 * std::cos(a), y + 62 + 36 * std::sin(a)});
        }
        sheet.raster.drawPolyLine(circle.data(), static_cast<int>(circle.size()), 0, 0, brush, sheet.all(),
                                  &strokeRamp, 255, 1.0);
        // The circle crosses this 4 by 4 box at its rightmost point, x + 91. The box around the
        // centre, checked next, must keep the background, which shows that the outline was stroked
        // and not filled.
        EXPECT_TRUE(sheet.drawnIn({x + 55 + 34, y + 60, 4, 4})) << brush->width;
        EXPECT_FALSE(sheet.drawnIn({x + 50, y + 57, 10, 10})) << brush->width;
    }
    sheet.write("brushes.png");
}

} // namespace
} // namespace lumo::gfxtest
