// The frame band: "#RRGGBB" read as a hexadecimal number (six digits at most, white when it is
// none), turned into the colorized band colour over the theme's modifier at the frame's opacity
// and drawn as the frame's fill and pieces; a colour name drops it again.
#include "CFrameBand.h"
#include "ViewImageSupport.h"

#include <algorithm>
#include <cmath>
#include <tuple>

LUMO_SOURCE_FILE("Tests/UI/Controls/TestFrameBand")

namespace lumo::viewtest {
namespace {

TEST(FrameBandColor, HashValuesAreReadAsSixHexDigitsAtMost)
{
    const struct {
        const char* value;
        int r, g, b;
    } cases[] = {
        {"#ff8000", 255, 128, 0}, {"#FF8000", 255, 128, 0}, {"#12345678", 0x12, 0x34, 0x56},
        {"#abc", 0x00, 0x0a, 0xbc}, {"#", 255, 255, 255},     {"#zz", 255, 255, 255},
        {"#-12345", 255, 255, 255}, {"#12 456", 255, 255, 255}, {"#000000", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CColor::CColorRGB rgb = CFrameBand::parseBandColor(CString(c.value));
        EXPECT_EQ(rgb.R, c.r / 255.0);
        EXPECT_EQ(rgb.G, c.g / 255.0);
        EXPECT_EQ(rgb.B, c.b / 255.0);
    }
}

// A modifier with a hue of its own, so that the band's hue shows in the ramp.
Bytes frameBandPalette()
{
    gfxtest::Writer w;
    w.i32(1).i32(4);
    for (const auto& [name, grey] : std::vector<std::pair<std::string, unsigned char>>{{"Default", 9}, {"Panel", 10}, {"Edge", 20}})
        w.str(name).f64(1.0).raw(Bytes(CColor::TableBytes, grey));
    Bytes table;
    for (unsigned char channel : {40, 80, 160})
        table.insert(table.end(), CColor::ShadeCount, channel);
    w.str("CSPointMod").f64(0.6).raw(table);
    w.i32(0);
    return w.bytes;
}

class FrameBand : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        registerCreator(CFrameBand::Tag, &CFrameBand::create, &CView::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        CImageSet set;
        for (int i = 0; i < 9; ++i)
            addLayer(*set.createImage(i), 0, 4, 4);
        graphics->addImageSet("frame", set);
        graphics->addPalette("bands", frameBandPalette());
        root = makeRoot("root", 256, 256, {{"palette", "bands"}});
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override
    {
        ViewTest::TearDown();
        graphics.reset();
    }

    CFrameBand* band(Attrs more)
    {
        Attrs attrs = {{"placement", "overlay"}, {"width", "60"}, {"height", "28"}, {"outer-border", "L8 T8"},
                       {"has-borders", "true"}, {"inner-border", "4"}, {"image-set", "shared::is.frame"},
                       {"color", "Panel"}, {"color-opacity", "1"}, {"colorized-bands-color-modifier", "CSPointMod"}};
        for (const auto& a : more) {
            auto it = std::find_if(attrs.begin(), attrs.end(), [&](const auto& b) { return std::string(b.first) == a.first; });
            if (it != attrs.end())
                it->second = a.second;
            else
                attrs.push_back(a);
        }
        auto* view = dynamic_cast<CFrameBand*>(makeObject(root, CFrameBand::Tag, "band", attrs));
        EXPECT_NE(view, nullptr) << ::testing::PrintToString(lastError);
        drain(root);
        return view;
    }

    const CColor* named(const char* name) { return root->getViewColors()->findColor(CString(name)); }

    // The ramp the band colour must have: the same assignment made independently.
    static CColor expectedRamp(const char* value, const CColor* modifier, double opacity)
    {
        CColorizedBandColor reference;
        reference.assign(CFrameBand::parseBandColor(CString(value)), modifier, true);
        CColor out = reference.getColor();
        out.setOpacity(opacity);
        return out;
    }

    static void expectSameRamp(const CColor& actual, const CColor& expected)
    {
        EXPECT_EQ(actual.getOpacity(), expected.getOpacity());
        for (int shade : {0, 100, 200, 254, 255}) {
            int r = 0, g = 0, b = 0, er = 0, eg = 0, eb = 0;
            actual.getRGB(r, g, b, shade);
            expected.getRGB(er, eg, eb, shade);
            EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(er, eg, eb)) << "shade " << shade;
        }
    }

    std::unique_ptr<SharedGraphics> graphics;
    CView* root = nullptr;
    int frameNumber = 0;
};

// "#ff8000" over the modifier gives the modifier's saturation and brightness turned by the
// orange's hue, at "color-opacity"; the frame's fill and pieces are drawn with it.
TEST_F(FrameBand, AHashColourBecomesTheBandRampOverTheModifier)
{
    CFrameBand* view = band({});
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getModifier(), nullptr);
    EXPECT_EQ(view->getModifier(), named("CSPointMod"));
    EXPECT_EQ(view->getColorOpacity(), 1.0);
    EXPECT_EQ(view->getBandColor(), nullptr);

    ASSERT_EQ(view->setAttribute(CString("color"), CString("#ff8000"), true), 0);
    ASSERT_NE(view->getBandColor(), nullptr);
    const CColor& ramp = view->getBandColor()->getColor();
    expectSameRamp(ramp, expectedRamp("#ff8000", named("CSPointMod"), 1.0));
    // Not the plain orange, nor the modifier: the hue moved, the modifier's brightness stayed.
    CColor::CColorRGB top;
    ramp.getRGB(top, 255);
    CColor::CColorHSV hsv, modifierHsv;
    top.convertToHSV(hsv);
    CColor::CColorRGB modifierTop;
    named("CSPointMod")->getRGB(modifierTop, 255);
    modifierTop.convertToHSV(modifierHsv);
    EXPECT_NEAR(hsv.V, modifierHsv.V, 1.0 / 255.0);
    EXPECT_GT(std::abs(hsv.H - modifierHsv.H), 0.02);

    ASSERT_TRUE(view->getIsPrepareDraw(++frameNumber));
    EXPECT_EQ(view->getFillColor(), &ramp);
    auto sector = makeSector(0, 0);
    view->drawAll(*sector);
    const CLinearBitmap& raster = sector->getDrawingRaster();
    // The middle of the frame: the fill at the bottom-right corner's mean shade.
    const unsigned char* p = raster.getPixels() + (8 + 14) * raster.getWidth() * 4 + (8 + 30) * 4;
    int r = 0, g = 0, b = 0;
    ramp.getRGB(r, g, b, view->getFillShade());
    EXPECT_EQ(std::make_tuple(int(p[0]), int(p[1]), int(p[2])), std::make_tuple(r, g, b));

    // A name drops the band colour: the frame draws with the palette colour again.
    ASSERT_EQ(view->setAttribute(CString("color"), CString("Panel"), true), 0);
    EXPECT_EQ(view->getBandColor(), nullptr);
    ASSERT_TRUE(view->getIsPrepareDraw(++frameNumber));
    EXPECT_EQ(view->getFillColor(), named("Panel"));
}

// Malformed values are white through the same path; the same value twice leaves the ramp alone
// and sets the opacity again.
TEST_F(FrameBand, MalformedValuesAreWhiteAndRepeatsKeepTheRamp)
{
    CFrameBand* view = band({{"color-opacity", "0.5"}});
    ASSERT_NE(view, nullptr);
    for (const char* value : {"#zz", "#"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(view->setAttribute(CString("color"), CString(value), true), 0);
        ASSERT_NE(view->getBandColor(), nullptr);
        expectSameRamp(view->getBandColor()->getColor(), expectedRamp("#ffffff", named("CSPointMod"), 0.5));
    }
    ASSERT_EQ(view->setAttribute(CString("color"), CString("#12345678"), true), 0);
    expectSameRamp(view->getBandColor()->getColor(), expectedRamp("#123456", named("CSPointMod"), 0.5));
    const unsigned serial = view->getBandColor()->getColor().getChangeSerial();
    ASSERT_EQ(view->setAttribute(CString("color"), CString("#123456"), true), 0);
    EXPECT_EQ(view->getBandColor()->getColor().getChangeSerial(), serial) << "the same colour is cached";
    EXPECT_EQ(view->getBandColor()->getColor().getOpacity(), 0.5);
}

// A '#' colour given at creation is assigned before the modifier and opacity are read: opacity 0
// and no modifier until it is set again. An unknown modifier name is none.
TEST_F(FrameBand, AColourBeforeTheChildrenHasNoModifierYet)
{
    CFrameBand* early = band({{"color", "#ff8000"}});
    ASSERT_NE(early, nullptr);
    ASSERT_NE(early->getBandColor(), nullptr);
    expectSameRamp(early->getBandColor()->getColor(), expectedRamp("#ff8000", nullptr, 0.0));
    ASSERT_EQ(early->setAttribute(CString("color"), CString("#ff8000"), true), 0);
    expectSameRamp(early->getBandColor()->getColor(), expectedRamp("#ff8000", named("CSPointMod"), 1.0));
    early->release();

    CFrameBand* unknown = band({{"colorized-bands-color-modifier", "NoSuchColour"}});
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->getModifier(), nullptr);
    ASSERT_EQ(unknown->setAttribute(CString("color"), CString("#ff8000"), true), 0);
    expectSameRamp(unknown->getBandColor()->getColor(), expectedRamp("#ff8000", nullptr, 1.0));
    console.take();
}

} // namespace
} // namespace lumo::viewtest
