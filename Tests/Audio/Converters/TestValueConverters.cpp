// The product's creatable converters: the texts they write in every format, the texts they read
// and their fallbacks, the values read before a range is known, the automation and display
// mappings, what init refuses, and finite results where a log or reciprocal has no value.
#include "ConverterTestSupport.h"
#include "NumericHelpers.h"

#include <cmath>
#include <limits>
#include <string>

namespace lumo {
namespace {

using namespace paramtest;

// NaN and infinity serve only as inputs in the tables below; the expected results stay finite.
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// K turns the natural logarithm of a gain into decibels: a real value of 10 is shown as 20, so K
// is 20 / ln(10), about 8.686, and the way back is exp(dB / K).
constexpr double K = CAudioParamConverterGain::K;

// The equalizer band's filter types, as a definition gives them to its description.
const std::vector<std::pair<const char*, const char*>> FilterTypes = {
    { "Off", "Off" }, { "Peaking", "Peaking" }, { "Lo-shelf", "Lo-shlf" }, { "Hi-shelf", "Hi-shlf" },
    { "Lo-pass 6", "LP6" }, { "Hi-pass 6", "HP6" }, { "Lo-pass 12", "LP12" }, { "Hi-pass 12", "HP12" },
    { "Lo-pass 24", "LP24" }, { "Hi-pass 24", "HP24" }, { "Bandpass", "BPass" },
};

// Says which state names a table row puts into its description, so that a row can hold a short
// constant instead of a list. None leaves the description without names.
enum class States { None, FilterTypes, AB };

class ValueConvertersTest : public ConverterTest {
protected:
    // Finds a converter by its path in the shared tree, which lets the tables refer to converters
    // by plain strings. The name has to be one of those made in SetUp, such as 'gain' or
    // 'enum-enable', because the result is dereferenced.
    const CAudioParamConverter& byName(const char* name) const
    {
        const CAudioParamConverter* found = converter((std::string("shared::audio.paramcvt.") + name).c_str());
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    static void describe(CAudioParamInfo& info, double lo, double hi, States states)
    {
        // The enumerator and the list of names are both called FilterTypes. They do not clash,
        // because the enumerator of an enum class is reachable only through States::.
        if (states == States::FilterTypes)
            range(info, lo, hi, FilterTypes);
        else if (states == States::AB)
            range(info, lo, hi, { { "A", "A" }, { "B", "B" } });
        else
            range(info, lo, hi);
    }
};

TEST_F(ValueConvertersTest, TextsOfEveryConverterInEveryFormat)
{
    // Key 3 names 'Default'; key 2 is a raw item, which shows nothing.
    CAudioParamData items;
    // Keys count up from 1 in the order of adding, raw items included, so the third item gets key
    // 3. The text rows depend on that number, which is why the last addition is asserted and not
    // just expected.
    items.addString(CString("first"));
    items.addEmptyRawData();
    ASSERT_EQ(items.addString(CString("Default")), 3);

    struct Case {
        const char* converter;
        double lo, hi;
        States states;
        double value;
        int format;
        const char* expected;
    };
    // Format 1 gives a compact text: 2500 is 2.5k, and a gain of 10 is 20 instead of 20.0. Format
    // 3 writes a frequency without the k, as 16000.00. A ratio below 1 is shown by its reciprocal,
    // so 0.25 is 4.00:1, while 2 is 1:2.00. The time 0.25 is 250 at scale 0.001, but in format 1
    // it is 0.3*, the thousands rounded to a tenth. Named states are looked up at value minus lo:
    // with lo 1, value 1 is A, and 0 lies before the names and reads Reserve.
    const Case cases[] = {
        { "freq", 20, 16000, States::None, 31.25, 0, "31.3" },
        { "freq", 20, 16000, States::None, 125, 0, "125" },
        { "freq", 20, 16000, States::None, 2000, 0, "2.00k" },
        { "freq", 20, 16000, States::None, 16000, 0, "16.0k" },
        { "freq", 20, 16000, States::None, 2500, 1, "2.5k" },
        { "freq", 20, 16000, States::None, 16000, 1, "16k" },
        { "freq", 20, 16000, States::None, 440, 1, "440" },
        { "freq", 20, 16000, States::None, 16000, 3, "16000.00" },
        { "freq", 20, 16000, States::None, 16000, 2, "16.0k" },
        // Thresholds compare rounded integers.
        { "freq", 20, 16000, States::None, 99.94, 0, "99.9" },
        { "freq", 20, 16000, States::None, 99.96, 0, "100" },
        { "freq", 20, 16000, States::None, 999.4, 0, "999" },
        { "freq", 20, 16000, States::None, 999.6, 0, "1.00k" },
        { "freq", 20, 16000, States::None, 9994, 0, "9.99k" },
        { "freq", 20, 16000, States::None, 9996, 0, "10.0k" },
        { "gain", 0.001, 10, States::None, 1, 0, "0.0" },
        { "gain", 0.001, 10, States::None, 10, 0, "20.0" },
        { "gain", 0.001, 10, States::None, 10, 1, "20" },
        { "gain", 0.001, 10, States::None, 0.5012, 1, "-6.0" },
        { "gain", 0.001, 10, States::None, 10, 3, "20.00" },
        { "gain", 0.001, 10, States::None, 0.5012, 2, "-6.0" },
        { "gain", 0.001, 10, States::None, 0.5012, 7, "-6.0" },
        { "ratio", 0.01, 100, States::None, 0.25, 0, "4.00:1" },
        { "ratio", 0.01, 100, States::None, 0.05, 0, "20.0:1" },
        { "ratio", 0.01, 100, States::None, 1, 0, "1:1.00" },
        { "ratio", 0.01, 100, States::None, 2, 0, "1:2.00" },
        { "ratio", 0.01, 100, States::None, 20, 0, "1:20.0" },
        { "ratio", 0.01, 100, States::None, 0.25, 1, "4.0:1" },
        { "ratio", 0.01, 100, States::None, 0.05, 1, "20:1" },
        { "ratio", 0.01, 100, States::None, 0.05, 3, "20.0:1" },
        { "time", 0.001, 10, States::None, 0.0123, 0, "12.3" },
        { "time", 0.001, 10, States::None, 0.005, 0, "5.00" },
        { "time", 0.001, 10, States::None, 0.25, 0, "250" },
        { "time", 0.001, 10, States::None, 0.0123, 1, "12" },
        { "time", 0.001, 10, States::None, 0.005, 1, "5.0" },
        { "time", 0.001, 10, States::None, 0.25, 1, "0.3*" },
        { "time", 0.001, 10, States::None, 0.25, 3, "250" },
        { "real", 0, 10, States::None, 0.125, 0, "0.13" },
        { "real", 0, 10, States::None, 9.94, 1, "9.9" },
        { "real", 0, 10, States::None, 9.96, 1, "10" },
        { "real", 0, 10, States::None, -0.125, 2, "-0.13" },
        { "percent", 0, 1, States::None, 0.5, 0, "50.0" },
        { "percent", 0, 1, States::None, 0.5, 1, "50" },
        { "percent", 0, 1, States::None, 0.125, 3, "12.5" },
        { "bw", 0.1, 4, States::None, 2, 0, "2.00" },
        { "bw", 0.1, 4, States::None, 0.3333, 3, "0.333" },
        { "enum", 0, 10, States::FilterTypes, 2, 0, "Lo-shelf" },
        { "enum", 0, 10, States::FilterTypes, 2, 2, "Lo-shlf" },
        { "enum", 0, 10, States::FilterTypes, 2, 1, "Lo-" },
        { "enum", 0, 10, States::FilterTypes, 2, 3, "Lo-shelf" },
        { "enum", 0, 10, States::FilterTypes, 11, 0, "Reserve" },
        { "enum", 0, 10, States::FilterTypes, 11, 1, "Rsv" },
        { "enum", 0, 10, States::FilterTypes, 11, 2, "Reserve" },
        { "enum", 0, 10, States::FilterTypes, -1, 0, "Reserve" },
        { "enum", 0, 5, States::None, 3, 0, "3" },
        { "enum", -5, 5, States::None, -2, 1, "-2" },
        { "enum", 1, 2, States::AB, 1, 0, "A" },
        { "enum", 1, 2, States::AB, 2, 0, "B" },
        { "enum", 1, 2, States::AB, 0, 0, "Reserve" },
        { "enum-enable", 0, 1, States::None, 0, 0, "Off" },
        { "enum-enable", 0, 1, States::None, 1, 0, "On" },
        { "enum-enable", 0, 1, States::None, 0, 1, "Off" },
        { "enum-enable", 0, 1, States::None, 1, 1, "On" },
        { "enum-enable", 0, 1, States::None, 1, 2, "On" },
        // The converter's own names win; the description's serve beyond them.
        { "enum-enable", 0, 10, States::FilterTypes, 1, 0, "On" },
        { "enum-enable", 0, 10, States::FilterTypes, 2, 0, "Lo-shelf" },
        { "text", 0, 8388608, States::None, 3, 0, "Default" },
        { "text", 0, 8388608, States::None, 3, 1, "Default" },
        { "text", 0, 8388608, States::None, 3.4, 3, "Default" },
        { "text", 0, 8388608, States::None, 4, 0, "" },
        { "text", 0, 8388608, States::None, 2, 0, "" },
    };
    for (const Case& c : cases) {
        // A fresh description for each row keeps the state names of one row from reaching the
        // next.
        CAudioParamInfo info;
        describe(info, c.lo, c.hi, c.states);
        // Every converter is given the same items, but it is the text converter whose value is a
        // key into them; it looks up a whole number, so 3.4 still finds key 3.
        EXPECT_EQ(str(byName(c.converter).convertRealToString(info, 0, c.value, &items, c.format)), c.expected)
            << c.converter << " " << c.value << " format " << c.format;
    }
    // The static form needs neither a converter nor a description and has to write the same text
    // as the member does for 2000 in format 0.
    EXPECT_EQ(str(CAudioParamConverterFreq::convertRealToStringS(2000, 0)), "2.00k");
    CAudioParamInfo info;
    range(info, 0, 8388608);
    // Without items there is nothing to look the key up in, and the result is an empty text.
    EXPECT_EQ(str(text->convertRealToString(info, 0, 3, nullptr, 0)), "");
}

TEST_F(ValueConvertersTest, TypedTextsAreClampedOrFallBack)
{
    struct Case {
        const char* converter;
        double lo, hi;
        States states;
        const char* text;
        double expected;
        bool ok;
    };
    // Read values are clamped: a typed gain of 40 dB is 100, which becomes hi, 10. A ratio n:1 is
    // a reciprocal, so 4:1 and a lone 4 both give 0.25. Ratios next to 1 are moved off it: 1:1
    // gives 0.999 and 1:1.0005 gives 1.001. A state name gives lo plus its index, so 'b' with lo 1
    // is 2, whereas a typed number stands for itself. An unread frequency ending in k still
    // multiplies lo by 1000, which gives 5000 for lo 5.
    const Case cases[] = {
        { "freq", 20, 16000, States::None, "2.5k", 2500, true },
        { "freq", 20, 16000, States::None, "2.5K", 2500, true },
        { "freq", 20, 16000, States::None, "1,5k", 1500, true },
        { "freq", 20, 16000, States::None, "440", 440, true },
        { "freq", 20, 16000, States::None, "20000", 16000, true },
        { "freq", 20, 16000, States::None, "10", 20, true },
        // A blank ends the number: unread, lo x 1000 clamped.
        { "freq", 20, 16000, States::None, "2.5 k", 16000, false },
        { "freq", 20, 16000, States::None, "k", 16000, false },
        { "freq", 5, 16000, States::None, "k", 5000, false },
        { "freq", 20, 16000, States::None, "x", 20, false },
        { "gain", 0.001, 10, States::None, "-6", std::exp(-6 / K), true },
        { "gain", 0.001, 10, States::None, "40", 10, true },
        { "gain", 0.001, 10, States::None, "x", 0.001, false },
        // A falling range: the unread text still gives lo as it is.
        { "gain", 10, 0.001, States::None, "x", 10, false },
        { "percent", 0, 1, States::None, "50", 0.5, true },
        { "percent", 0, 1, States::None, "150", 1, true },
        { "percent", 0.25, 1, States::None, "abc", 0.25, false },
        { "ratio", 0.01, 100, States::None, "4:1", 0.25, true },
        { "ratio", 0.01, 100, States::None, "4", 0.25, true },
        { "ratio", 0.01, 100, States::None, ":4", 0.25, true },
        { "ratio", 0.01, 100, States::None, " 4 : 1 ", 0.25, true },
        { "ratio", 0.01, 100, States::None, "1:4", 4, true },
        { "ratio", 0.01, 100, States::None, "1.0005:1", 0.999, true },
        { "ratio", 0.01, 100, States::None, "1:1", 0.999, true },
        { "ratio", 0.01, 100, States::None, "1:1.0005", 1.001, true },
        { "ratio", 0.01, 100, States::None, "1000:1", 0.01, true },
        { "ratio", 0.01, 100, States::None, "0:1", 0.01, false },
        { "ratio", 0.01, 100, States::None, "1:2:3", 0.01, false },
        { "ratio", 0.01, 100, States::None, "x:1", 0.01, false },
        { "ratio", 0.01, 100, States::None, "1:x", 0.01, false },
        { "ratio", 0.01, 100, States::None, "", 0.01, false },
        { "real", 0, 10, States::None, "2.5", 2.5, true },
        { "real", 0, 10, States::None, "12", 10, true },
        { "real", 1, 10, States::None, "x", 1, false },
        { "time", 0.001, 10, States::None, "50", 0.05, true },
        { "time", 0.001, 10, States::None, "20000", 10, true },
        { "time", 0.002, 10, States::None, "x", 0.002, false },
        { "bw", 0.1, 4, States::None, "2", 2, true },
        { "bw", 0.1, 4, States::None, "x", 0.1, false },
        { "enum-enable", 0, 1, States::None, "on", 1, true },
        { "enum-enable", 0, 1, States::None, " ON ", 1, true },
        { "enum-enable", 0, 1, States::None, "1", 1, true },
        { "enum-enable", 0, 1, States::None, "Off", 0, true },
        { "enum-enable", 0, 1, States::None, "maybe", 0, false },
        { "enum", 0, 10, States::FilterTypes, "lo-shlf", 2, true },
        { "enum", 0, 10, States::FilterTypes, "HI-SHELF", 3, true },
        { "enum", 0, 10, States::FilterTypes, "\tlp12\n", 6, true },
        // Seven characters of the text against the short names: 'Bandpas' is none of them.
        { "enum", 0, 10, States::FilterTypes, "Bandpass filter", 0, false },
        { "enum", 1, 2, States::AB, "b", 2, true },
        { "enum", 1, 2, States::AB, "2", 2, true },
        { "enum", 1, 2, States::AB, "c", 1, false },
        { "enum", 0, 5, States::None, "7", 5, true },
        { "enum", 0, 5, States::None, "-3", 0, true },
        { "enum", 0, 5, States::None, "0x3", 3, true },
        { "text", 0, 8388608, States::None, "anything", 0, true },
    };
    for (const Case& c : cases) {
        CAudioParamInfo info;
        describe(info, c.lo, c.hi, c.states);
        // The flag starts as the opposite of what is expected, so a converter that forgets to
        // write it fails the check below.
        bool ok = !c.ok;
        // The four-ULP tolerance of EXPECT_DOUBLE_EQ absorbs the rounding in results such as
        // exp(-6 / K) or a reciprocal.
        EXPECT_DOUBLE_EQ(byName(c.converter).convertStringToReal(info, 0, CString(c.text), &ok), c.expected)
            << c.converter << " '" << c.text << "'";
        EXPECT_EQ(ok, c.ok) << c.converter << " '" << c.text << "'";
        // The flag is optional.
        EXPECT_DOUBLE_EQ(byName(c.converter).convertStringToReal(info, 0, CString(c.text), nullptr), c.expected);
    }
}

TEST_F(ValueConvertersTest, TextsReadBeforeTheRangeIsKnownAreNotClamped)
{
    struct Case {
        const char* converter;
        const char* text;
        double expected;
        bool ok;
    };
    // With no range to fall back on, an unread text gives a fixed value that depends on the
    // converter: 1 for the gain, 0.5 for the ratio, 0.001 for the bandwidth row and 0 for the
    // others. A state name gives its bare index, so 'Lo-shelf' is 2, and the number 12 is kept
    // although there are only eleven names.
    const Case cases[] = {
        { "freq", "16k", 16000, true },   { "freq", "50000", 50000, true }, { "freq", "x", 0, false },
        { "gain", "-15", std::pow(10.0, -15.0 / 20.0), true },           { "gain", "x", 1, false },
        { "bw", "8", 8, true },           { "bw", "x", 0.001, false },      { "percent", "50", 0.5, true },
        { "percent", "x", 0, false },     { "ratio", "20:1", 0.05, true },  { "ratio", "x", 0.5, false },
        { "real", "-40", -40, true },     { "real", "x", 0, false },        { "time", "50", 0.05, true },
        { "time", "x", 0, false },        { "enum", "Lo-shelf", 2, true },  { "enum", "12", 12, true },
        { "enum", "x", 0, false },        { "enum-enable", "On", 1, true }, { "text", "x", 0, true },
    };
    for (const Case& c : cases) {
        CAudioParamInfo info;
        // The range 5 to 6 is chosen to be wrong for the expected values. If a converter used it,
        // 16000 would come out as 6, 0.05 as 5, and the index 2 as something inside the range.
        describe(info, 5, 6, States::FilterTypes);
        bool ok = !c.ok;
        // The tolerance is relative to the expected value, so where 0 is expected it is 0 as well
        // and the result has to match exactly.
        EXPECT_NEAR(byName(c.converter).convertStringToRealInit(info, 0, CString(c.text), &ok), c.expected,
                    std::fabs(c.expected) * 1e-15)
            << c.converter << " '" << c.text << "'";
        EXPECT_EQ(ok, c.ok) << c.converter << " '" << c.text << "'";
    }
}

TEST_F(ValueConvertersTest, AutomationAndDisplayMappings)
{
    CAudioParamInfo info;
    range(info, 0.1, 4);
    // The position is squared before it is applied to the span: 0.5 becomes 0.25 of 3.9. Small
    // values therefore get more of the travel, and the way back takes the square root.
    EXPECT_DOUBLE_EQ(bw->convertAutomationToReal(info, 0, 0.5), 0.1 + 3.9 * 0.25);
    EXPECT_DOUBLE_EQ(bw->convertRealToAutomation(info, 0, 0.1 + 3.9 * 0.25), 0.5);
    // This value lies as far below lo as the previous one lies above it. The way back roots the
    // size of the distance, so both give 0.5 and no negative number reaches the square root.
    EXPECT_DOUBLE_EQ(bw->convertRealToAutomation(info, 0, 0.1 - 3.9 * 0.25), 0.5) << "the magnitude below lo";
    EXPECT_DOUBLE_EQ(bw->convertAutomationToDisplay(info, 0, 1), 4);

    range(info, 0.05, 10);
    // Without is-log and is-exact the time squares the position too: 0.05 + 9.95 * 0.25 = 2.5375.
    EXPECT_DOUBLE_EQ(time->convertAutomationToReal(info, 0, 0.5), 2.5375);
    EXPECT_DOUBLE_EQ(time->convertRealToAutomation(info, 0, 2.5375), 0.5);
    // The display value is the real one divided by the scale: 2.5375 / 0.001 = 2537.5.
    EXPECT_DOUBLE_EQ(time->convertAutomationToDisplay(info, 0, 0.5), 2537.5);
    CObject* made = nullptr;
    ASSERT_EQ(firstLine(makeConverter(made, "audio:cvt-time", "exact", { { "scale", "0.001" }, { "is-exact", "true" } })), "");
    const auto* exact = dynamic_cast<CAudioParamConverterTime*>(made);
    // With is-exact the travel is linear, so the middle is 0.05 + 9.95 * 0.5 = 5.025 and not
    // 2.5375.
    EXPECT_DOUBLE_EQ(exact->convertAutomationToReal(info, 0, 0.5), 5.025);
    EXPECT_DOUBLE_EQ(exact->convertRealToAutomation(info, 0, 5.025), 0.5);
    ASSERT_EQ(firstLine(makeConverter(made, "audio:cvt-time", "log", { { "scale", "0.001" }, { "is-log", "true" } })), "");
    const auto* logTime = dynamic_cast<CAudioParamConverterTime*>(made);
    range(info, 0.01, 10);
    // With is-log the travel is logarithmic: 10 / 0.01 is 1000, and half the travel multiplies lo
    // by sqrt(1000), which gives about 0.316.
    EXPECT_DOUBLE_EQ(logTime->convertAutomationToReal(info, 0, 0.5), 0.01 * std::pow(1000.0, 0.5));
    EXPECT_DOUBLE_EQ(logTime->convertRealToAutomation(info, 0, 0.01 * std::pow(1000.0, 0.5)), 0.5);
    EXPECT_DOUBLE_EQ(logTime->convertAutomationToReal(info, 0, 1), 10);

    range(info, 0.05, 1);
    // The ratio moves evenly along the angle whose tangent is the value. The middle lies halfway
    // between atan(0.05) and atan(1), and its tangent is about 0.44, against 0.525 for a linear
    // travel.
    const double mid = std::tan((std::atan(0.05) + std::atan(1.0)) / 2);
    EXPECT_DOUBLE_EQ(ratio->convertAutomationToReal(info, 0, 0.5), mid);
    EXPECT_DOUBLE_EQ(ratio->convertRealToAutomation(info, 0, mid), 0.5);
    EXPECT_DOUBLE_EQ(ratio->convertAutomationToReal(info, 0, 1), 1);

    range(info, 20, 20000);
    // This is 20 * sqrt(1000), the middle of a logarithmic travel. The display shows the frequency
    // itself, so the next line expects the same number.
    EXPECT_NEAR(freq->convertAutomationToReal(info, 0, 0.5), 632.4555320336759, 1e-11);
    EXPECT_NEAR(freq->convertAutomationToDisplay(info, 0, 0.5), 632.4555320336759, 1e-11);

    range(info, 0.001, 10);
    // The display is in decibels while the real value is a factor: the ends 10 and 0.001 show as
    // 20 and -60.
    EXPECT_NEAR(gain->convertAutomationToDisplay(info, 0, 1), 20, 1e-12);
    EXPECT_NEAR(gain->convertAutomationToDisplay(info, 0, 0), -60, 1e-12);
    // 10 / 0.001 is 10000, and 10000 to the power 0.75 is 1000, so three quarters of the travel
    // reach a factor of 1, which is 0 dB.
    EXPECT_NEAR(gain->convertAutomationToReal(info, 0, 0.75), 1, 1e-15);

    range(info, 0, 1);
    EXPECT_DOUBLE_EQ(percent->convertAutomationToDisplay(info, 0, 0.25), 25);
    EXPECT_DOUBLE_EQ(real->convertAutomationToDisplay(info, 0, 0.25), 0.25);

    range(info, 0, 10);
    // 0.25 of 0 to 10 is 2.5, which is rounded to 3. The way back is not rounded, so 3 returns to
    // 0.3 and not to the 0.25 it came from.
    EXPECT_EQ(enable->convertAutomationToReal(info, 0, 0.25), 3) << "enumerations move between whole states";
    EXPECT_DOUBLE_EQ(enable->convertRealToAutomation(info, 0, 3), 0.3);
}

TEST_F(ValueConvertersTest, InitReadsSettingsAndRefusesBadOnes)
{
    struct Case {
        const char* tag;
        Attrs attrs;
        // The last part of the name of the source file that raises the error. It can differ from
        // the tag: a gain with a bad power is refused by 'Log', its base.
        const char* source;
        std::string message;
    };
    // The limits differ between converters. Ten decimals pass for the gain and eleven fail; the
    // ratio needs at least 1, while the plain number takes 0. Missing decimals are fine for the
    // gain, but the ratio refuses them and shows an empty value. The time needs a scale above 0,
    // tested on the number and not on its four-digit text: 0.00001 passes, while -0.00004 fails
    // with a message that reads 0.0000.
    const Case cases[] = {
        { "audio:cvt-gain", { { "decimals", "11" } }, "Gain", "Invalid 'decimals' attribute value 11 specified." },
        { "audio:cvt-gain", { { "decimals", "-1" } }, "Gain", "Invalid 'decimals' attribute value -1 specified." },
        { "audio:cvt-gain", { { "decimals", "10" } }, "Gain", "" },
        { "audio:cvt-gain", {}, "Gain", "" },
        // The logarithmic base checks first.
        { "audio:cvt-gain", { { "scale-power", "0" }, { "decimals", "11" } }, "Log",
          "Invalid 'scale-power' attribute value 0 specified." },
        { "audio:cvt-ratio", { { "decimals", "0" } }, "Ratio", "Invalid decimals 0 specified." },
        { "audio:cvt-ratio", {}, "Ratio", "Invalid decimals  specified." },
        { "audio:cvt-ratio", { { "decimals", "11" } }, "Ratio", "Invalid decimals 11 specified." },
        { "audio:cvt-ratio", { { "decimals", "1" } }, "Ratio", "" },
        { "audio:cvt-real", { { "decimals", "0" } }, "Real", "" },
        { "audio:cvt-real", { { "decimals", "11" } }, "Real", "Invalid decimals 11 specified." },
        { "audio:cvt-real", { { "decimals", "-2" } }, "Real", "Invalid decimals -2 specified." },
        // The scale shows as ten-thousandths, not as written.
        { "audio:cvt-time", {}, "Time", "Invalid scale 0.0000 specified." },
        { "audio:cvt-time", { { "scale", "0" } }, "Time", "Invalid scale 0.0000 specified." },
        { "audio:cvt-time", { { "scale", "-0.5" } }, "Time", "Invalid scale -0.5000 specified." },
        { "audio:cvt-time", { { "scale", "-0.00004" } }, "Time", "Invalid scale 0.0000 specified." },
        { "audio:cvt-time", { { "scale", "abc" } }, "Time", "Invalid scale 0.0000 specified." },
        { "audio:cvt-time", { { "scale", "0.00001" } }, "Time", "" },
        { "audio:cvt-freq", { { "scale-threshold", "1.5" } }, "Log",
          "Invalid 'scale-threshold' attribute value 1.5 specified." },
        { "audio:cvt-freq", {}, "Freq", "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        // The rows add their converters to one folder, so the row number in the name keeps them
        // apart and also identifies a failing row.
        const std::string name = "init" + std::to_string(n++);
        CObject* child = nullptr;
        // makeConverter would run the later phases as well. Adding the child directly lets the row
        // set its attributes and then look at the error of init alone.
        ASSERT_EQ(firstLine(folder->addChild(child, CString(c.tag), CString(name.c_str()), false)), "");
        for (const auto& [key, value] : c.attrs)
            child->setAttribute(CString(key), CString(value), false);
        const std::vector<std::string> lines = streamtest::allLines(child->init());
        if (c.message.empty()) {
            EXPECT_TRUE(lines.empty()) << name << ": " << (lines.empty() ? "" : lines[0]);
            continue;
        }
        // The message names the converter; a derived init passes the base's on with its own line.
        ASSERT_GE(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0], c.message) << name;
        const std::string source = std::string("Sources/Audio/Converters/CAudioParamConverter") + c.source + "( ";
        // This compares the beginning of the first place line, so a derived converter that
        // reported its base's error as its own would fail.
        EXPECT_EQ(lines[1].rfind(source, 0), 0u) << name << ": " << lines[1];
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(lines[i].find(" ) // ")), " ) // audio.paramcvt." + name) << name;
    }

    // From here on the converters from SetUp are examined. They went through every phase, which is
    // why the label and the discrete flag can be checked on them too.
    EXPECT_EQ(gain->getDecimals(), 1);
    EXPECT_EQ(gain->getScalePower(), 1);
    EXPECT_EQ(gain->getScaleThreshold(), -1);
    EXPECT_EQ(str(gain->label), "dB");
    EXPECT_FALSE(gain->isDiscrete);
    EXPECT_EQ(ratio->getDecimals(), 2);
    EXPECT_EQ(real->getDecimals(), 2);
    EXPECT_EQ(time->getScale(), 0.001);
    EXPECT_FALSE(time->getIsLog());
    EXPECT_FALSE(time->getIsExact());
    EXPECT_EQ(time->getIsPrecise(), 0);
    EXPECT_TRUE(enable->isDiscrete);
    CObject* made = nullptr;
    ASSERT_EQ(firstLine(makeConverter(made, "audio:cvt-time", "precise",
                                      { { "scale", "0.001" }, { "is-precise", "true" }, { "is-exact", "true" } })), "");
    const auto* precise = dynamic_cast<CAudioParamConverterTime*>(made);
    EXPECT_EQ(precise->getIsPrecise(), 1);
    CAudioParamInfo info;
    range(info, 0, 10);
    // Exact: P + 2 decimals whatever the size.
    EXPECT_EQ(str(precise->convertRealToString(info, 0, 0.25, nullptr, 0)), "250.000");
    // is-precise changes only the full format here: 0.25 / 0.001 = 250 gets its three decimals in
    // format 0, while the compact format still gives the shortened 0.3*.
    EXPECT_EQ(str(precise->convertRealToString(info, 0, 0.25, nullptr, 1)), "0.3*");
}

// Where a log or a reciprocal has no value, the result is finite: a real value at or below 0 or
// not finite is first clamped into the range (NaN to lo); a split at 1 maps its top to hi; a
// zero-width range, or a logarithmic one not above 0, gives automation 0 and real lo. A range
// that holds no positive value at all leaves the smallest positive double for the log.
TEST_F(ValueConvertersTest, ValuesWithoutLogOrReciprocalGiveFiniteResults)
{
    // Three more variants are needed beside those from SetUp: a split at 1, whose upper part has
    // no width, a logarithmic time and a linear one. Each has a formula of its own that would
    // divide by zero or take the logarithm of 0 on the inputs below.
    CObject* made = nullptr;
    ASSERT_EQ(firstLine(makeConverter(made, "audio:cvt-freq", "split", { { "scale-threshold", "1" } })), "");
    const auto* split = dynamic_cast<CAudioParamConverterFreq*>(made);
    ASSERT_EQ(firstLine(makeConverter(made, "audio:cvt-time", "log", { { "scale", "0.001" }, { "is-log", "true" } })), "");
    const auto* logTime = dynamic_cast<CAudioParamConverterTime*>(made);
    ASSERT_EQ(firstLine(makeConverter(made, "audio:cvt-time", "exact", { { "scale", "0.001" }, { "is-exact", "true" } })), "");
    const auto* exactTime = dynamic_cast<CAudioParamConverterTime*>(made);

    // Selects which of the three mappings a row calls, so that one table covers both ways and the
    // display.
    enum Direction { ToAutomation, ToReal, ToDisplay };
    struct Case {
        const char* what;
        const CAudioParamConverter* converter;
        double lo, hi;
        Direction direction;
        double input;
        double expected;
    };
    // For 20 to 20000 the inputs 0, -1, NaN and -inf end at 20 and give 0, and +inf ends at 20000
    // and gives 1. On the falling range an input of 0 is clamped to 20 as well, but there that is
    // hi, so the position is 1. A gain from 0 to 10 has no logarithmic travel, so its real value
    // is lo, 0, and its display is K times the logarithm of the smallest normal double, about
    // -6153.
    const Case cases[] = {
        { "freq 0", freq, 20, 20000, ToAutomation, 0, 0 },
        { "freq -1", freq, 20, 20000, ToAutomation, -1, 0 },
        { "freq NaN", freq, 20, 20000, ToAutomation, Nan, 0 },
        { "freq +inf", freq, 20, 20000, ToAutomation, Inf, 1 },
        { "freq -inf", freq, 20, 20000, ToAutomation, -Inf, 0 },
        { "freq falling 0", freq, 20000, 20, ToAutomation, 0, 1 },
        { "split top", split, 0.1, 10, ToReal, 1, 10 },
        { "split middle", split, 0.1, 10, ToReal, 0.5, 0.1 * std::pow(10.0, 0.5) },
        { "split top back", split, 0.1, 10, ToAutomation, 10, 1 },
        { "split at one", split, 0.1, 10, ToAutomation, 1, 1 },
        { "split hi 1", split, 0.1, 1, ToAutomation, 1, 1 },
        { "freq lo = hi", freq, 100, 100, ToAutomation, 100, 0 },
        { "freq lo = hi real", freq, 100, 100, ToReal, 0.5, 100 },
        { "freq lo 0", freq, 0, 20000, ToReal, 0.5, 0 },
        { "freq lo 0 back", freq, 0, 20000, ToAutomation, 100, 0 },
        { "freq lo -1", freq, -1, 1, ToReal, 0.5, -1 },
        { "freq lo -1 back", freq, -1, 1, ToAutomation, 0.5, 0 },
        { "gain lo 0 display", gain, 0, 10, ToDisplay, 0.5, K * std::log(std::numeric_limits<double>::min()) },
        { "gain lo = hi display", gain, 2, 2, ToDisplay, 0.5, K * std::log(2.0) },
        { "log time 0", logTime, 0.01, 10, ToAutomation, 0, 0 },
        { "log time NaN", logTime, 0.01, 10, ToAutomation, Nan, 0 },
        { "log time +inf", logTime, 0.01, 10, ToAutomation, Inf, 1 },
        { "log time -1", logTime, 0.01, 10, ToAutomation, -1, 0 },
        { "log time lo 0", logTime, 0, 10, ToReal, 0.5, 0 },
        { "log time lo 0 back", logTime, 0, 10, ToAutomation, 5, 0 },
        { "log time lo = hi", logTime, 3, 3, ToReal, 0.5, 3 },
        { "log time lo = hi back", logTime, 3, 3, ToAutomation, 3, 0 },
        { "time lo = hi", time, 3, 3, ToAutomation, 3, 0 },
        { "exact time lo = hi", exactTime, 3, 3, ToAutomation, 3, 0 },
        { "time lo = hi display", time, 3, 3, ToDisplay, 0.5, 3000 },
        { "ratio lo = hi", ratio, 0.3, 0.3, ToReal, 0.5, 0.3 },
        { "ratio lo = hi back", ratio, 0.3, 0.3, ToAutomation, 0.3, 0 },
        { "bw lo = hi", bw, 1, 1, ToAutomation, 1, 0 },
        { "percent lo = hi", percent, 0.5, 0.5, ToAutomation, 0.5, 0 },
        { "real lo = hi", real, 2, 2, ToAutomation, 7, 0 },
        { "enum lo = hi", enumeration, 3, 3, ToAutomation, 3, 0 },
        { "enum lo = hi real", enumeration, 3, 3, ToReal, 0.7, 3 },
    };
    for (const Case& c : cases) {
        CAudioParamInfo info;
        range(info, c.lo, c.hi);
        double result = 0;
        if (c.direction == ToAutomation)
            result = c.converter->convertRealToAutomation(info, 0, c.input);
        else if (c.direction == ToReal)
            result = c.converter->convertAutomationToReal(info, 0, c.input);
        else
            result = c.converter->convertAutomationToDisplay(info, 0, c.input);
        // Checked apart from the value so that a NaN or an infinity is reported as such under the
        // name of the row.
        EXPECT_TRUE(std::isfinite(result)) << c.what;
        EXPECT_DOUBLE_EQ(result, c.expected) << c.what;
    }

    struct TextCase {
        const char* what;
        const CAudioParamConverter* converter;
        double lo, hi;
        double value;
        int format;
        const char* expected;
    };
    // Gain and ratio clamp before they write: 0 becomes 0.001 and shows -60.0, and a ratio of 0
    // becomes 0.05 and shows 20.0:1. The others turn the value into an integer that stops at the
    // limits of a 32-bit int, with NaN as 0. An infinite frequency therefore shows 2147483647k,
    // and a time of -inf shows -214748364.8*, the lowest int divided by ten. An enumeration with
    // lo at -1e300 gets an index far beyond its names and reads Reserve.
    const TextCase texts[] = {
        { "gain 0", gain, 0.001, 10, 0, 0, "-60.0" },
        { "gain -1", gain, 0.001, 10, -1, 0, "-60.0" },
        { "gain NaN", gain, 0.001, 10, Nan, 0, "-60.0" },
        { "gain +inf", gain, 0.001, 10, Inf, 0, "20.0" },
        { "gain -inf", gain, 0.001, 10, -Inf, 1, "-60" },
        { "ratio 0", ratio, 0.05, 1, 0, 0, "20.0:1" },
        { "ratio -1", ratio, 0.05, 1, -1, 0, "20.0:1" },
        { "ratio NaN", ratio, 0.05, 1, Nan, 0, "20.0:1" },
        { "ratio +inf", ratio, 0.05, 1, Inf, 0, "1:1.00" },
        { "freq NaN", freq, 20, 20000, Nan, 0, "0.0" },
        { "freq +inf", freq, 20, 20000, Inf, 1, "2147483647k" },
        { "time NaN", time, 0.001, 10, Nan, 0, "0.00" },
        { "time -inf", time, 0.001, 10, -Inf, 1, "-214748364.8*" },
        { "real NaN", real, 0, 10, Nan, 1, "0.0" },
        { "percent +inf", percent, 0, 1, Inf, 1, "2147483647" },
        { "enum NaN", enable, 0, 1, Nan, 0, "Off" },
        { "enum +inf", enable, 0, 1, Inf, 0, "Reserve" },
        { "enum -inf", enable, 0, 1, -Inf, 1, "Rsv" },
        { "enum far below lo", enable, -1e300, 1, 0, 0, "Reserve" },
        { "enum without names NaN", enumeration, 0, 1, Nan, 0, "0" },
        { "enum without names +inf", enumeration, 0, 1, Inf, 0, "2147483647" },
        { "text NaN", text, 0, 8388608, Nan, 0, "" },
    };
    CAudioParamData items;
    // This string gets key 1. The text row passes NaN, which counts as 0, and no item has that
    // key, so the expected text is empty.
    items.addString(CString("zero is never a key"));
    for (const TextCase& c : texts) {
        CAudioParamInfo info;
        range(info, c.lo, c.hi);
        EXPECT_EQ(str(c.converter->convertRealToString(info, 0, c.value, &items, c.format)), c.expected) << c.what;
    }
}

} // namespace
} // namespace lumo
