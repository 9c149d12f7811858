// The contrast between writing and its ground as the palette's ramps draw them: white on black and
// anything faded out at the two ends of the measure, the grounds laid over the base, and which
// themes fall below the minimum (the writing faded, blacked out or in a colour near its ground's)
// and which stay above it (the product's grey, darker all over, panels left out).
#include "ThemeReadability.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using themereadability::CColorValues;
using themereadability::contrastRatio;
using themereadability::MinContrastRatio;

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

} // namespace
} // namespace lumo
