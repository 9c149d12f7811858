// The contrast between writing and its ground as the palette's ramps draw them: white on black and
// anything faded out at the two ends of the measure, the grounds laid over the base, and which
// themes fall below the minimum (the writing faded, blacked out or in a colour near its ground's)
// and which stay above it (the product's grey, darker all over, panels left out); the shades a
// ground is drawn with, a ground shaded across the writing, writing drawn faded, and the pairs as
// a palette names them.
#include "ThemeReadability.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using themereadability::CColorValues;
using themereadability::contrastRatio;
using themereadability::CPairDrawing;
using themereadability::MinContrastRatio;
using themereadability::parsePair;

TEST(ThemeReadability, TheEndsOfTheMeasure)
{
    // Full white (its full shade is its tone) on full black: the relative luminances 1 and 0.
    EXPECT_DOUBLE_EQ(contrastRatio({0, 0.5, 1, 0xFFFFFF}, {0, 0.5, 1, 0x000000}, nullptr), 21.0);
    // Writing of no opacity is its ground.
    EXPECT_DOUBLE_EQ(contrastRatio({0, 0.5, 0, 0xFFFFFF}, {0, 0.5, 1, 0x454545}, nullptr), 1.0);
    // A ground of no opacity over a base of none is the window's black: white on it as on black.
    const CColorValues none{0, 0.5, 0, 0x454545};
    EXPECT_DOUBLE_EQ(contrastRatio({0, 0.5, 1, 0xFFFFFF}, none, &none), 21.0);
    // A ground of no opacity is its base.
    const CColorValues text{0, 0.5, 1, 0xE6E6E6}, panel{0, 0.5, 1, 0x454545};
    EXPECT_DOUBLE_EQ(contrastRatio(text, {0, 0.5, 0, 0xFFFFFF}, &panel), contrastRatio(text, panel, nullptr));
}

TEST(ThemeReadability, WhatFallsBelowTheMinimum)
{
    const CColorValues text{0, 0.5, 1, 0xE6E6E6}, panel{0, 0.5, 1, 0x454545}, button{0, 0.5, 1, 0x5C5C5C};
    const auto all = [](CColorValues c, double brightness, double opacity) {
        c.brightness = brightness;
        c.opacity = opacity;
        return c;
    };
    const struct {
        const char* name;
        CColorValues writing, ground, base;
        bool onBase;
        bool readable;
    } cases[] = {
        {"the grey scheme", text, panel, panel, true, true},
        {"the grey scheme's button", text, button, panel, false, true},
        {"darker all over", all(text, -40, 1), all(button, -40, 1), all(panel, -40, 1), false, true},
        {"panels left out", text, all(panel, 0, 0), panel, true, true},
        {"faded all over", all(text, 0, 0), all(button, 0, 0), all(panel, 0, 0), false, false},
        {"writing nearly faded", all(text, 0, 0.1), panel, panel, true, false},
        {"blacked out", all(text, -100, 1), all(button, -100, 1), all(panel, -100, 1), false, false},
        {"writing in the ground's colour", {0, 0.5, 1, 0x5C5C5C}, button, panel, false, false},
        {"white writing on white", {0, 0.5, 1, 0xFFFFFF}, {0, 1.0, 1, 0xFFFFFF}, panel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double ratio = contrastRatio(c.writing, c.ground, c.onBase ? nullptr : &c.base);
        EXPECT_EQ(ratio >= MinContrastRatio, c.readable) << ratio;
    }
}

TEST(ThemeReadability, TheShadesAGroundIsDrawnWith)
{
    const CColorValues light{0, 0.5, 1, 0xE6E6E6}, dark{0, 0.5, 1, 0x191919}, panel{0, 0.5, 1, 0xBABABA};
    // A light panel's darker shades (a pop-up's 90) darken under dark writing; a fill at the full
    // shade is the tone itself.
    const double face = contrastRatio(dark, panel, nullptr);
    const double popup = contrastRatio(dark, panel, nullptr, {90, 90, 1.0});
    EXPECT_LT(popup, face);
    EXPECT_LT(popup, MinContrastRatio);
    EXPECT_GE(face, MinContrastRatio);
    EXPECT_DOUBLE_EQ(contrastRatio(light, panel, nullptr, {255, 255, 1.0}),
                     contrastRatio(light, {0, 1.0, 1, 0xBABABA}, nullptr));
    // Shaded from 90 to 170, the least of the two ends, whichever order names them.
    EXPECT_DOUBLE_EQ(contrastRatio(dark, panel, nullptr, {90, 170, 1.0}), popup);
    EXPECT_DOUBLE_EQ(contrastRatio(dark, panel, nullptr, {170, 90, 1.0}), popup);
    // Writing whose luminance the shading passes through is the ground's somewhere: 1.
    const CColorValues grey{0, 0.5, 1, 0x606060};
    EXPECT_GT(contrastRatio(grey, panel, nullptr, {40, 40, 1.0}), 1.0);
    EXPECT_GT(contrastRatio(grey, panel, nullptr, {255, 255, 1.0}), 1.0);
    EXPECT_EQ(contrastRatio(grey, panel, nullptr, {40, 255, 1.0}), 1.0);
    // Writing drawn at a third of its opacity (a faded row) stands out less; at none, not at all.
    const CColorValues grey45{0, 0.5, 1, 0x454545};
    const double faded = contrastRatio(light, grey45, nullptr, {170, 170, 0.33});
    EXPECT_GT(faded, 1.0);
    EXPECT_LT(faded, contrastRatio(light, grey45, nullptr));
    EXPECT_EQ(contrastRatio(light, grey45, nullptr, {170, 170, 0.0}), 1.0);
}

TEST(ThemeReadability, PairsAsAPaletteNamesThem)
{
    const struct {
        const char* text;
        bool parsed;
        const char* writing;
        const char* ground;
        CPairDrawing drawing;
    } cases[] = {
        {"Text:Panel", true, "Text", "Panel", {170, 170, 1.0}},
        {"Text:Selection@255", true, "Text", "Selection", {255, 255, 1.0}},
        {"Text*0.33:Panel@90-170", true, "Text", "Panel", {90, 170, 0.33}},
        {"Selection:Panel@0", true, "Selection", "Panel", {0, 0, 1.0}},
        {"Text", false, "", "", {}},
        {":Panel", false, "", "", {}},
        {"Text:", false, "", "", {}},
        {"Text:Panel@", false, "", "", {}},
        {"Text:Panel@256", false, "", "", {}},
        {"Text:Panel@-1", false, "", "", {}},
        {"Text:Panel@90-", false, "", "", {}},
        {"Text:Panel@9x", false, "", "", {}},
        {"Text*:Panel", false, "", "", {}},
        {"Text*1.5:Panel", false, "", "", {}},
        {"Text*nan:Panel", false, "", "", {}},
        {"Text@255:Panel", false, "", "", {}},
        {"Text:Panel*0.5", false, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CString writing, ground;
        CPairDrawing drawing;
        ASSERT_EQ(parsePair(CString(c.text), writing, ground, drawing), c.parsed);
        if (!c.parsed)
            continue;
        EXPECT_EQ(writing, CString(c.writing));
        EXPECT_EQ(ground, CString(c.ground));
        EXPECT_EQ(drawing.groundFrom, c.drawing.groundFrom);
        EXPECT_EQ(drawing.groundTo, c.drawing.groundTo);
        EXPECT_EQ(drawing.writingOpacity, c.drawing.writingOpacity);
    }
    // A list over several lines of a description.
    CStructArray<CString, 32> pairs;
    themereadability::splitPairs(CString("Text:Panel\n        Text:Selection@255\r\n\tText*0.33:Panel@90-170 "), pairs);
    ASSERT_EQ(pairs.getCount(), 3);
    EXPECT_EQ(pairs[1], CString("Text:Selection@255"));
    EXPECT_EQ(pairs[2], CString("Text*0.33:Panel@90-170"));
}

} // namespace
} // namespace lumo
