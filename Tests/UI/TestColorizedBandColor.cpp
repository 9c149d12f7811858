// The colorized band colour: brightness optimisation by its formula (black left alone), the hue
// rotation of a modifier that keeps its saturation, brightness and opacity, a hue sum of exactly
// 1, and the cache on the inputs and the modifier's change serial.
#include "CColorizedBandColor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumo {
namespace {

using RGB = CColor::CColorRGB;

// Reads the top of the band's ramp. On these linear ramps shade 255 is the full colour and shade 0
// is black, so this gives the assigned colour as 0 to 255 integers.
CColor::CColorRGBInt shade255(const CColorizedBandColor& band)
{
    CColor::CColorRGBInt out;
    band.getColor().getRGB(out, 255);
    return out;
}

void expectRGB(const CColor::CColorRGBInt& c, int r, int g, int b)
{
    EXPECT_EQ(c.R, r);
    EXPECT_EQ(c.G, g);
    EXPECT_EQ(c.B, b);
}

TEST(ColorizedBandColorTest, OptimisationBringsUnitPerceivedBrightness)
{
    struct Case {
        const char* name;
        RGB in;
    };
    const Case cases[] = {
        {"red", {1, 0, 0}}, {"mid grey", {0.5, 0.5, 0.5}}, {"dark green-blue", {0.1, 0.3, 0.2}}, {"mixed", {0.2, 0.4, 0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Perceived brightness: each channel is raised to 2.2, weighted, summed, and the sum taken
        // back by 1/2.2. The weights add up to 1, so a grey of 0.5 has brightness 0.5 and is
        // scaled to 1.0.
        const double l = std::pow(0.299 * std::pow(c.in.R, 2.2) + 0.587 * std::pow(c.in.G, 2.2) +
                                      0.114 * std::pow(c.in.B, 2.2),
                                  0.45454545454545453);
        RGB out = c.in;
        CColorizedBandColor::optimizeColor(out);
        // Dividing by the brightness can push a strong channel past 1, hence the cap. Pure red has
        // a brightness of about 0.578, so its red would become about 1.73 and is held at 1.
        EXPECT_DOUBLE_EQ(out.R, std::fmin(c.in.R / l, 1.0));
        EXPECT_DOUBLE_EQ(out.G, std::fmin(c.in.G / l, 1.0));
        EXPECT_DOUBLE_EQ(out.B, std::fmin(c.in.B / l, 1.0));
    }
    RGB grey{0.5, 0.5, 0.5};
    CColorizedBandColor::optimizeColor(grey);
    EXPECT_DOUBLE_EQ(grey.R, 1.0);
}

TEST(ColorizedBandColorTest, BlackIsLeftAloneInsteadOfTurningNaN)
{
    // Zero would divide 0 by 0. 1e-300 underflows to zero when raised to 2.2, while 1e-20 still
    // gives a non-zero brightness and would be scaled up to about white. A test for exactly zero
    // brightness would therefore not be enough to pass the last case.
    for (double v : {0.0, 1e-300, 1e-20}) {
        SCOPED_TRACE(v);
        RGB c{v, v, v};
        CColorizedBandColor::optimizeColor(c);
        EXPECT_EQ(c.R, v);
        EXPECT_EQ(c.G, v);
        EXPECT_EQ(c.B, v);
        CColorizedBandColor band;
        band.assign(c, nullptr, true);
        expectRGB(shade255(band), 0, 0, 0);
        EXPECT_EQ(band.getColor().getOpacity(), 1.0);
    }
}

TEST(ColorizedBandColorTest, WithoutModifierTheOptimisedBandColourIsUsed)
{
    CColorizedBandColor band;
    // A leftover opacity, set so that the check for 1.0 below proves that assign resets it when
    // there is no modifier.
    band.getColor().setOpacity(0.25);
    const RGB in{0.2, 0.4, 0.1};
    band.assign(in, nullptr, true);
    RGB expected = in;
    CColorizedBandColor::optimizeColor(expected);
    CColor::CColorRGBInt ints;
    expected.convertToRGBInt(ints);
    expectRGB(shade255(band), ints.R, ints.G, ints.B);
    EXPECT_EQ(band.getColor().getOpacity(), 1.0);
    // Unoptimised: the band colour as given.
    band.assign(in, nullptr, false);
    // 0.2, 0.4 and 0.1 times 255 are 51, 102 and 25.5, the last rounding up to 26.
    expectRGB(shade255(band), 51, 102, 26);
    // A linear ramp: shade 0 is black.
    CColor::CColorRGBInt dark;
    band.getColor().getRGB(dark, 0);
    expectRGB(dark, 0, 0, 0);
}

TEST(ColorizedBandColorTest, ModifierKeepsItsSaturationBrightnessAndOpacity)
{
    CColor modifier;
    modifier.assignLinear(200, 100, 100); // hue 0, saturation 0.5
    modifier.setOpacity(0.7);
    struct Case {
        const char* name;
        RGB band;
        int r, g, b;
    };
    // The modifier's hue is 0, so the summed hue is the band's own. Brightness 200 and saturation
    // 0.5 fix the largest channel at 200 and the smallest at 100; the hue only decides which
    // channels get them.
    const Case cases[] = {
        {"green band: hue 1/3", {0, 1, 0}, 100, 200, 100},
        {"blue band: hue 2/3", {0, 0, 1}, 100, 100, 200},
        {"red band: hue 0", {1, 0, 0}, 200, 100, 100},
        {"yellow band: hue 1/6", {1, 1, 0}, 200, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CColorizedBandColor band;
        band.assign(c.band, &modifier, true);
        expectRGB(shade255(band), c.r, c.g, c.b);
        EXPECT_EQ(band.getColor().getOpacity(), 0.7);
    }
}

TEST(ColorizedBandColorTest, HueSumOfExactlyOneIsTheColourOfHueZero)
{
    CColor modifier;
    modifier.assignLinear(0, 255, 255);
    const RGB cyan{0, 1, 1};
    CColor::CColorHSV a, b;
    RGB m;
    modifier.getRGB(m, 255);
    m.convertToHSV(a);
    cyan.convertToHSV(b);
    // Guards the premise: both hues must be 0.5 and add up to exactly 1.0, or the test would pass
    // without reaching the wrap-around case.
    ASSERT_EQ(a.H + b.H, 1.0);
    CColorizedBandColor band;
    band.assign(cyan, &modifier, false);
    // Sector 6 taken as sector 0: full red at the modifier's saturation and brightness.
    expectRGB(shade255(band), 255, 0, 0);
}

TEST(ColorizedBandColorTest, SameInputsLeaveTheRampAlone)
{
    CColor modifier;
    modifier.assignLinear(200, 100, 100);
    CColorizedBandColor band;
    const RGB in{0, 1, 0};
    band.assign(in, &modifier, true);
    const uint32_t first = band.getColor().getChangeSerial();
    struct Step {
        const char* name;
        RGB in;
        bool optimise;
        bool reassignModifier;
        bool rebuilt;
    };
    // The rows run in order on one band, each judged against the state the previous row left. From
    // the third row on the colour stays the same, so each later rebuild has a single cause.
    const Step steps[] = {
        {"same inputs", in, true, false, false},
        {"within 2^-52", {0x1p-53, 1, 0x1p-52}, true, false, false},
        {"a channel moved", {1e-9, 1, 0}, true, false, true},
        {"optimise flag changed", {1e-9, 1, 0}, false, false, true},
        {"modifier rebuilt, same pointer", {1e-9, 1, 0}, false, true, true},
        {"then again the same", {1e-9, 1, 0}, false, false, false},
    };
    uint32_t serial = first;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Changes the modifier in place. The pointer stays equal, so only its change serial can
        // tell the band that its ramp is stale.
        if (s.reassignModifier)
            modifier.assignLinear(100, 100, 200);
        band.assign(s.in, &modifier, s.optimise);
        const uint32_t now = band.getColor().getChangeSerial();
        EXPECT_EQ(now != serial, s.rebuilt);
        serial = now;
    }
    // The rebuilt modifier (hue 2/3) turned the green band's hue to 0: red at its saturation.
    expectRGB(shade255(band), 200, 100, 100);
    // Dropping the modifier is a change too.
    band.assign({1e-9, 1, 0}, nullptr, false);
    // Colour and flag match the last step, so the missing modifier alone must cause this rebuild.
    EXPECT_NE(band.getColor().getChangeSerial(), serial);
    EXPECT_EQ(band.getColor().getOpacity(), 1.0);
}

} // namespace
} // namespace lumo
