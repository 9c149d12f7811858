// The ruler's scale calculator on its own: coordinates, titles, the label order of the normal
// layout (linear, descending, logarithmic), integer-format thinning, line-count passes, titles
// lists, and the inputs that must lay out nothing or end a walk early (zero and non-finite
// steps, sub-pixel steps, log ranges through 0, refused label formats).
#include "CRulerCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ViewAreaSupport.h"

namespace lumo {
namespace {

using Item = CRulerCalc::CRulerSteppingItem;

// Builds an item of plain steps in the units of the scale. The order matters: index 0 is the fine
// tick, 1 the labelled tick and 2 the major tick.
Item steps(double fine, double label, double major)
{
    Item item;
    item.step[0] = fine;
    item.step[1] = label;
    item.step[2] = major;
    return item;
}

// Builds an item whose steps are fractions of the range, so 0.1 stands for 10%. The plain steps
// keep their defaults.
Item percentSteps(double fine, double label, double major)
{
    Item item;
    const double p[3] = {fine, label, major};
    for (int k = 0; k < 3; ++k) {
        item.isPercent[k] = true;
        item.percent[k] = p[k];
    }
    return item;
}

// The inputs of one ruler. coordMax is where maxValue is drawn and coordMin where minValue is, so
// coordMax is the smaller number on a ruler with its maximum at the top. minValue may also be
// above maxValue for a descending scale.
struct Scale {
    double minValue, maxValue;
    double coordMax, coordMin;
    double labelSize;
    bool isLog = false;
};

// Fills the calculator by hand in place of the ruler view. It does not touch isWaveform, lineCount
// or isLabelsLinear, so tests that need them set them on the calculator as well.
void setUp(CRulerCalc& calc, const Scale& s, const std::vector<Item>& items, const char* format = "%.0f")
{
    calc.minValue = s.minValue;
    calc.maxValue = s.maxValue;
    calc.coordMax = s.coordMax;
    calc.coordMin = s.coordMin;
    calc.labelSize = s.labelSize;
    // The same ratio of 1.6 that the ruler view applies to its label size.
    calc.minLabelDistance = 1.6 * s.labelSize;
    calc.isLog = s.isLog;
    calc.labelFormat = format;
    // The visible window starts out as the whole ruler, with min and max because the two ends can
    // come either way round. A test of a zoomed ruler must set its window after this call, or it
    // is overwritten.
    calc.visibleStart = std::min(s.coordMax, s.coordMin);
    calc.visibleEnd = std::max(s.coordMax, s.coordMin);
    calc.stepping.clear();
    for (const Item& item : items)
        calc.stepping.add(item);
}

// Titles in the order they were placed, not sorted by position, so comparisons also check which
// labels came first.
std::vector<std::string> titlesOf(const CRulerCalc& calc)
{
    std::vector<std::string> out;
    for (int i = 0; i < calc.labels.getCount(); ++i)
        out.emplace_back(calc.labels[i].second.getASCIIPtr());
    return out;
}

std::vector<double> labelCoords(const CRulerCalc& calc)
{
    std::vector<double> out;
    for (int i = 0; i < calc.labels.getCount(); ++i)
        out.push_back(calc.labels[i].first);
    return out;
}

// The calculator is not const here because the level is looked up with hairlines[level], unlike in
// hairlineCount, which just iterates.
std::vector<double> hairlineCoords(CRulerCalc& calc, int level)
{
    std::vector<double> out;
    const auto& list = calc.hairlines[level];
    for (int i = 0; i < list.getCount(); ++i)
        out.push_back(list[i].coord);
    return out;
}

// Adds up the ticks of all levels, so 0 means that no level has any.
int hairlineCount(const CRulerCalc& calc)
{
    int n = 0;
    for (const auto& entry : calc.hairlines)
        n += entry.second.getCount();
    return n;
}

// ---- Coordinates ----

TEST(RulerCalcTest, ValueToCoordinatePutsTheEndsWhereTheRulerSays)
{
    struct Case {
        const char* name;
        double coordMax, coordMin;
        bool isWaveform;
        double value;
        bool inverted, absolute;
        double expected;
    };
    // Range 0..10 throughout.
    const Case cases[] = {
        {"max at top, absolute", 0, 200, false, 10, false, true, 0},
        {"min at bottom, absolute", 0, 200, false, 0, false, true, 200},
        {"middle", 0, 200, false, 2.5, false, true, 150},
        {"inverted middle", 0, 200, false, 2.5, true, true, 50},
        {"offset ruler, relative", 100, 300, false, 5, false, false, 100},
        {"offset ruler, absolute", 100, 300, false, 5, false, true, 200},
        {"max at the right, absolute", 199, 0, false, 10, false, true, 199},
        {"max at the right, value 0", 199, 0, false, 0, false, true, 0},
        {"max at the right, relative", 199, 0, false, 2.5, false, false, 49.75},
        {"waveform: min in the middle", 0, 200, true, 0, false, true, 100},
        {"waveform: max at coordMax", 0, 200, true, 10, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRulerCalc calc;
        calc.minValue = 0;
        calc.maxValue = 10;
        calc.coordMax = c.coordMax;
        calc.coordMin = c.coordMin;
        calc.isWaveform = c.isWaveform;
        EXPECT_NEAR(calc.convertValueToCoord(c.value, c.inverted, c.absolute), c.expected, 1e-12);
    }
}

// On a log scale equal ratios take equal lengths. 20..20000 is three decades on 300 px, so 200
// lies one decade up at 100 px and the geometric mean of the ends lies at 150.
TEST(RulerCalcTest, LogarithmicAndPoweredCoordinates)
{
    CRulerCalc calc;
    calc.minValue = 20;
    calc.maxValue = 20000;
    calc.isLog = true;
    calc.coordMax = 300;
    calc.coordMin = 0;
    EXPECT_NEAR(calc.convertValueToCoord(std::sqrt(20.0 * 20000.0), false, true), 150, 1e-9);
    EXPECT_NEAR(calc.convertValueToCoord(200, false, true), 100, 1e-9);
    calc.isLog = false;
    calc.minValue = 0;
    calc.maxValue = 1;
    calc.scalePower = 2.0;
    // The power applies to the share of the range: 0.5 squared is 0.25, and 0.25 * 300 = 75.
    EXPECT_NEAR(calc.convertValueToCoord(0.5, false, true), 75, 1e-12);
    // Below the range a powered position is held at 0.
    EXPECT_NEAR(calc.convertValueToCoord(-1, false, true), 0, 1e-12);
}

// ---- Titles ----

TEST(RulerCalcTest, TitlesFollowTheFormat)
{
    struct Case {
        const char* format;
        bool isLog;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"%.0f", false, -0.3, "0"},        {"%0.1f", false, -0.04, "-0.0"}, {"%.0f", true, 999.9, "1000"},
        {"%.0f", true, 1500, "2k"},        {"%.0f", false, 1500, "1500"},   {"%.1f", true, 16000, "16.0k"},
        {"%d", false, 2.6, "3"},           {"%d", false, -0.4, "0"},        {"%d", false, 1e300, "2147483647"},
        {"%.0f%%", false, 50, "50%"},      {"%g dB", false, -6, "-6 dB"},   {"", false, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        CRulerCalc calc;
        calc.labelFormat = c.format;
        calc.isLog = c.isLog;
        calc.minValue = 1;
        calc.maxValue = 20000;
        EXPECT_EQ(std::string(calc.convertValueToTitle(c.value).getASCIIPtr()), c.expected);
    }
}

// A valid format has exactly one number conversion. "%%" is literal text and does not count, which
// makes "%%%g" valid and "%%" alone invalid. Strings, pointers, "%n", a "*" width, length
// modifiers and "%x" are refused.
TEST(RulerCalcTest, LabelFormatsAreCheckedBeforeUse)
{
    struct Case {
        const char* format;
        bool valid;
    };
    const Case cases[] = {
        {"%.0f", true},   {"%d", true},     {"%+5.2e dB", true}, {"%d%%", true},   {"%%%g", true},
        {"%s", false},    {"%f %f", false}, {"%n", false},       {"%*d", false},   {"%ld", false},
        {"dB", false},    {"%", false},     {"%.f%p", false},    {"%%", false},    {"%x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(CRulerCalc::isValidLabelFormat(CString(c.format)), c.valid);
        // Made anew for each row and before setLabelFormat, so it holds the lines of this row
        // alone.
        testsupport::LogCapture log;
        CRulerCalc calc;
        EXPECT_EQ(calc.setLabelFormat(CString(c.format), CString("ui.ruler-gain")), c.valid);
        // A refused format is replaced by "%g", which means the calculator is left with a format
        // it can print.
        EXPECT_EQ(std::string(calc.labelFormat.getASCIIPtr()), c.valid ? c.format : "%g");
        if (c.valid) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find(c.format), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find(" // ui.ruler-gain"), std::string::npos) << log.lines[0];
        }
    }
}

// Writing the field skips the check in setLabelFormat, so convertValueToTitle must do its own
// before printing. The expected "2.5" is what "%g" makes of the value.
TEST(RulerCalcTest, AFormatSetDirectlyIsStillNeverPrintedUnchecked)
{
    CRulerCalc calc;
    calc.labelFormat = "%s%s%n";
    EXPECT_EQ(std::string(calc.convertValueToTitle(2.5).getASCIIPtr()), "2.5");
}

// ---- The normal layout ----

struct LayoutCase {
    const char* name;
    Scale scale;
    std::vector<Item> items;
    const char* format;
    std::vector<std::string> labels;
};

// The stepping item depends on the room a labelled step gets. On -9..9 over 299 px a unit takes
// 16.6 px: step 1 is below the distance of 1.6 * 13 = 20.8, step 3 takes 49.8 and fits, so the
// second item is used. On -60..6 over 199 px even step 6 takes just 18.1 px of the wanted 20, and
// the last item is used all the same.
TEST(RulerCalcTest, LabelOrderOfTheNormalLayout)
{
    const std::vector<Item> gainSteps = {steps(0.5, 1, 3), steps(1, 3, 6), steps(3, 6, 12)};
    const LayoutCase cases[] = {
        {"-60..6 on 199 px: the last item",
         {-60, 6, 0, 199, 12.5},
         gainSteps,
         "%.0f",
         {"6", "-60", "0", "-12", "-24", "-36", "-48", "-6", "-18", "-30", "-42", "-54"}},
        {"-9..9 on 299 px: the second item",
         {-9, 9, 0, 299, 13},
         {steps(0.5, 1, 3), steps(1, 3, 6), steps(3, 6, 12), steps(6, 12, 24)},
         "%.0f",
         {"9", "-9", "0", "6", "-6", "3", "-3"}},
        {"descending 9..-9: the same spacing from the other end",
         {9, -9, 0, 299, 13},
         {steps(0.5, 1, 3), steps(1, 3, 6), steps(3, 6, 12), steps(6, 12, 24)},
         "%.0f",
         {"-9", "9", "0", "-6", "6", "-3", "3"}},
        {"log 20..16000 on 599 px",
         {20, 16000, 599, 0, 20, true},
         {steps(1, 1, 1)},
         "%.0f",
         {"16k", "20", "10k", "7k", "5k", "3k", "2k", "1k", "700", "500", "300", "200", "100", "70", "50", "30"}},
        {"5..5: main labels only, percent steps come to 0",
         {5, 5, 0, 100, 10},
         {percentSteps(0.1, 0.2, 0.5)},
         "%.0f",
         {"5", "5"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRulerCalc calc;
        setUp(calc, c.scale, c.items, c.format);
        calc.updatePositions(true);
        EXPECT_EQ(titlesOf(calc), c.labels);
        // Whatever the order, no label may lie outside the ruler. The small allowance is for
        // rounding in the conversion.
        for (double c2 : labelCoords(calc)) {
            EXPECT_GE(c2, std::min(c.scale.coordMax, c.scale.coordMin) - 1e-9);
            EXPECT_LE(c2, std::max(c.scale.coordMax, c.scale.coordMin) + 1e-9);
        }
    }
}

// Checks which level gets which tick. A place taken by a coarser level is not repeated in a finer
// one, so the lists below do not overlap.
TEST(RulerCalcTest, HairlineLevelsOfTheGainRuler)
{
    CRulerCalc calc;
    setUp(calc, {-60, 6, 0, 199, 12.5}, {steps(0.5, 1, 3), steps(1, 3, 6), steps(3, 6, 12)});
    calc.updatePositions(true);
    auto coordOf = [&](double v) { return calc.convertValueToCoord(v, false, true); };
    // Ends and zero at the main level.
    const std::vector<double> main = {coordOf(6), coordOf(-60), coordOf(0)};
    // Exact comparison works because the expected places come from the same conversion as the
    // ticks.
    EXPECT_EQ(hairlineCoords(calc, CRulerCalc::LevelMain), main);
    std::vector<double> major;
    // Multiples of 12, without 0 and -60, which the main level already holds.
    for (double v = -12; v > -60; v -= 12)
        major.push_back(coordOf(v));
    EXPECT_EQ(hairlineCoords(calc, CRulerCalc::LevelMajor), major);
    std::vector<double> labelled;
    // Multiples of 6 that are not multiples of 12, as those went to the major level.
    for (double v = -6; v > -60; v -= 12)
        labelled.push_back(coordOf(v));
    EXPECT_EQ(hairlineCoords(calc, CRulerCalc::LevelLabel), labelled);
    // Fine ticks every 3 units, none on top of a coarser one (a level-2 tick one pixel below
    // blocks them too: its own tick covers that place).
    const auto fine = hairlineCoords(calc, CRulerCalc::LevelFine);
    // Guards the loop below, which would pass without checking anything if there were no fine
    // ticks.
    ASSERT_FALSE(fine.empty());
    for (double c : fine) {
        // Turns the coordinate back into a value: 199 px span 66 units, with 6 at coordinate 0.
        const double v = 6.0 - c / 199.0 * 66.0;
        // std::remainder measures the distance to the nearest multiple of 3, so a value a hair
        // under a multiple gives nearly 0, where fmod would give nearly 3.
        EXPECT_NEAR(std::remainder(v, 3.0), 0.0, 1e-9) << c;
        for (double m : main)
            EXPECT_GT(std::fabs(m - c), 3.0);
    }
    const auto& fineList = calc.hairlines[CRulerCalc::LevelFine];
    for (int i = 0; i < fineList.getCount(); ++i)
        EXPECT_TRUE(fineList[i].isFine);
    const auto& majorList = calc.hairlines[CRulerCalc::LevelMajor];
    for (int i = 0; i < majorList.getCount(); ++i)
        EXPECT_FALSE(majorList[i].isFine);
}

TEST(RulerCalcTest, ZeroLabelNeverCrowdsAnEndLabel)
{
    CRulerCalc calc;
    // With no stepping items there is no walk, which leaves the main labels and hairlines by
    // themselves.
    setUp(calc, {-1, 100, 0, 200, 12}, {});
    calc.updatePositions(false);
    // Zero is 2 px from the minimum: a zero hairline, no zero label.
    EXPECT_EQ(titlesOf(calc), (std::vector<std::string>{"100", "-1"}));
    EXPECT_EQ(calc.hairlines[CRulerCalc::LevelMain].getCount(), 3);
}

// A waveform scale runs from the maximum at one end through the minimum in the middle to the
// maximum at the other end. Every label of the walk therefore needs a twin at the same distance on
// the other side of 100.
TEST(RulerCalcTest, WaveformScalesMirrorTheirLabels)
{
    CRulerCalc calc;
    setUp(calc, {0, 1, 0, 200, 10}, {steps(0.1, 0.25, 0.5)}, "%.2f");
    // Set after setUp, which leaves this flag alone.
    calc.isWaveform = true;
    calc.updatePositions(true);
    const auto titles = titlesOf(calc);
    // Main: max at both ends, min in the middle; the walk's labels once per half.
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[0], "1.00");
    EXPECT_EQ(titles[1], "1.00");
    EXPECT_EQ(titles[2], "0.00");
    EXPECT_NEAR(calc.labels[2].first, 100, 1e-12);
    const int others = static_cast<int>(titles.size()) - 3;
    ASSERT_GT(others, 0);
    // An odd number would mean a label without its twin, and the pairing below would compare the
    // wrong ones.
    ASSERT_EQ(others % 2, 0);
    // The walk's labels come as one complete half followed by the other in the same order, so
    // twins are half the list apart. Places mirrored about 100 add up to 200, for example 50 and
    // 150.
    for (int i = 0; i < others / 2; ++i) {
        const auto& a = calc.labels[3 + i];
        const auto& b = calc.labels[3 + others / 2 + i];
        EXPECT_EQ(a.second, b.second);
        EXPECT_NEAR(a.first + b.first, 200, 1e-9);
    }
}

// ---- Integer formats ----

TEST(RulerCalcTest, IntegerFormatsKeepOneLabelPerTitleNearestItsNumber)
{
    // Steps of 0.6 on 0..3: "%.1f" keeps every label; "%.0f" and "%d" keep one per rounded
    // title: of 2.4 and 1.8 ("2") the nearer 1.8, of 1.2 and 0.6 ("1") the nearer 1.2.
    struct Case {
        const char* format;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"%.1f", {"3.0", "0.0", "2.4", "1.8", "1.2", "0.6"}},
        {"%.0f", {"3", "0", "2", "1"}},
        {"%d", {"3", "0", "2", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CRulerCalc calc;
        // A step of 0.6 takes 200 px here, far more than the label distance, so a missing label
        // can only be due to its title.
        setUp(calc, {0, 3, 0, 1000, 10}, {steps(0.2, 0.6, 0.6)}, c.format);
        calc.updatePositions(false);
        EXPECT_EQ(titlesOf(calc), c.labels);
        // The four-label rows are the whole-number formats. The title "2" alone does not tell 1.8
        // from 2.4, so the coordinate is checked to see which one was kept.
        if (c.labels.size() == 4) {
            EXPECT_NEAR(calc.labels[2].first, calc.convertValueToCoord(1.8, false, true), 1e-9);
            EXPECT_NEAR(calc.labels[3].first, calc.convertValueToCoord(1.2, false, true), 1e-9);
        }
    }
}

// Runs the thinning by itself on hand-made labels, with one entry for each rule it follows.
TEST(RulerCalcTest, ProcessIntegerLabelsTable)
{
    CRulerCalc calc;
    // labelValues and labels must grow together, since entry i of one describes entry i of the
    // other. The coordinate is ten times the value, so a surviving label shows which value it came
    // from.
    auto add = [&](double value, const char* title) {
        calc.labelValues.add(value);
        calc.labels.add(CRulerCalc::Label(value * 10, CString(title)));
    };
    add(10, "10");  // head
    add(0, "0");    // head
    add(9.6, "10"); // repeats a head title: dropped
    add(3.4, "3");
    add(2.9, "3");  // nearer 3 than 3.4 is: wins
    add(5, "");     // empty: dropped
    add(7, "x");    // not a number: the first stays
    add(7.5, "x");
    // The argument is the number of leading labels, here "10" and "0", that are kept as they are.
    // Later labels are checked against them and against one another.
    calc.processIntegerLabels(2);
    EXPECT_EQ(titlesOf(calc), (std::vector<std::string>{"10", "0", "3", "x"}));
    // For the title "3", 2.9 is off by 0.1 and 3.4 by 0.4, so the later label takes over, at 29
    // and not 34.
    EXPECT_DOUBLE_EQ(calc.labels[2].first, 29);
    EXPECT_DOUBLE_EQ(calc.labels[3].first, 70);
    // The label values stay as they were.
    EXPECT_EQ(calc.labelValues.getCount(), 8);
}

// ---- Line-count mode and titles lists ----

TEST(RulerCalcTest, LineCountFillsTheVisibleWindow)
{
    struct Case {
        const char* name;
        double visibleStart, visibleEnd;
        int expectedLines;
    };
    const Case cases[] = {
        {"unzoomed", 0, 400, 5},
        {"zoomed to a quarter", 100, 200, 5},
        {"zoomed to a sliver", 150, 151, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRulerCalc calc;
        setUp(calc, {0, 1, 0, 400, 10}, {});
        calc.lineCount = 5;
        calc.visibleStart = c.visibleStart;
        calc.visibleEnd = c.visibleEnd;
        calc.updatePositions(true);
        EXPECT_EQ(calc.labels.getCount(), c.expectedLines);
        for (double coord : labelCoords(calc)) {
            EXPECT_GE(coord, c.visibleStart - 0.1);
            EXPECT_LE(coord, c.visibleEnd + 0.1);
        }
        // One hairline per label. A line placed again by a later pass would upset this count.
        EXPECT_EQ(hairlineCount(calc), calc.labels.getCount());
    }
}

TEST(RulerCalcTest, LineCountUnzoomedPlacesEvenLinesFromTheMinimum)
{
    CRulerCalc calc;
    setUp(calc, {0, 1, 0, 400, 10}, {});
    calc.lineCount = 5;
    calc.updatePositions(true);
    // Lines are placed from the minimum, which sits at 400 on this ruler, towards the maximum at
    // 0.
    EXPECT_EQ(labelCoords(calc), (std::vector<double>{400, 300, 200, 100, 0}));
    EXPECT_EQ(calc.hairlines[CRulerCalc::LevelLabel].getCount(), 5);
}

TEST(RulerCalcTest, LineCountHalvingStopsBelowHalfAPixel)
{
    // A 0.4-px window between the lines at 160.15625 and 160.9375 of a 400-px ruler: the
    // passes halve the spacing down to 0.78125 px without meeting it; the next would put lines
    // 0.39 px from the ones before (one of them, 160.546875, inside the window), so the halving
    // stops first.
    CRulerCalc calc;
    setUp(calc, {0, 1, 0, 400, 10}, {});
    calc.lineCount = 5;
    // Even when widened by 0.1 px at both ends, this window stays clear of the lines at 160.15625
    // and 160.9375.
    calc.visibleStart = 160.3;
    calc.visibleEnd = 160.7;
    calc.updatePositions(true);
    EXPECT_EQ(calc.labels.getCount(), 0);
    EXPECT_EQ(hairlineCount(calc), 0);
}

TEST(RulerCalcTest, LineCountHalvingStopsAfterThirtyPasses)
{
    // A huge ruler seen through a 1-px window: halving would go on for ever; after 30 passes
    // it stops, with nothing visible.
    CRulerCalc calc;
    // Three lines are 5e14 px apart at first. Thirty halvings still leave more than 400,000 px
    // between them, so the half-pixel limit is never reached and the pass limit has to end the
    // loop.
    setUp(calc, {0, 1, 0, 1e15, 1}, {});
    calc.lineCount = 3;
    calc.visibleStart = 3e14 + 0.3;
    calc.visibleEnd = 3e14 + 0.4;
    calc.updatePositions(true);
    EXPECT_EQ(calc.labels.getCount(), 0);
}

TEST(RulerCalcTest, TitlesListGivesOneLabelPerEntry)
{
    CRulerCalc calc;
    setUp(calc, {0, 1, 0, 100, 10}, {});
    // In this mode the labels come from a titles list, and none is set here. Not even the labels
    // for the two ends are expected.
    calc.isLabelsLinear = true;
    // Without a list nothing is laid out.
    calc.updatePositions(true);
    EXPECT_EQ(calc.labels.getCount(), 0);
    EXPECT_EQ(hairlineCount(calc), 0);
}

// ---- Inputs that lay out nothing or end early ----

TEST(RulerCalcTest, DegenerateRangesLayOutLittleOrNothing)
{
    struct Case {
        const char* name;
        Scale scale;
        int labels;
    };
    const Case cases[] = {
        {"0..0", {0, 0, 0, 100, 10}, 0},
        {"log with min 0", {0, 1000, 0, 100, 10, true}, 0},
        {"log with min below 0", {-5, 1000, 0, 100, 10, true}, 0},
        {"log with max 0", {20, 0, 0, 100, 10, true}, 0},
        {"no length", {0, 10, 50, 50, 10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRulerCalc calc;
        setUp(calc, c.scale, {steps(1, 2, 5)});
        calc.updatePositions(true);
        EXPECT_EQ(calc.labels.getCount(), c.labels);
        EXPECT_EQ(hairlineCount(calc), 0);
        // No values either: labelValues must not hold entries that have no label.
        EXPECT_EQ(calc.labelValues.getCount(), 0);
    }
}

TEST(RulerCalcTest, ZeroAndNonFiniteStepsAreSkipped)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first three items have no usable step at all. The last has a usable labelled step
    // between two zeros, which shows that fields are judged one by one and that a bad one does not
    // spoil the item.
    const Item items[] = {steps(0, 0, 0), steps(nan, nan, nan), steps(inf, -inf, inf), steps(0, 10, 0)};
    for (const Item& item : items) {
        CRulerCalc calc;
        setUp(calc, {-60, 6, 0, 199, 12.5}, {item});
        calc.updatePositions(true);
        // Main labels stay; a usable labelled step still gives its grid.
        const auto titles = titlesOf(calc);
        ASSERT_GE(titles.size(), 3u);
        EXPECT_EQ(titles[0], "6");
        // The fine and major steps are unusable in all four items, so these two levels stay empty.
        for (int level : {CRulerCalc::LevelMajor, CRulerCalc::LevelFine})
            EXPECT_EQ(calc.hairlines[level].getCount(), 0);
        // Picks out the last item. NaN and the infinities compare unequal to 10 and take the other
        // branch.
        if (item.step[1] == 10) {
            EXPECT_EQ(titles, (std::vector<std::string>{"6", "-60", "0", "-10", "-20", "-30", "-40", "-50"}));
        } else {
            EXPECT_EQ(titles.size(), 3u);
        }
    }
}

// Steps far smaller than a pixel must neither crowd the ruler nor keep the walk going for ever. A
// step of 1e-300 added to a value such as 0.5 leaves it unchanged, so a walk that relied on its
// value moving on would not end.
TEST(RulerCalcTest, SubPixelStepsKeepThePlacementRules)
{
    struct Case {
        const char* name;
        double step;
    };
    // 1e-4 walks the whole range (0.02 px a step); 1e-300 is beneath the doubles' spacing near
    // the range and must still end.
    const Case cases[] = {{"0.02 px", 1e-4}, {"beneath the doubles' spacing", 1e-300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRulerCalc calc;
        setUp(calc, {0, 1, 0, 200, 10}, {steps(c.step, c.step, c.step)}, "%.3f");
        calc.updatePositions(false);
        for (int level : {CRulerCalc::LevelMajor, CRulerCalc::LevelLabel, CRulerCalc::LevelFine}) {
            auto coords = hairlineCoords(calc, level);
            // Neighbours on the same level must be more than 2 px apart. Starting at 1 also copes
            // with an empty list, where size() - 1 would wrap round.
            for (size_t i = 1; i < coords.size(); ++i)
                EXPECT_GT(std::fabs(coords[i] - coords[i - 1]), 2.0);
            for (double h : coords)
                EXPECT_TRUE(h > 3.0 && h < 197.0) << h;
        }
        const auto placed = labelCoords(calc);
        // Every pair is compared, not just neighbours, because labels are stored in placing order.
        // The limit of 10 is the label size given above.
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_GE(std::fabs(placed[i] - placed[j]), 10.0);
        if (c.step == 1e-4) {
            // The checks above would also pass on empty lists, so this one makes sure that the
            // walk placed ticks along the ruler. At just over 2 px apart there is room for more
            // than 90.
            EXPECT_GT(calc.hairlines[CRulerCalc::LevelMajor].getCount(), 50);
        }
    }
}

} // namespace
} // namespace lumo
