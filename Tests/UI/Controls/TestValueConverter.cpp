// The value converter: positions on linear, logarithmic and powered scales and back, titles from
// value lists and printf formats (thousands, "-0", refused formats, the 64-byte cut, 32-bit
// formats), note names, and the inputs the scales cannot map (log values at or below 0, empty
// ranges, negative positions under a power, frequencies that have no note).
#include "CValueConverter.h"

#include <cmath>
#include <limits>
#include <string>

#include "CValueList.h"
#include "TestEventFixture.h"

namespace lumo::evtest {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct PositionCase {
    const char* name;
    double value, min, max;
    bool logarithmic;
    double power;
    double expected;
};

TEST(ValueConverter, RealToPositionTable)
{
    const double geometric = std::log(632.0 / 20.0) / std::log(1000.0);
    const PositionCase cases[] = {
        {"linear min", -12.0, -12.0, 12.0, false, 1.0, 0.0},
        {"linear max", 12.0, -12.0, 12.0, false, 1.0, 1.0},
        {"linear middle", 0.0, -12.0, 12.0, false, 1.0, 0.5},
        {"descending range", 2.0, 10.0, 0.0, false, 1.0, 0.8},
        {"log min", 20.0, 20.0, 20000.0, true, 1.0, 0.0},
        {"log max", 20000.0, 20.0, 20000.0, true, 1.0, 1.0},
        {"log inner", 632.0, 20.0, 20000.0, true, 1.0, geometric},
        {"power 2", 0.5, 0.0, 1.0, false, 2.0, 0.25},
        {"power 0.5 on log", 632.0, 20.0, 20000.0, true, 0.5, std::sqrt(geometric)},
        // Below min: negative with power 1, 0 under any other power.
        {"below min, power 1", -1.0, 0.0, 4.0, false, 1.0, -0.25},
        {"below min, power 2", -1.0, 0.0, 4.0, false, 2.0, 0.0},
        {"above max, power 1", 6.0, 0.0, 4.0, false, 1.0, 1.5},
        {"above max, power 2", 6.0, 0.0, 4.0, false, 2.0, 2.25},
        // Power within epsilon of 1 leaves the position as it is.
        {"power 1 + 2^-53", -1.0, 0.0, 4.0, false, 1.0 + 0x1p-53, -0.25},
        // Empty ranges.
        {"equal ends", 5.0, 3.0, 3.0, false, 1.0, 0.0},
        {"ends within epsilon", 5.0, 3.0, 3.0 + 0x1p-53, false, 1.0, 0.0},
        {"equal log ends", 5.0, 3.0, 3.0, true, 1.0, 0.0},
        // Logarithmic scales that cannot be mapped.
        {"log min at 0", 10.0, 0.0, 100.0, true, 1.0, 0.0},
        {"log max below 0", 10.0, 1.0, -100.0, true, 1.0, 0.0},
        {"log value 0", 0.0, 20.0, 20000.0, true, 1.0, 0.0},
        {"log value negative", -5.0, 20.0, 20000.0, true, 1.0, 0.0},
        {"log value negative, power 2", -5.0, 20.0, 20000.0, true, 2.0, 0.0},
    };
    for (const PositionCase& c : cases) {
        const double p = CValueConverter::convertRealToAutomation(c.value, c.min, c.max, c.logarithmic, c.power);
        EXPECT_FALSE(std::isnan(p)) << c.name;
        EXPECT_NEAR(p, c.expected, 1e-12) << c.name;
    }
}

TEST(ValueConverter, PositionToRealTable)
{
    const PositionCase cases[] = {
        {"geometric mean", 0.5, 20.0, 20000.0, true, 1.0, std::sqrt(20.0 * 20000.0)},
        {"log ends", 1.0, 20.0, 20000.0, true, 1.0, 20000.0},
        {"linear", 0.25, -12.0, 12.0, false, 1.0, -6.0},
        {"beyond 1 is not clamped", 1.5, 0.0, 4.0, false, 1.0, 6.0},
        {"below 0 is not clamped with power 1", -0.25, 0.0, 4.0, false, 1.0, -1.0},
        {"power 2", 0.25, 0.0, 1.0, false, 2.0, 0.5},
        // A negative position under a power maps back like 0, never NaN.
        {"negative position, power 2", -0.25, 3.0, 4.0, false, 2.0, 3.0},
        {"negative position, power 0.5, log", -0.25, 20.0, 20000.0, true, 0.5, 20.0},
        // A logarithmic scale with an end at or below 0 answers min.
        {"log min at 0", 0.7, 0.0, 100.0, true, 1.0, 0.0},
        {"log max negative", 0.7, 5.0, -1.0, true, 2.0, 5.0},
    };
    for (const PositionCase& c : cases) {
        const double v = CValueConverter::convertAutomationToReal(c.value, c.min, c.max, c.logarithmic, c.power);
        EXPECT_NEAR(v, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.name;
    }
    EXPECT_NEAR(CValueConverter::convertAutomationToReal(0.5, 20.0, 20000.0, true, 1.0), 632.46, 0.005);
}

TEST(ValueConverter, ConversionsAreInverseOnTheUnitRange)
{
    const struct {
        double min, max;
        bool logarithmic;
        double power;
    } scales[] = {
        {-36.0, 36.0, false, 1.0}, {20.0, 16000.0, true, 1.0}, {0.0, 1.0, false, 3.0},
        {20.0, 20000.0, true, 0.4}, {10.0, -10.0, false, 2.0},
    };
    for (const auto& s : scales) {
        for (double p = 0.0; p <= 1.0; p += 0.125) {
            const double real = CValueConverter::convertAutomationToReal(p, s.min, s.max, s.logarithmic, s.power);
            EXPECT_NEAR(CValueConverter::convertRealToAutomation(real, s.min, s.max, s.logarithmic, s.power), p, 1e-12)
                << s.min << ".." << s.max << " log " << s.logarithmic << " power " << s.power << " at " << p;
        }
    }
}

class ValueConverterTitles : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CValueList::registerHandlers(listHandlers);
        CObject::Creators[CString(CValueList::Tag)] = CObject::CObjectCreator{&CValueList::create, &listHandlers};
        list = dynamic_cast<CValueList*>(add(ui, CValueList::Tag, "titles"));
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        CObject::Creators.erase(CString(CValueList::Tag));
        EventTest::TearDown();
    }
    void fill(int count)
    {
        CValueList::Strings rows;
        for (int i = 0; i < count; ++i)
            rows.add() = CString::itos(i * 10);
        ASSERT_EQ(list->setValues(rows), 0);
    }
    static std::string title(double value, double thousands, const CString& format, const CValueList* from = nullptr,
                             double min = 0.0, double max = 1.0)
    {
        return str(CValueConverter::convertValueToTitle(value, thousands, format, from, min, max));
    }

    CObjectHandlers listHandlers;
    CValueList* list = nullptr;
};

TEST_F(ValueConverterTitles, ListEntryByLinearPosition)
{
    fill(5);
    const struct {
        double value, min, max;
        const char* expected;
    } cases[] = {
        {0.6, 0.0, 1.0, "20"},    // round(2.4)
        {0.625, 0.0, 1.0, "30"},  // round(2.5), half away from zero
        {-3.0, 0.0, 1.0, "0"},    // clamped below
        {7.0, 0.0, 1.0, "40"},    // clamped above
        {100.0, 20.0, 20000.0, "0"}, // linear even where the caller's scale is logarithmic
        {5.0, 3.0, 3.0, "0"},     // empty range: position 0
        {NaN, 0.0, 1.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(title(c.value, 1.0, CString("%s"), list, c.min, c.max), c.expected) << c.value;
    fill(0);
    for (double value : {0.0, 0.4, 0.6, 1.0})
        EXPECT_EQ(title(value, 0.0, CString("%.0f"), list), "") << value;
    EXPECT_TRUE(console.take().empty()); // the format is not looked at with a list
}

TEST_F(ValueConverterTitles, PrintedTitlesTable)
{
    const struct {
        double value, thousands;
        const char* format;
        const char* expected;
    } cases[] = {
        {-0.3, 0.0, "%.0f", "0"},
        {-0.0, 0.0, "%g", "0"},
        {-0.04, 0.0, "%0.1f", "-0.0"}, // only the exact text "-0" is replaced
        {-0.4, 0.0, "%.0f dB", "-0 dB"},
        {999.9, 1.0, "%.0f", "1000"}, // not above 999.9: not divided
        {1500.0, 1.0, "%.0f", "2k"},
        {1500.0, 0.0, "%.0f", "1500"},
        {1500.0, -2.0, "%.1f", "1.5k"},
        {1500.0, NaN, "%.0f", "2k"}, // a NaN flag counts as on
        {NaN, 1.0, "%.1f", "nan"},
        {12.5, 0.0, "%%%.1f%%", "%12.5%"},
        {3.0, 0.0, "gain %+06.2f dB", "gain +03.00 dB"},
        {0.00012, 0.0, "%.2e", "1.20e-04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(title(c.value, c.thousands, CString(c.format)), c.expected) << c.format << " " << c.value;
    EXPECT_TRUE(console.take().empty());
}

TEST_F(ValueConverterTitles, RefusedFormatsPrintWithTheFallback)
{
    // Anything that would read an argument other than one double, or write through one.
    const char* const refused[] = {"%s", "%d", "%n", "%f %f", "%lf", "%Lf", "%*f", "%.*f", "%", "no number", "",
                                   "%5", "%1$f"};
    for (const char* format : refused) {
        EXPECT_FALSE(CValueConverter::isTitleFormatSafe(CString(format))) << format;
        EXPECT_EQ(title(2.5, 0.0, CString(format)), "2.5") << format;
        EXPECT_EQ(title(2500.0, 1.0, CString(format)), "2.5k") << format;
    }
    EXPECT_TRUE(console.take().empty()); // titles are drawn often: only checkTitleFormat logs

    // A 32-bit format is narrowed before it is checked: U+0125 keeps its low byte, '%'.
    const wchar_t wideInteger[] = {0x125, L'd', 0};
    EXPECT_EQ(title(7.25, 0.0, CString(wideInteger)), "7.25");
    EXPECT_EQ(title(7.3, 0.0, CString(L"%.1f Hz")), "7.3 Hz");
}

TEST_F(ValueConverterTitles, TitlesAreCutAt63Characters)
{
    const std::string long1 = title(1.0, 0.0, CString("%.70f"));
    EXPECT_EQ(long1.size(), 63u);
    EXPECT_EQ(long1.substr(0, 4), "1.00");
    // The "k" comes after the cut.
    const std::string long2 = title(2000.0, 1.0, CString("%.70f"));
    EXPECT_EQ(long2.size(), 64u);
    EXPECT_EQ(long2.back(), 'k');
}

TEST_F(ValueConverterTitles, CheckTitleFormatLogsARefusalOnce)
{
    EXPECT_EQ(str(CValueConverter::checkTitleFormat(CString("%.1f kHz"), CString("ui.ruler"))), "%.1f kHz");
    EXPECT_TRUE(console.take().empty());

    EXPECT_EQ(str(CValueConverter::checkTitleFormat(CString("%s%n"), CString("ui.ruler"))), "%g");
    const std::vector<std::string> lines = console.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'%s%n'"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("'%g'"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" // ui.ruler"), std::string::npos) << lines[0];
}

TEST(ValueConverter, NoteNamesTable)
{
    const struct {
        double frequency;
        const char* note;
        int detune;
    } cases[] = {
        {1000.0, "B5", 21},   {415.30, "G#4", 0}, {20.0, "D#0", 49},    {8.0, "C-1", -38},
        {440.0, "A4", 0},     {261.63, "C4", 0},  {246.94, "B3", 0},    {466.16, "A#4", 0},
        {880.0, "A5", 0},     {220.0, "A3", 0},   {27.5, "A0", 0},      {16.352, "C0", 0},
        {15.434, "B-1", 0},   {453.0, "A#4", -50}, {8372.02, "C9", 0}, {1.0, "C-4", -38},
    };
    for (const auto& c : cases) {
        CString note("stale");
        int detune = 99;
        CValueConverter::convertFreqToNote(c.frequency, note, detune);
        const double s = std::log(c.frequency / 440.0) * 12.0 / std::log(2.0);
        EXPECT_EQ(str(note), c.note) << c.frequency;
        EXPECT_EQ(detune, c.detune) << c.frequency;
        EXPECT_EQ(detune, static_cast<int>(std::round((s - std::round(s)) * 100.0))) << c.frequency;
    }
}

TEST(ValueConverter, FrequenciesWithoutANote)
{
    for (double frequency : {0.0, -0.0, -440.0, NaN, Inf, -Inf}) {
        CString note("A4");
        int detune = 12;
        CValueConverter::convertFreqToNote(frequency, note, detune);
        EXPECT_EQ(str(note), "") << frequency;
        EXPECT_EQ(detune, 0) << frequency;
    }
    // Below about 2e-321 Hz the ratio to A4 underflows to 0: no note either. Just above, and at
    // the largest double, there is one.
    for (double frequency : {std::numeric_limits<double>::denorm_min(), 1e-322}) {
        CString note("A4");
        int detune = 12;
        CValueConverter::convertFreqToNote(frequency, note, detune);
        EXPECT_EQ(str(note), "") << frequency;
        EXPECT_EQ(detune, 0) << frequency;
    }
    for (double frequency : {1e-300, std::numeric_limits<double>::max()}) {
        CString note;
        int detune = 99;
        CValueConverter::convertFreqToNote(frequency, note, detune);
        ASSERT_FALSE(note.isEmpty()) << frequency;
        EXPECT_NE(std::string("ABCDEFG").find(static_cast<char>(note[0])), std::string::npos) << str(note);
        EXPECT_LE(std::abs(detune), 50) << frequency;
    }
}

} // namespace
} // namespace lumo::evtest
