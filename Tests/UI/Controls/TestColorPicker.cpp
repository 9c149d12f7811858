// The colour picker on its own parts (no palette bound): the strip's hue from top to bottom, the
// field's saturation and brightness, the tone text the next tick makes, tones read back into
// markers (grey, pure red, refused texts), the marker pixels at UI scale 1 and 2, the fill, and
// a picker whose parts are missing.
#include "CColorFill.h"
#include "CColorPicker.h"
#include "CPicture.h"
#include "CReadOut.h"
#include "CTextView.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "PixelCompare.h"
#include "TextTestFont.h"
#include "ViewAreaSupport.h"
#include "ViewImageSupport.h"

#include <cmath>
#include <memory>
#include <string>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

constexpr unsigned char ColorPickerMarkerGrey = 200;
// The picker's parts sit in a box at this offset in the window.
constexpr int ColorPickerFieldLeft = 10;
constexpr int ColorPickerFieldTop = 10;
constexpr int ColorPickerStripLeft = 280;

class ColorPickerTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        font = std::make_unique<texttest::TextTestFont>();
        ASSERT_EQ(font->getFailure(), "");
        registerCreator(CPicture::Tag, &CPicture::create, &CView::registerHandlers);
        registerCreator(CColorFill::Tag, &CColorFill::create, &CView::registerHandlers);
        registerCreator(CColorPicker::Tag, &CColorPicker::create, &CColorPicker::registerHandlers);
        registerCreator(CTextView::Tag, &CTextView::create, &CTextView::registerHandlers);
        registerCreator(CReadOut::Tag, &CReadOut::create, &CReadOut::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        // Stand-ins for the marker images: the field marker an opaque 30 × 30 square, the strip
        // marker 32 × 512 with an opaque band across its middle rows 254 to 258.
        CImageSet set;
        addLayer(*set.createImage(0), 0, 30, 30);
        addLayer(*set.createImage(1), 0, 32, 512, {{254, 258}}, true);
        set.setRange(CString("FieldMarker"), 0, 0);
        set.setRange(CString("StripMarker"), 1, 1);
        graphics->addImageSet("cp", set);
        graphics->addPalette("picker", paletteBytes({{"Default", 5}, {"Panel", 7}, {"Marker", ColorPickerMarkerGrey}}));
    }

    // In the reverse order of SetUp: the font's objects live in the shared tree the view test
    // releases.
    void TearDown() override
    {
        graphics.reset();
        font.reset();
        ViewTest::TearDown();
    }

    // The window, its box of parts and the picker last (its references are read in initChilds);
    // parts named in skip are left out.
    CColorPicker* build(double scale = 1.0, const std::string& skip = "")
    {
        if (scale != 1.0)
            useScale(scale);
        root = makeRoot("win", 340, 300, {{"palette", "picker"}});
        if (root == nullptr)
            return nullptr;
        box = makeView(root, "box", {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}});
        EXPECT_NE(box, nullptr);
        const std::string fieldAt = "L" + std::to_string(ColorPickerFieldLeft) + " T" +
            std::to_string(ColorPickerFieldTop);
        const std::string stripAt = "L" + std::to_string(ColorPickerStripLeft) + " T" +
            std::to_string(ColorPickerFieldTop);
        if (skip.find("timer") == std::string::npos)
            timer = dynamic_cast<CUpdateTimer*>(makeObject(box, CUpdateTimer::Tag, "update-timer", {{"fps", "40"}}));
        if (skip.find("readout") == std::string::npos)
            readout = dynamic_cast<CReadOut*>(makeObject(box, CReadOut::Tag, "readout",
                {{"placement", "overlay"}, {"width", "60"}, {"height", "16"}, {"outer-border", "L10 T280"},
                 {"font-name", "shared::font.test"}}));
        grad = dynamic_cast<CPicture*>(makeObject(box, CPicture::Tag, "grad",
            {{"placement", "overlay"}, {"width", "256"}, {"height", "256"}, {"outer-border", fieldAt.c_str()}}));
        EXPECT_NE(grad, nullptr) << ::testing::PrintToString(lastError);
        if (grad == nullptr)
            return nullptr;
        if (skip.find("fill") == std::string::npos)
            fill = dynamic_cast<CColorFill*>(makeObject(grad, CColorFill::Tag, "color-fill",
                {{"placement", "overlay"}, {"width", "256"}, {"height", "256"}}));
        gradMarker = dynamic_cast<CPicture*>(makeObject(grad, CPicture::Tag, "selector",
            {{"placement", "overlay"}, {"width", "30"}, {"height", "30"}, {"image-set", "shared::is.cp"},
             {"image-set-range", "FieldMarker"}, {"color", "Marker"}}));
        spec = dynamic_cast<CPicture*>(makeObject(box, CPicture::Tag, "spec",
            {{"placement", "overlay"}, {"width", "32"}, {"height", "256"}, {"outer-border", stripAt.c_str()}}));
        specMarker = dynamic_cast<CPicture*>(makeObject(spec, CPicture::Tag, "selector",
            {{"placement", "overlay"}, {"width", "32"}, {"height", "512"}, {"image-set", "shared::is.cp"},
             {"image-set-range", "StripMarker"}, {"color", "Marker"}}));
        auto* made = dynamic_cast<CColorPicker*>(makeObject(box, CColorPicker::Tag, "picker",
            {{"placement", "overlay"}, {"width", "full"}, {"height", "full"}, {"color-fill", "^grad.color-fill"},
             {"color-list", "^colors"}, {"color-list-object", "^list"}, {"color-readout", "^readout"},
             {"contrast-param", "^contrast"}, {"grad", "^grad"}, {"grad-selector", "^grad.selector"},
             {"opacity-param", "^opacity"}, {"spec", "^spec"}, {"spec-selector", "^spec.selector"},
             {"update-timer", "^update-timer"}}));
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        drain(root);
        return made;
    }

    // A press (and optionally a move) in window coordinates, as the renderer hands them to the
    // picker: relative to the picker's own area.
    long press(CColorPicker* p, double x, double y)
    {
        CObject::CAttributeMap params;
        params[CString("x")] = x - p->getLayoutRect().x;
        params[CString("y")] = y - p->getLayoutRect().y;
        return p->onMousePress(params);
    }

    long move(CColorPicker* p, double x, double y)
    {
        CObject::CAttributeMap params;
        params[CString("x")] = x - p->getLayoutRect().x;
        params[CString("y")] = y - p->getLayoutRect().y;
        return p->onMouseMove(params);
    }

    long release(CColorPicker* p)
    {
        CObject::CAttributeMap params;
        return p->onMouseRelease(params);
    }

    long tick() { return timer->sendEvent(CString("tick"), false); }

    std::string readoutText() const { return text(readout, "title"); }

    std::unique_ptr<texttest::TextTestFont> font;
    std::unique_ptr<SharedGraphics> graphics;
    CView* root = nullptr;
    CView* box = nullptr;
    CUpdateTimer* timer = nullptr;
    CReadOut* readout = nullptr;
    CPicture* grad = nullptr;
    CColorFill* fill = nullptr;
    CPicture* gradMarker = nullptr;
    CPicture* spec = nullptr;
    CPicture* specMarker = nullptr;
};

// Where the markers sit, as the layout reads their outer borders.
double colorPickerTop(CPicture* marker)
{
    return marker->getLayoutRect().y - marker->getParentViewTyped()->getLayoutRect().y;
}

double colorPickerLeft(CPicture* marker)
{
    return marker->getLayoutRect().x - marker->getParentViewTyped()->getLayoutRect().x;
}

// Pressing the strip picks the hue from its top (1, red) to its bottom (0, red) through cyan in
// the middle; the fill takes the hue at shade 255 and the marker's middle follows the press. The
// tick turns the position into the read-out's tone (white at the field's top-left corner) and,
// with no colour bound, logs "target null" once per pending kind of work.
TEST_F(ColorPickerTest, TheStripPicksTheHueAndTheTickWritesTheTone)
{
    CColorPicker* picker = build();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(readout, nullptr);
    ASSERT_NE(fill, nullptr);
    // initChilds puts both at (0, 0): saturation 0, brightness 1, hue 1.
    EXPECT_EQ(picker->getSaturation(), 0.0);
    EXPECT_EQ(picker->getBrightness(), 1.0);
    EXPECT_EQ(colorPickerTop(specMarker), -256.0);
    EXPECT_EQ(colorPickerLeft(gradMarker), -15.0);
    EXPECT_EQ(colorPickerTop(gradMarker), -15.0);

    const struct {
        double y;
        double r, g, b;
        double markerTop;
        const char* fullTone; // at saturation 1, brightness 1
    } cases[] = {{0.0, 1, 0, 0, -256.0, "ff0000"},
                 {128.0, 0, 1, 1, -128.0, "00ffff"},
                 {255.99, 1, 0, 0, -0.01, "ff0000"},
                 {256.0 * 2.0 / 3.0, 0, 1, 0, -256.0 / 3.0, "00ff00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        ASSERT_EQ(press(picker, ColorPickerStripLeft + 5, ColorPickerFieldTop + c.y), 0);
        EXPECT_TRUE(picker->getIsDraggingStrip());
        EXPECT_TRUE(picker->getIsColorChanged());
        ASSERT_EQ(release(picker), 0);
        EXPECT_FALSE(picker->getIsDraggingStrip());
        EXPECT_NEAR(picker->getHueColor().R, c.r, 1e-3);
        EXPECT_NEAR(picker->getHueColor().G, c.g, 1e-3);
        EXPECT_NEAR(picker->getHueColor().B, c.b, 1e-3);
        drain(root);
        // Layout positions are kept in single precision.
        EXPECT_NEAR(colorPickerTop(specMarker), c.markerTop, 1e-4);
        int r = 0, g = 0, b = 0;
        fill->getColor().getRGB(r, g, b, CColorFill::FillShade);
        EXPECT_EQ(r, int(std::lround(c.r * 255)));
        EXPECT_EQ(g, int(std::lround(c.g * 255)));
        EXPECT_EQ(b, int(std::lround(c.b * 255)));
        EXPECT_EQ(CColorPicker::formatTone(picker->getHueColor(), 1.0, 1.0), c.fullTone);
    }

    testsupport::LogCapture log;
    ASSERT_EQ(tick(), 0);
    EXPECT_EQ(readoutText(), "ffffff");
    EXPECT_FALSE(picker->getIsColorChanged());
    ASSERT_EQ(tick(), 0);
    ASSERT_EQ(tick(), 0);
    ASSERT_EQ(tick(), 0);
    int nulls = 0;
    for (const std::string& line : log.lines)
        nulls += line.rfind("target null", 0) == 0 ? 1 : 0;
    EXPECT_EQ(nulls, 3) << ::testing::PrintToString(log.lines);
}

// The field: saturation left to right, brightness top to bottom, clamped to the field while the
// drag runs beyond it; the tone text is v × (1 − s + s × c) of each channel.
TEST_F(ColorPickerTest, TheFieldPicksSaturationAndBrightness)
{
    CColorPicker* picker = build();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(press(picker, ColorPickerStripLeft + 5, ColorPickerFieldTop + 255.99), 0); // red
    ASSERT_EQ(release(picker), 0);
    const struct {
        double x, y;
        double s, v;
        const char* tone;
    } cases[] = {{0, 0, 0.0, 1.0, "ffffff"},       {255.99, 0, 0.99996, 1.0, "ff0000"},
                 {128, 0, 0.5, 1.0, "ff8080"},      {128, 128, 0.5, 0.5, "804040"},
                 {0, 255.99, 0.0, 0.00004, "000000"}, {-40, -40, 0.0, 1.0, "ffffff"},
                 {900, 900, 1.0, 0.0, "000000"},    {64, 192, 0.25, 0.25, "403030"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        // A press inside the field, then a drag to the point (possibly beyond it).
        ASSERT_EQ(press(picker, ColorPickerFieldLeft + 1, ColorPickerFieldTop + 1), 0);
        EXPECT_TRUE(picker->getIsDraggingField());
        ASSERT_EQ(move(picker, ColorPickerFieldLeft + c.x, ColorPickerFieldTop + c.y), 0);
        EXPECT_NEAR(picker->getSaturation(), c.s, 1e-4);
        EXPECT_NEAR(picker->getBrightness(), c.v, 1e-4);
        ASSERT_EQ(release(picker), 0);
        drain(root);
        EXPECT_NEAR(colorPickerLeft(gradMarker), 256.0 * picker->getSaturation() - 15.0, 1e-4);
        EXPECT_NEAR(colorPickerTop(gradMarker), 256.0 * (1.0 - picker->getBrightness()) - 15.0, 1e-4);
        testsupport::LogCapture quiet;
        ASSERT_EQ(tick(), 0);
        EXPECT_EQ(readoutText(), c.tone);
    }
}

// Tones read back: grey gives hue 0 (strip marker at the bottom, fill red) and saturation 0;
// "ff0000" puts the strip marker at the bottom and the field marker at the top-right corner;
// eight "f" digits read -1 and a text that is no number are ignored; longer texts use their low
// 24 bits.
TEST_F(ColorPickerTest, TonesReadBackIntoTheMarkers)
{
    CColorPicker* picker = build();
    ASSERT_NE(picker, nullptr);
    const struct {
        const char* tone;
        bool moves;
        double hueTop; // the strip marker's top
        double s, v;
    } cases[] = {{"808080", true, 0.0, 0.0, 128.0 / 255.0},
                 {"ff0000", true, 0.0, 1.0, 1.0},
                 {"00ff00", true, -256.0 / 3.0, 1.0, 1.0},
                 {"0000ff", true, -512.0 / 3.0, 1.0, 1.0},
                 {"ffffffff", false, 0, 0, 0},
                 {"xyz", false, 0, 0, 0},
                 {"", false, 0, 0, 0},
                 {"12ff0000", true, 0.0, 1.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tone);
        // Start from a known other place: cyan, saturation 0.5, brightness 0.5.
        ASSERT_EQ(press(picker, ColorPickerStripLeft + 5, ColorPickerFieldTop + 128), 0);
        ASSERT_EQ(release(picker), 0);
        ASSERT_EQ(press(picker, ColorPickerFieldLeft + 128, ColorPickerFieldTop + 128), 0);
        ASSERT_EQ(release(picker), 0);
        ASSERT_EQ(readout->setAttribute(CString("title"), CString(c.tone), true), 0);
        ASSERT_EQ(picker->updateGradSpecFromReadout(), 0);
        drain(root);
        if (!c.moves) {
            EXPECT_EQ(picker->getSaturation(), 0.5);
            EXPECT_EQ(picker->getBrightness(), 0.5);
            EXPECT_NEAR(colorPickerTop(specMarker), -128.0, 1e-4);
            continue;
        }
        EXPECT_NEAR(colorPickerTop(specMarker), c.hueTop, 1e-4);
        EXPECT_NEAR(picker->getSaturation(), c.s, 1e-12);
        EXPECT_NEAR(picker->getBrightness(), c.v, 1e-12);
        EXPECT_NEAR(colorPickerLeft(gradMarker), 256.0 * c.s - 15.0, 1e-4);
        EXPECT_NEAR(colorPickerTop(gradMarker), 256.0 * (1.0 - c.v) - 15.0, 1e-4);
        if (c.s == 0.0) {
            int r = 0, g = 0, b = 0;
            fill->getColor().getRGB(r, g, b, CColorFill::FillShade);
            EXPECT_EQ(r, 255);
            EXPECT_EQ(g, 0);
            EXPECT_EQ(b, 0);
        }
    }
}

// The markers where the positions put them, at UI scale 1 and 2 (in pixels: units × scale): the
// field marker's corner 15 units before the point, the strip marker's middle on the hue; drawn
// at scale 1 (the stand-in images have layers for scale 1 only).
TEST_F(ColorPickerTest, MarkerPixelsFollowThePositions)
{
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        CColorPicker* picker = build(scale);
        ASSERT_NE(picker, nullptr);
        // Field (64, 32) units and strip 3/4 down (hue 0.25, yellow).
        ASSERT_EQ(press(picker, (ColorPickerFieldLeft + 64) * scale, (ColorPickerFieldTop + 32) * scale), 0);
        ASSERT_EQ(release(picker), 0);
        ASSERT_EQ(press(picker, (ColorPickerStripLeft + 2) * scale, (ColorPickerFieldTop + 192) * scale), 0);
        ASSERT_EQ(release(picker), 0);
        drain(root);
        EXPECT_NEAR(picker->getSaturation(), 0.25, 1e-12);
        EXPECT_NEAR(picker->getBrightness(), 0.875, 1e-12);
        EXPECT_NEAR(colorPickerLeft(gradMarker), (64 - 15) * scale, 1e-4);
        EXPECT_NEAR(colorPickerTop(gradMarker), (32 - 15) * scale, 1e-4);
        EXPECT_NEAR(colorPickerTop(specMarker), -64 * scale, 1e-4);
        if (scale != 1.0) {
            root->release();
            continue;
        }

        int frame = 1000;
        for (CPicture* marker : {gradMarker, specMarker}) {
            // The expected box in window pixels: the field marker's corner 15 units before the
            // point, the strip marker's band 2 units either side of the hue's row.
            const bool field = marker == gradMarker;
            const int x = int(std::lround((field ? ColorPickerFieldLeft + 64 - 15 : ColorPickerStripLeft) * scale));
            const int y = int(std::lround((field ? ColorPickerFieldTop + 32 - 15 : ColorPickerFieldTop + 192 - 2) * scale));
            const int w = int((field ? 30 : 32) * scale), h = int((field ? 30 : 4) * scale);
            const int column = x / CSector::SectorSize, row = y / CSector::SectorSize;
            auto drawn = makeSector(column, row);
            ASSERT_TRUE(marker->getIsPrepareDraw(++frame));
            marker->drawAll(*drawn);
            writeSnapshot("ColorPicker", std::string(field ? "field" : "strip") + " x" + std::to_string(int(scale)),
                          drawn->getDrawingRaster());
            auto expected = makeSector(column, row);
            paint(expected->getDrawingRaster(), x - column * CSector::SectorSize, y - row * CSector::SectorSize, w, h,
                  ColorPickerMarkerGrey);
            EXPECT_TRUE(samePixels(drawn->getDrawingRaster(), expected->getDrawingRaster()));
        }
        root->release();
    }
}

// Without its fill or read-out the picker still builds and takes input: the steps that need the
// missing part are skipped (logged) and the rest works.
TEST_F(ColorPickerTest, MissingPartsSkipTheirSteps)
{
    testsupport::LogCapture log;
    CColorPicker* picker = build(1.0, "fill readout");
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(press(picker, ColorPickerStripLeft + 5, ColorPickerFieldTop + 128), 0);
    ASSERT_EQ(release(picker), 0);
    EXPECT_NEAR(picker->getHueColor().G, 1.0, 1e-9);
    ASSERT_EQ(press(picker, ColorPickerFieldLeft + 128, ColorPickerFieldTop + 64), 0);
    ASSERT_EQ(release(picker), 0);
    EXPECT_NEAR(picker->getSaturation(), 0.5, 1e-12);
    ASSERT_EQ(tick(), 0);
    EXPECT_EQ(picker->updateGradSpecFromReadout(), 0);
    EXPECT_EQ(picker->onColorReadOutChanged(), 0);
    EXPECT_EQ(picker->importValuesFromSelectedColor(), 0);
    EXPECT_EQ(picker->getEditedColor(), nullptr);
    bool reported = false;
    for (const std::string& line : log.lines)
        reported = reported || line.find("readout") != std::string::npos;
    EXPECT_TRUE(reported) << ::testing::PrintToString(log.lines);
}

} // namespace
} // namespace lumo::viewtest
