// Whole numbers read from text: what reads, and that everything else leaves the value untouched.
#include "WholeNumberText.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

struct WholeNumberTextCase {
    const char* text;
    bool reads;
    // Compared only when reads is true; the 0 in the refused rows is a filler.
    int value;
};

TEST(WholeNumberText, ReadsOnlyPlainDecimalIntegers)
{
    // The limit is on digits, not on the value: 1000000000 would fit a 32-bit int and is still
    // refused.
    const WholeNumberTextCase cases[] = {
        {"0", true, 0},
        {"3", true, 3},
        {"-1", true, -1},
        {"007", true, 7},
        {"999999999", true, 999999999},
        {"-999999999", true, -999999999},
        {"1000000000", false, 0}, // ten digits could overflow
        {"", false, 0},
        {"-", false, 0},
        {"+3", false, 0},
        {" 3", false, 0},
        {"3 ", false, 0},
        {"3x", false, 0},
        {"x", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"1e3", false, 0},
    };
    for (const WholeNumberTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // No row holds 12345, so a refused text that wrote anything, even 0, would show.
        int value = 12345;
        EXPECT_EQ(parseWholeNumber(CString(c.text), value), c.reads);
        EXPECT_EQ(value, c.reads ? c.value : 12345);
    }
}

TEST(WholeNumberText, ACharacterOutsideASCIIIsNoDigit)
{
    int value = 12345;
    EXPECT_FALSE(parseWholeNumber(CString("1\xC3\xA9"), value));
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the 1
    // would join \xA9.
    EXPECT_FALSE(parseWholeNumber(CString("\xC3\xA9" "1"), value));
    EXPECT_EQ(value, 12345);
}

} // namespace
} // namespace lumo
