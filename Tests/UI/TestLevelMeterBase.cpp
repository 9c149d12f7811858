// The level meter base: the value texts (the -300 limit, the dropped minus of a printed zero, the
// 32-byte buffer), the checked output format, the exported sums in their order with the peak
// combination, the per-slot texts with unavailable slots copied from the first available one,
// raw data, the required listener, "accept-single-band" and freezing through events.
#include "LevelMeterFixture.h"

namespace lumo::bridgetest {
namespace {

TEST_F(LevelMeterBaseTest, FormatValue)
{
    CJournalMeterBase* base = makeBase({});
    ASSERT_NE(base, nullptr);
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{-300.5, "-inf"}, {-400.0, "-inf"}, {-300.0, "-300.0"}, {-0.04, "0.0"},
                          {-0.06, "-0.1"},  {0.04, "0.0"},    {6.25, "6.2"},      {-12.0, "-12.0"}};
    for (const Case& c : cases)
        EXPECT_EQ(str(base->formatValue(c.value)), c.text) << c.value;
    // A longer text is cut to 31 characters.
    ASSERT_EQ(base->setAttribute(CString("out-format"), CString("%0.30f"), false), 0);
    ASSERT_EQ(base->init(), 0);
    EXPECT_EQ(str(base->formatValue(1.0)), std::string("1.") + std::string(29, '0'));
}

TEST_F(LevelMeterBaseTest, OutputFormatIsChecked)
{
    struct Case {
        const char* format;
        bool valid;
    };
    const Case cases[] = {{"%0.1f", true},  {"%g", true},     {"%+08.3e dB", true}, {"%0.1f%%", true},
                          {"%%%G", true},   {"%s", false},    {"%d", false},        {"%f %f", false},
                          {"", false},      {"level", false}, {"%n", false},        {"%*f", false},
                          {"%.*f", false},  {"%", false},     {"%0.1f%", false},    {"%%", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        CJournalMeterBase* base = makeBase({{"out-format", c.format}});
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(str(base->getOutFormat()), c.valid ? c.format : "%g");
        base->release();
    }

    // The refused format is logged; the values print with "%g".
    console.take();
    CJournalMeterBase* base = makeBase({{"out-format", "%s%s%s"}});
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(str(base->getOutFormat()), "%g");
    EXPECT_EQ(str(base->formatValue(-8.5)), "-8.5");
    bool logged = false;
    for (const std::string& line : console.take())
        logged = logged || line.find("%s%s%s") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(LevelMeterBaseTest, ExportedSumsAndSlotTexts)
{
    struct Case {
        const char* name;
        const char* peakMode;
        const char* raw;
        const char* sumPeak;
        const char* sumValue;
    };
    // Slots with levels 0.5 and 0.25 and peaks 0.8 and 0.4: the mean level 0.375 (-8.5 dB); the peak
    // is the smaller with "min" and the larger with any other mode.
    const Case cases[] = {{"max", "max", "false", "-1.9", "-8.5"},
                          {"min", "min", "false", "-8.0", "-8.5"},
                          {"sum takes the larger", "sum", "false", "-1.9", "-8.5"},
                          {"raw", "max", "true", "0.8", "0.4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CJournalMeterBase* base = makeBase({{"combo-mode-peak", c.peakMode}, {"is-raw-data", c.raw}});
        CLevelMeterListener* listener = listenerOf(base);
        ASSERT_NE(listener, nullptr);
        base->exports.clear();
        feed(listener, 0, 0, 0.5, 0.8);
        feed(listener, 1, 0, 0.25, 0.4);
        ASSERT_GE(base->exports.size(), 2u);
        // The peak is set before the level, every time.
        const Strings last(base->exports.end() - 2, base->exports.end());
        EXPECT_EQ(last, (Strings{std::string("sum-peak ") + c.sumPeak, std::string("sum-value ") + c.sumValue}));
        EXPECT_EQ(base->getActiveChannelCount(), 2);
        base->release();
    }
}

TEST_F(LevelMeterBaseTest, UnavailableSlotsCopyTheFirstAvailable)
{
    CJournalMeterBase* base = makeBase({});
    CLevelMeterListener* listener = listenerOf(base);
    ASSERT_NE(listener, nullptr);
    feed(listener, 2, 0, 0.25, 0.25);
    feed(listener, 0, 0, 0.5, 0.5);
    EXPECT_EQ(listValues(), (std::vector<std::string>{"-6.0", "-6.0", "-12.0"}));
    // With peaks exported.
    CJournalMeterBase* peaks = makeBase({{"is-export-peaks", "true"}});
    feed(listenerOf(peaks), 1, 0, 0.1, 1.0);
    EXPECT_EQ(listValues(), (std::vector<std::string>{"0.0", "0.0"}));

    // No available slot: both sums read "-inf" and the list keeps its texts.
    listenerOf(base)->onClear();
    EXPECT_EQ(str(base->getStringAttribute(CString("sum-peak"))), "-inf");
    EXPECT_EQ(str(base->getStringAttribute(CString("sum-value"))), "-inf");
    EXPECT_EQ(base->getActiveChannelCount(), 0);
    EXPECT_EQ(listValues(), (std::vector<std::string>{"0.0", "0.0"}));
}

TEST_F(LevelMeterBaseTest, AListenerIsRequired)
{
    std::string error;
    CJournalMeterBase* base = makeBase({}, false, &error);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(error, "At least one listener object is required.");
    // Such a view exports nothing and reports no value.
    base->exports.clear();
    EXPECT_EQ(base->exportValues(), 0);
    EXPECT_EQ(base->exports, Strings());
    EXPECT_EQ(base->getFirstListener(), nullptr);
}

TEST_F(LevelMeterBaseTest, SingleBandAndItsDefault)
{
    CJournalMeterBase* given = makeBase({});
    EXPECT_EQ(given->acceptSingleBand, -1);
    ASSERT_EQ(given->setAttribute(CString("accept-single-band"), CString("2"), true), 0);
    EXPECT_EQ(given->acceptSingleBand, 2);
    // A hand-made description without the attribute takes band 0 only.
    CObject* holder = nullptr;
    ASSERT_EQ(rootView->addChild(holder, CString("test:journal-meter-base"), CString("bare"), false), 0);
    ASSERT_EQ(holder->setAttribute(CString("group-selector"), CString("ui.groupsel"), false), 0);
    ASSERT_EQ(firstLine(holder->init()), "");
    EXPECT_EQ(dynamic_cast<CLevelMeterBase*>(holder)->acceptSingleBand, 0);
}

TEST_F(LevelMeterBaseTest, FreezeAndGroupChange)
{
    CJournalMeterBase* base = makeBase({});
    CLevelMeterListener* listener = listenerOf(base);
    ASSERT_NE(listener, nullptr);
    CObject* source = addInitialised(ui, "test:folder", "freezer", {{"is-active", "true"}});
    feed(listener, 0, 0, 0.5, 0.5);
    CObject::CAttributeMap params;
    params[CString("state")] = CString("false");
    params[CString("source")] = CString("ui.freezer");
    ASSERT_EQ(firstLine(base->runEvent(CString("freeze"), params)), "");
    EXPECT_TRUE(listener->getIsFrozen());
    feed(listener, 0, 0, 0.125, 0.125);
    CLevelDB v = 0;
    EXPECT_TRUE(listener->getChannelValue(0, false, v));
    EXPECT_NEAR(v, db(0.5), 1e-12);
    // A group change unfreezes (which clears) and switches the source off.
    CObject::CAttributeMap none;
    ASSERT_EQ(firstLine(base->runEvent(CString("group-change"), none)), "");
    EXPECT_FALSE(listener->getIsFrozen());
    EXPECT_FALSE(listener->getChannelValue(0, false, v));
    EXPECT_FALSE(source->getBoolAttribute(CString("is-active")));
}

} // namespace
} // namespace lumo::bridgetest
