// Number parsing and formatting of CString.
#include "CString.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace lumo {
namespace {

using testsupport::widened;

// ---- Integers ----

struct IntCase {
    // The text to parse, given as bytes; the test also builds a wide copy of it.
    const char* text;
    bool ok;
    // Expected result when ok is true. For a refused text the test expects 0 whatever stands here.
    int value;
};

class NumberParseInt : public testing::TestWithParam<IntCase> {};

// Runs each text through the byte string and the widened string, which must give the same value
// and the same flag.
TEST_P(NumberParseInt, BothWidthsAgree)
{
    const IntCase& c = GetParam();
    for (const CString& s : {CString(c.text), widened(c.text)}) {
        // The flag starts as the opposite of what is expected, so a stoi that forgot to write it
        // would fail the test.
        bool ok = !c.ok;
        EXPECT_EQ(s.stoi(&ok), c.ok ? c.value : 0) << c.text << (s.isWideChar() ? " (32-bit)" : "");
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(s.stoi(nullptr), c.ok ? c.value : 0); // the flag may be null
    }
}

// An optional minus comes first, then an optional hex prefix: 0x, 0X, # or $. A leading zero does
// not mean octal, so "012" is 12. Overflow is not an error: the value is kept modulo 2 to the 32nd
// and the flag stays true. So 4294967295 becomes -1, 0x100000001 becomes 1, and -4294967295
// becomes 1, the negation of -1.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberParseInt,
    testing::Values(IntCase{"123", true, 123}, IntCase{"-123", true, -123}, IntCase{"0", true, 0},
                    IntCase{"-0", true, 0}, IntCase{"012", true, 12}, IntCase{"00", true, 0},
                    IntCase{"0x1F", true, 31}, IntCase{"0X1f", true, 31}, IntCase{"#1f", true, 31},
                    IntCase{"$1F", true, 31}, IntCase{"-0x10", true, -16}, IntCase{"-#10", true, -16},
                    IntCase{"-$ff", true, -255}, IntCase{"0x0", true, 0}, IntCase{"0xabcdef", true, 0xABCDEF},
                    // not numbers
                    IntCase{"12a", false, 0}, IntCase{"1 ", false, 0}, IntCase{" 1", false, 0},
                    IntCase{"+1", false, 0}, IntCase{"", false, 0}, IntCase{"-", false, 0}, IntCase{"0x", false, 0},
                    IntCase{"#", false, 0}, IntCase{"$", false, 0}, IntCase{"-0x", false, 0},
                    IntCase{"09a", false, 0}, IntCase{"0xG", false, 0}, IntCase{"1.5", false, 0},
                    IntCase{"--1", false, 0}, IntCase{"0#1", false, 0}, IntCase{"00x1", false, 0},
                    // 32-bit wrap on overflow
                    IntCase{"2147483647", true, INT_MAX}, IntCase{"2147483648", true, INT_MIN},
                    IntCase{"-2147483648", true, INT_MIN}, IntCase{"4294967295", true, -1},
                    IntCase{"4294967296", true, 0}, IntCase{"0xFFFFFFFF", true, -1},
                    IntCase{"0x100000001", true, 1}, IntCase{"-4294967295", true, 1}));

TEST(NumberParseIntWide, CodesAboveTheByteRangeAreNotDigits)
{
    // "12" alone would parse, so the failure below comes from the appended code alone.
    CString s("12");
    s += 0x661; // an Arabic-Indic digit one
    bool ok = true;
    EXPECT_EQ(s.stoi(&ok), 0);
    EXPECT_FALSE(ok);

    // A code whose low byte is a digit must not pass for one.
    CString t("1");
    // 0x131 cut to its low byte is 0x31, the digit '1'. A parser that narrowed the code before
    // testing it would read "11" and report success.
    t += 0x131;
    EXPECT_EQ(t.stoi(&ok), 0);
    EXPECT_FALSE(ok);
}

// ---- Decimals ----

struct DoubleCase {
    // The text to parse, also tried as a wide copy.
    const char* text;
    bool ok;
    double value; // also the value of the part read when not a number
};

class NumberParseDouble : public testing::TestWithParam<DoubleCase> {};

// Unlike stoi, stof returns what it has read before the text went wrong, so the value is compared
// for refused texts too.
TEST_P(NumberParseDouble, BothWidthsAgree)
{
    const DoubleCase& c = GetParam();
    for (const CString& s : {CString(c.text), widened(c.text)}) {
        // Starts as the wrong answer, so that stof has to write the flag in both directions.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(s.stof(&ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

// Point and comma are both decimal marks, so "1,000" is 1.0 and not a thousand. A leading plus is
// accepted here, though stoi refuses it. A mark needs a digit after it: "5." fails with 5.0, and
// "1.e2" stops at the point with 1.0. An exponent without digits leaves the value as it was, so
// "1e-" gives 1.0, while "1e2.5" applies the exponent 2 and then stops, giving 100.0.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberParseDouble,
    testing::Values(DoubleCase{"1.5", true, 1.5}, DoubleCase{"1,5", true, 1.5}, DoubleCase{"-.5", true, -0.5},
                    DoubleCase{".5", true, 0.5}, DoubleCase{"+2", true, 2.0}, DoubleCase{"1e3", true, 1000.0},
                    DoubleCase{"2.5E-1", true, 0.25}, DoubleCase{"1E+2", true, 100.0}, DoubleCase{"-1.25e1", true, -12.5},
                    DoubleCase{"007", true, 7.0}, DoubleCase{"0", true, 0.0}, DoubleCase{"1,000", true, 1.0},
                    DoubleCase{"123456789012", true, 123456789012.0},
                    // not numbers, with the value read so far
                    DoubleCase{"5.", false, 5.0}, DoubleCase{"1e", false, 1.0}, DoubleCase{"1e-", false, 1.0},
                    DoubleCase{"e5", false, 0.0}, DoubleCase{"1.2.3", false, 1.2}, DoubleCase{"", false, 0.0},
                    DoubleCase{"-", false, 0.0}, DoubleCase{".", false, 0.0}, DoubleCase{"1 ", false, 1.0},
                    DoubleCase{" 1", false, 0.0}, DoubleCase{"1-", false, 1.0}, DoubleCase{"1e5e", false, 1e5},
                    DoubleCase{"1e+-2", false, 1.0}, DoubleCase{"1.e2", false, 1.0}, DoubleCase{"0x10", false, 0.0},
                    DoubleCase{"1e2.5", false, 100.0}, DoubleCase{"--1", false, 0.0}));

TEST(NumberParseDoubleLimits, HugeTextsStayFiniteWhereTheValueIs)
{
    // Thousands of fraction digits would overflow the digit integer to infinity and the
    // value to NaN; the digits past the precision of a double are dropped instead.
    std::string text = "0.";
    // Appends the digits 1 to 9 and then 0, over and over: i = 0 gives '1', i = 8 gives '9', and i
    // = 9 gives (9 + 1) % 10 = 0.
    for (int i = 0; i < 2000; ++i)
        text += static_cast<char>('0' + (i % 10 + 1) % 10);
    bool ok = false;
    const double v = CString(text.c_str()).stof(&ok);
    EXPECT_TRUE(ok);
    // The expected value is cut after 13 digits, which leaves it about 5e-14 too small, well
    // inside the tolerance of 1e-12.
    EXPECT_NEAR(v, 0.1234567890123, 1e-12);

    // An exponent too large for an int saturates instead of overflowing.
    EXPECT_EQ(CString("1e99999999999999").stof(&ok), std::numeric_limits<double>::infinity());
    // An infinite result still counts as a number that was read; only the form of the text decides
    // the flag.
    EXPECT_TRUE(ok);
    // In the other direction the value runs down to zero, again without an error.
    EXPECT_EQ(CString("1e-99999999999999").stof(&ok), 0.0);
    EXPECT_TRUE(ok);
}

TEST(NumberGetWithDefault, ReturnsTheDefaultWhenNotANumber)
{
    // Starts true, so the first call has to clear it itself.
    bool ok = true;
    // Plain stoi would give 0 here; getInt replaces that with the caller's default, which lets a
    // caller tell a missing number from a real zero.
    EXPECT_EQ(CString("abc").getInt(7, &ok), 7);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CString("-12").getInt(7, &ok), -12);
    EXPECT_TRUE(ok);
    // The flag can be left out when the default alone is enough.
    EXPECT_EQ(CString("12").getInt(7), 12);
    EXPECT_EQ(CString("").getDouble(0.5, &ok), 0.5);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CString("5.").getDouble(0.5, &ok), 0.5); // the value read so far is not used
    EXPECT_FALSE(ok);
    EXPECT_EQ(CString("2,25").getDouble(0.5, &ok), 2.25);
    EXPECT_TRUE(ok);
}

// ---- Formatting ----

struct ItosCase {
    long long value;
    // Least length of the whole text, sign included, filled with zeros after the sign: -5 with
    // width 3 is "-05". A longer number is never cut, so 123 with width 2 stays "123".
    int width;
    // Base of the digits, from 2 to 36; digits above 9 are capital letters, so 35 in base 36 is
    // "Z".
    int radix;
    const char* text;
};

class NumberItos : public testing::TestWithParam<ItosCase> {};

TEST_P(NumberItos, WritesDigitsSignAndPadding)
{
    const ItosCase& c = GetParam();
    const CString s = CString::itos<long long>(c.value, c.width, c.radix);
    EXPECT_EQ(s, c.text);
    // The result is a byte string, not a 32-bit one.
    EXPECT_FALSE(s.isWideChar());
    // The int version is checked only where the value fits, because the cast would turn a larger
    // value into another number.
    if (c.value >= INT_MIN && c.value <= INT_MAX) {
        EXPECT_EQ(CString::itos<int>(static_cast<int>(c.value), c.width, c.radix), c.text);
    }
}

// A negative value is written as a minus and its magnitude in every radix, not as a two's
// complement pattern: INT_MIN in base 16 is "-80000000". LLONG_MIN in base 2 takes a minus and 64
// digits, 65 characters in all, so the limit of 64 tested below applies to padding and not to the
// digits.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberItos,
    testing::Values(ItosCase{255, 0, 16, "FF"}, ItosCase{255, 4, 16, "00FF"}, ItosCase{-5, 3, 10, "-05"},
                    ItosCase{-5, 0, 10, "-5"}, ItosCase{-5, 1, 10, "-5"}, ItosCase{0, 3, 10, "000"},
                    ItosCase{0, 0, 10, "0"}, ItosCase{10, 0, 2, "1010"}, ItosCase{35, 0, 36, "Z"},
                    ItosCase{123, 2, 10, "123"}, ItosCase{-255, 6, 16, "-000FF"},
                    // the most negative values, through their unsigned magnitude
                    ItosCase{INT_MIN, 0, 10, "-2147483648"}, ItosCase{INT_MIN, 0, 16, "-80000000"},
                    ItosCase{LLONG_MIN, 0, 10, "-9223372036854775808"},
                    ItosCase{LLONG_MAX, 0, 10, "9223372036854775807"},
                    ItosCase{LLONG_MIN, 0, 2, "-1000000000000000000000000000000000000000000000000000000000000000"},
                    // a radix outside 2 to 36 writes decimal
                    ItosCase{42, 0, 1, "42"}, ItosCase{42, 0, 37, "42"}));

TEST(NumberItosWidth, PaddingStopsAt64Characters)
{
    // A width of 100 is asked for and 64 characters come back: 63 zeros and the 7.
    EXPECT_EQ(CString::itos<int>(7, 100, 10).getLength(), 64);
    const CString negative = CString::itos<int>(-7, 100, 10);
    EXPECT_EQ(negative.getLength(), 64); // '-' and 63 digits
    EXPECT_EQ(negative[0], '-');
    // The last character is still the digit, so the limit shortens the row of zeros and not the
    // number.
    EXPECT_EQ(negative[63], '7');
}

struct DecCase {
    // The number without its point: the value shown is this divided by 10 to the power of
    // decimals, so 12345 with 2 is "123.45".
    long long value;
    int decimals;
    const char* text;
};

class NumberIntToStringDec : public testing::TestWithParam<DecCase> {};

TEST_P(NumberIntToStringDec, PlacesThePointAndPads)
{
    const DecCase& c = GetParam();
    EXPECT_EQ(CString::convertIntToStringDec(c.value, c.decimals), c.text);
}

// Zeros are added until one digit stands before the point, so 5 with 3 decimals is "0.005".
// LLONG_MAX has 19 digits, so 20 decimals need one zero after the point as well. The magnitude of
// LLONG_MIN does not fit a long long, so the sign cannot be removed by plain negation.
INSTANTIATE_TEST_SUITE_P(Values, NumberIntToStringDec,
                         testing::Values(DecCase{12345, 2, "123.45"}, DecCase{5, 3, "0.005"}, DecCase{-5, 2, "-0.05"},
                                         DecCase{0, 2, "0.00"}, DecCase{100, 2, "1.00"}, DecCase{7, 1, "0.7"},
                                         DecCase{-12345, 4, "-1.2345"},
                                         DecCase{LLONG_MIN, 2, "-92233720368547758.08"},
                                         DecCase{LLONG_MAX, 20, "0.09223372036854775807"},
                                         DecCase{42, 0, "42"})); // no fraction: written as an integer

struct FtosCase {
    double value;
    // Digits after the point; the function holds it between 0 and 20.
    int decimals;
    const char* text;
};

class NumberFtos : public testing::TestWithParam<FtosCase> {};

TEST_P(NumberFtos, RoundsHalvesAwayFromZero)
{
    const FtosCase& c = GetParam();
    EXPECT_EQ(CString::ftos(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// The value is multiplied by 10 to the power of decimals and then rounded to a 64-bit integer.
// 0.125 with 2 decimals is 12.5, rounds to 13 and reads "0.13". A result that rounds to zero loses
// its minus, so -0.004 is "0.00". With 20 decimals the range is soon used up: 0.01 scales to 1e18
// and fits, but 0.1 scales to 1e19 and is held at 9223372036854775807.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberFtos,
    testing::Values(FtosCase{3.14159, 2, "3.14"}, FtosCase{2.5, 0, "3"}, FtosCase{-2.5, 0, "-3"},
                    FtosCase{0.5, 0, "1"}, FtosCase{-0.5, 0, "-1"}, FtosCase{1.5, 0, "2"}, FtosCase{0.125, 2, "0.13"},
                    FtosCase{-0.125, 2, "-0.13"}, FtosCase{0.375, 2, "0.38"}, FtosCase{-0.004, 2, "0.00"},
                    FtosCase{-0.4, 0, "0"}, FtosCase{1.0, 4, "1.0000"}, FtosCase{-1234.5678, 1, "-1234.6"},
                    FtosCase{1e-7, 6, "0.000000"}, FtosCase{0.01, 20, "0.01000000000000000000"},
                    // scaling happens in binary first: 1.005 is just below 1.005
                    FtosCase{1.005, 2, "1.00"},
                    // decimals outside 0 to 20 are held at the nearest end
                    FtosCase{2.5, -3, "3"}, FtosCase{0.01, 25, "0.01000000000000000000"},
                    // values that are not finite have a fixed text
                    FtosCase{std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
                    FtosCase{-std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
                    FtosCase{std::numeric_limits<double>::infinity(), 2, "inf"},
                    FtosCase{-std::numeric_limits<double>::infinity(), 0, "-inf"},
                    // beyond the 64-bit range the scaled value saturates
                    FtosCase{1e300, 2, "92233720368547758.07"}, FtosCase{-1e300, 2, "-92233720368547758.08"},
                    FtosCase{1e19, 0, "9223372036854775807"}, FtosCase{-1e19, 0, "-9223372036854775808"},
                    FtosCase{1e300, 20, "0.09223372036854775807"}, FtosCase{0.1, 20, "0.09223372036854775807"},
                    FtosCase{-9223372036854775808.0, 0, "-9223372036854775808"}));

TEST(NumberRoundTrip, FtosThenStofStaysWithinHalfAUnitOfTheLastDigit)
{
    // A fixed seed, so a failing value comes up again on the next run.
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> values(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        const double v = values(random);
        // Goes through 0 to 6 decimals in turn.
        const int decimals = i % 7;
        bool ok = false;
        const double back = CString::ftos(v, decimals).stof(&ok);
        ASSERT_TRUE(ok);
        // Rounding may move the value by half a unit of the last digit, which is 0.005 for 2
        // decimals. The slightly larger factor and the term that grows with v leave room for
        // binary rounding on the way there and back.
        ASSERT_NEAR(back, v, 0.5000001 * std::pow(10.0, -decimals) + 1e-9 * std::fabs(v)) << v;
    }
}

TEST(NumberRoundTrip, ItosThenStoiIsTheIdentityInEveryRadixPrefix)
{
    std::mt19937 random(99);
    for (int i = 0; i < 2000; ++i) {
        // The generator gives 32 random bits, so about half of the values are negative after the
        // cast.
        const int v = static_cast<int>(random());
        bool ok = false;
        EXPECT_EQ(CString::itos<int>(v, 0, 10).stoi(&ok), v);
        EXPECT_TRUE(ok);
        const unsigned u = static_cast<unsigned>(v);
        // The unsigned value goes in as a long long and is written without a minus: -1 becomes
        // 4294967295, then "0xFFFFFFFF", which stoi wraps back to -1. Passing v itself would write
        // "-1" and miss the wrap.
        EXPECT_EQ(("0x" + CString::itos<long long>(u, 0, 16)).stoi(&ok), v); // wraps back
        EXPECT_TRUE(ok);
    }
}

} // namespace
} // namespace lumo
