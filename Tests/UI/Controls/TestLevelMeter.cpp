// The lamp meter in the ruler tests' window: a vertical meter of 10 × 100 with lamps of 4 over
// the range -60..6 dB, its scale ruler and a listener: the lamp layout and the span it writes
// into the ruler, the lit areas the draw queue holds (at most five clipped strip blits a row,
// never a lamp on its own), the peak marker, the borrowed slot of a silent channel, density mode
// (decay and gain per value, one blit per run), a meter without a listener or range, and the
// threshold knob the mouse drags through the meter.
#include "CAudioVizData.h"
#include "CKnob.h"
#include "CLevelMeter.h"
#include "CLevelMeterListener.h"
#include "PixelCompare.h"
#include "TestRulerFixture.h"

#include <cmath>
#include <thread>

namespace lumo::rulertest {
namespace {

std::string levelMeterFirstLine(long error)
{
    const auto lines = errorLines(error);
    return lines.empty() ? std::string() : lines.front();
}

// A meter whose thresholds a test sets, as the threshold parameter would per channel group.
class CLevelMeterWithThresholds : public CLevelMeter {
public:
    static CObject* create() { return new CLevelMeterWithThresholds; }
    void setThreshold(int index, double value, bool current)
    {
        thresholds[index] = value;
        if (current)
            currentThresholdIndex = index;
    }
};

// The threshold knob as the meter reaches it: it journals each event with the meter's flags and
// answers with a set error.
class CLevelMeterJournalKnob : public CKnob {
public:
    static CObject* create() { return new CLevelMeterJournalKnob; }
    long init() override { return CView::init(); }
    long initChilds() override { return CView::initChilds(); }
    long onMouseMove(CAttributeMap& p) override { return note("move", p); }
    long onMousePress(CAttributeMap& p) override { return note("press", p); }
    long onMousePressR(CAttributeMap& p) override { return note("press-r", p); }
    long onMouseRelease(CAttributeMap& p) override { return note("release", p); }
    long onMouseReleaseR(CAttributeMap& p) override { return note("release-r", p); }

    long note(const char* what, CAttributeMap& p)
    {
        std::string line = what;
        for (const char* flag : {"is-from-level-meter", "is-from-level-meter-and-inverse"})
            if (CAttribute* a = valueOf(p, CString(flag)))
                line += std::string(" ") + flag + "=" + std::to_string(a->getInt(0));
        journal.push_back(line);
        return failWith;
    }

    std::vector<std::string> journal;
    long failWith = 0;
};

class LevelMeterTest : public RulerTest {
protected:
    void SetUp() override
    {
        RulerTest::SetUp();
        if (HasFatalFailure())
            return;
        registerCreator(CLevelMeter::Tag, &CLevelMeter::create, &CLevelMeter::registerHandlers);
        registerCreator(CLevelMeterListener::Tag, &CLevelMeterListener::create, &CLevelMeterListener::registerHandlers);
        registerCreator("test:threshold-meter", &CLevelMeterWithThresholds::create, &CLevelMeter::registerHandlers);
        registerCreator("test:journal-knob", &CLevelMeterJournalKnob::create, &CView::registerHandlers);
    }

    // The output meter as the product describes it, in a column of 10 × 100 at the window's left.
    CLevelMeter* makeMeter(const viewtest::Attrs& changes = {}, bool withListener = true,
                           const char* tag = CLevelMeter::Tag)
    {
        CRuler* scale = makeRuler(rulerAttrs("right"));
        if (scale == nullptr)
            return nullptr;
        viewtest::Attrs attrs = {{"placement", "overlay"},   {"width", "10"},
                                 {"height", "100"},          {"is-vertical", "true"},
                                 {"lamp-size", "4"},         {"min-max", "^range"},
                                 {"ruler-scale", "^ruler"},  {"is-update-ruler-scale", "true"},
                                 {"is-peak-shown", "true"},  {"zone-yellow", "-12"},
                                 {"zone-red", "0"},          {"combo-mode", "sum"},
                                 {"combo-mode-peak", "max"}, {"use-channel-routing", "false"},
                                 {"out-format", "%0.1f"},    {"group-selector", "ui.no-selector"},
                                 {"color", "Text"}};
        attrs = with(attrs, changes);
        CObject* object = nullptr;
        EXPECT_EQ(window->addChild(object, CString(tag), CString("meter"), false), 0);
        for (const auto& [k, v] : attrs)
            EXPECT_EQ(object->setAttribute(CString(k), CString(v), false), 0);
        EXPECT_EQ(levelMeterFirstLine(object->init()), "");
        EXPECT_EQ(levelMeterFirstLine(object->initAttrs()), "");
        if (withListener) {
            CObject* made = nullptr;
            CObject::CAttributeMap map;
            map[CString("viz-name")] = CString("plugin.modMain.modMeterOut");
            map[CString("group-selector")] = CString("ui.no-selector");
            EXPECT_EQ(levelMeterFirstLine(object->createChild(made, CString(CLevelMeterListener::Tag), CString("listener"), false,
                                                    nullptr, &map)),
                      "");
        }
        initError = levelMeterFirstLine(object->initChilds());
        layout();
        meterView = dynamic_cast<CLevelMeter*>(object);
        return meterView;
    }

    void feed(int channel, double rms, double peak, double time)
    {
        CAudioVizDataMeter record;
        record.channel = channel;
        record.level = rms;
        record.peak = peak;
        record.time = time;
        meterView->getFirstListener()->onData(CString("plugin.modMain.modMeterOut"), &record);
    }

    // Clipped strip blits of one row (x of the row's strip position), and the unclipped marks.
    struct Blits {
        std::vector<const CLevelMeter::CDrawQueueElement*> clipped;
        std::vector<const CLevelMeter::CDrawQueueElement*> marks;
    };
    Blits blitsOfRow(int rowX) const
    {
        Blits out;
        const auto& queue = meterView->getDrawQueue();
        for (int i = 0; i < queue.getCount(); ++i) {
            const auto& e = queue[i];
            if (e.imagePos.x - static_cast<int>(meterView->getLayoutRect().x) != rowX)
                continue;
            (e.hasOwnClip ? out.clipped : out.marks).push_back(&e);
        }
        return out;
    }

    CLevelMeter* meterView = nullptr;
    std::string initError;
};

TEST_F(LevelMeterTest, LampsAndTheRulerSpan)
{
    ASSERT_NE(makeMeter(), nullptr);
    EXPECT_EQ(initError, "");
    feed(0, 0.25, 0.5, 1.0);
    layout();
    EXPECT_EQ(meterView->getLampCount(), 25);
    EXPECT_EQ(meterView->getPartialLampSize(), 0);
    EXPECT_EQ(meterView->getLampCellHeight(), 4);
    EXPECT_EQ(meterView->getLampCellWidth(), 10);
    // The scale ruler takes the meter's pixel range: the minimum at the bottom.
    auto* ruler = dynamic_cast<CRuler*>(window->findObject(CString(".ruler")));
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(ruler->isEndsSetByOwner);
    EXPECT_DOUBLE_EQ(ruler->calc.coordMin, 99.0);
    EXPECT_DOUBLE_EQ(ruler->calc.coordMax, 0.0);
    // One zone colour per lamp, fully opaque.
    ASSERT_EQ(meterView->getZoneColors().getCount(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(static_cast<unsigned>(meterView->getZoneColors()[i]) >> 24, 255u) << i;
}

TEST_F(LevelMeterTest, NormalModeBlitsTheLitLamps)
{
    ASSERT_NE(makeMeter(), nullptr);
    // -12 dBFS RMS (0.25) on channel 0: 48/66 of 99 pixels is 72, lamp coordinate 17.5: lamps
    // 0..17 lit, lamp 18 half.
    feed(0, 0.25, 0.5, 1.0);
    layout();
    ASSERT_TRUE(meterView->prepareDraw());
    const Blits row = blitsOfRow(0);
    ASSERT_LE(row.clipped.size(), 5u);
    ASSERT_EQ(row.marks.size(), 1u); // the peak
    int litLamps = 0;
    for (const auto* e : row.clipped) {
        // Every blit is a strip clipped to whole lamps, never a single lamp's image.
        EXPECT_EQ(std::fmod(e->rect.height, 4.0), 0.0);
        EXPECT_DOUBLE_EQ(e->rect.width, 10.0);
        if (e->opacity == 1.0)
            litLamps += static_cast<int>(e->rect.height / 4);
        // Partial lamps show between 10 % and full.
        EXPECT_GE(e->opacity, 0.1);
    }
    EXPECT_EQ(litLamps, 18);
    // The fully lit area ends at the top of lamp 17: 100 - 18 × 4 pixels from the top.
    bool found = false;
    for (const auto* e : row.clipped)
        if (e->opacity == 1.0) {
            EXPECT_DOUBLE_EQ(e->rect.y, 28.0);
            found = true;
        }
    EXPECT_TRUE(found);
    // The peak (0.5, -6 dB) is a lamp image between the positions of the two lamps around it,
    // weighted by how far the level reaches into each.
    const double peakLamp = 54.0 / 66.0 * 99.0 / 4.0 - 0.5;
    const double frac = peakLamp - std::floor(peakLamp);
    const double y0 = 100.0 - (std::floor(peakLamp) + 1.0) * 4.0, y1 = y0 - 4.0;
    EXPECT_EQ(row.marks[0]->imagePos.y - static_cast<int>(meterView->getLayoutRect().y),
              static_cast<int>(std::lround(y0 * (1.0 - frac) + y1 * frac)));
    EXPECT_TRUE(row.marks[0]->imageLayer != nullptr);
}

TEST_F(LevelMeterTest, SilentSlotBorrowsAnEarlierActiveOne)
{
    ASSERT_NE(makeMeter(), nullptr);
    feed(0, 0.25, 0.5, 1.0);
    feed(1, 0.5, 0.5, 1.0);
    layout();
    // Two rows of 5 pixels.
    ASSERT_EQ(meterView->getLampRowCount(), 2);
    // Slot 1 goes silent: no group list, so both slots share group -1 and row 1 shows slot 0.
    meterView->getFirstListener()->channelActivity.deactivate(1);
    ASSERT_TRUE(meterView->prepareDraw());
    const Blits row0 = blitsOfRow(0), row1 = blitsOfRow(5);
    ASSERT_EQ(row0.clipped.size(), row1.clipped.size());
    for (size_t i = 0; i < row0.clipped.size(); ++i) {
        EXPECT_DOUBLE_EQ(row0.clipped[i]->rect.y, row1.clipped[i]->rect.y) << i;
        EXPECT_DOUBLE_EQ(row0.clipped[i]->opacity, row1.clipped[i]->opacity) << i;
    }
    EXPECT_EQ(row1.marks.size(), 1u);
}

TEST_F(LevelMeterTest, DensityModeDecaysAndFeeds)
{
    ASSERT_NE(makeMeter({{"is-density-mode", "true"}}), nullptr);
    feed(0, 0.25, 0.5, 1.0);
    layout();
    // Values every 25 ms: the first sets the time, the second the interval, from the third on
    // each decays by 0.1^0.025 and adds 0.25 across the two lamps around the level.
    feed(0, 0.25, 0.5, 1.025);
    feed(0, 0.25, 0.5, 1.05);
    const CArray<double, 32>* d = meterView->getDensities(0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->getCount(), 25);
    double sum = 0.0;
    for (double x : *d)
        sum += x;
    EXPECT_NEAR(sum, 0.25, 1e-12);
    EXPECT_NEAR((*d)[17] + (*d)[18], 0.25, 1e-12);
    feed(0, 0.25, 0.5, 1.075);
    sum = 0.0;
    for (double x : *d)
        sum += x;
    EXPECT_NEAR(sum, 0.25 * std::pow(0.1, 0.025) + 0.25, 1e-12);
    // One blit per run of equal intensity: unlit, lamp 17, lamp 18, unlit.
    ASSERT_TRUE(meterView->prepareDraw());
    EXPECT_EQ(blitsOfRow(0).clipped.size(), 4u);
}

TEST_F(LevelMeterTest, NothingDrawsWithoutAListenerOrRange)
{
    ASSERT_NE(makeMeter({}, false), nullptr);
    EXPECT_EQ(initError, "At least one listener object is required.");
    EXPECT_EQ(meterView->getLampRowCount(), 0);
    EXPECT_FALSE(meterView->getIsLampRowActive(0, -1));
    EXPECT_FALSE(meterView->prepareDraw());
    // The range was never bound: values normalise to the invalid mark.
    EXPECT_DOUBLE_EQ(meterView->normalizeValue(0.0, false), -0.0001);
}

TEST_F(LevelMeterTest, ABadLampSizeIsReported)
{
    ASSERT_NE(makeMeter(), nullptr);
    feed(0, 0.25, 0.5, 1.0);
    layout();
    // 0.1 at scale 1 rounds to no pixel.
    ASSERT_EQ(meterView->setAttribute(CString("lamp-size"), CString("0.1"), false), 0);
    EXPECT_EQ(errorLines(meterView->updateVisuals()).front(), "Invalid lamp height.");
}

// ---- Sectors on several renderer threads ----

// A meter across the boundary of two sector rows, painted on two threads at once, gives the
// pixels it gives painted one sector after the other, in normal and in density mode, with a lit
// area, partial lamps and the peak marker in both sectors.
TEST_F(LevelMeterTest, TwoThreadsPaintWhatOnePaints)
{
    for (const char* density : {"false", "true"}) {
        SCOPED_TRACE(std::string("density ") + density);
        ASSERT_NE(makeMeter({{"outer-border", "T80"}, {"is-density-mode", density}}), nullptr);
        ASSERT_LT(meterView->getLayoutRect().y, CSector::SectorSize);
        ASSERT_GT(meterView->getLayoutRect().y + meterView->getLayoutRect().height, CSector::SectorSize);
        for (int k = 0; k < 8; ++k)
            feed(0, k < 4 ? 0.25 : 0.6, 0.9, 1.0 + 0.025 * k);
        layout();
        ASSERT_TRUE(meterView->prepareDraw());
        ASSERT_GT(meterView->getDrawQueue().getCount(), 2);
        std::vector<std::unique_ptr<CSector>> serial, parallel;
        for (int row : {0, 1}) {
            serial.push_back(viewtest::makeSector(0, row));
            meterView->drawAll(*serial.back());
            parallel.push_back(viewtest::makeSector(0, row));
        }
        std::thread other([&] { meterView->drawAll(*parallel[1]); });
        meterView->drawAll(*parallel[0]);
        other.join();
        for (size_t i = 0; i < serial.size(); ++i) {
            EXPECT_TRUE(uitest::samePixels(parallel[i]->getDrawingRaster(), serial[i]->getDrawingRaster())) << i;
            // The meter painted something into each sector.
            const auto blank = viewtest::makeSector(0, static_cast<int>(i));
            EXPECT_FALSE(uitest::samePixels(serial[i]->getDrawingRaster(), blank->getDrawingRaster())) << i;
        }
        window->release();
        window = nullptr;
    }
}

// ---- The threshold knob ----

class LevelMeterKnobTest : public LevelMeterTest {
protected:
    // The meter with a threshold at -12 dB (index 0, current) and its knob group "gate-knob".
    void makeKnobMeter(const viewtest::Attrs& changes = {}, bool withThreshold = true)
    {
        viewtest::Attrs attrs = {{"target-knob", "^gate-knob"}, {"threshold-bridge", "ui.threshold-bridge"}};
        for (const auto& c : changes)
            attrs.push_back(c);
        auto* group = dynamic_cast<CView*>(makeObject(window != nullptr ? window : openWindow(), CView::Tag,
                                                      "gate-knob", {{"width", "10"}, {"height", "10"}}));
        ASSERT_NE(group, nullptr);
        knob = dynamic_cast<CLevelMeterJournalKnob*>(makeObject(group, "test:journal-knob", "knob-base", {}));
        ASSERT_NE(knob, nullptr);
        meter = dynamic_cast<CLevelMeterWithThresholds*>(makeMeter(attrs, true, "test:threshold-meter"));
        ASSERT_NE(meter, nullptr);
        feed(0, 0.25, 0.5, 1.0);
        if (withThreshold)
            meter->setThreshold(0, -12.0, true);
        layout();
        // The pointer as the last mouse event left it.
        ASSERT_NE(meter->getHIDInfo(), nullptr);
        meter->getHIDInfo()->x = 3.0;
        meter->getHIDInfo()->y = 7.0;
        system.pointer().clearCalls();
        takeEvents();
    }

    static CObject::CAttributeMap at(double x, double y)
    {
        CObject::CAttributeMap p;
        p[CString("x")] = x;
        p[CString("y")] = y;
        return p;
    }

    std::vector<NativePoint> warps() const
    {
        std::vector<NativePoint> out;
        for (const PointerCall& call : system.pointer().calls())
            if (call.kind == PointerCall::Warp)
                out.push_back(call.location);
        return out;
    }

    // Where the meter draws the threshold line, in window pixels along its axis.
    double drawnLineY()
    {
        EXPECT_TRUE(meter->prepareDraw());
        const auto& queue = meter->getDrawQueue();
        for (int i = 0; i < queue.getCount(); ++i)
            if (queue[i].imageLayer == nullptr)
                return meter->getLayoutRect().y + queue[i].rect.y;
        ADD_FAILURE() << "no threshold line";
        return -1.0;
    }

    CLevelMeterWithThresholds* meter = nullptr;
    CLevelMeterJournalKnob* knob = nullptr;
};

// Press, move and release reach the knob with the meter's flags; after the drag the pointer is
// warped onto the drawn line, along the axis only. The left and right buttons keep their own
// moved flags.
TEST_F(LevelMeterKnobTest, ADragGoesToTheKnobAndTheReleaseWarpsOntoTheLine)
{
    struct Case {
        const char* name;
        bool right;
        const char* inverse;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"left", false, "false", {"press is-from-level-meter=1", "move is-from-level-meter-and-inverse=0", "release"}},
        {"right, inverse", true, "true",
         {"press-r is-from-level-meter=1", "move is-from-level-meter-and-inverse=1", "release-r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeKnobMeter({{"is-threshold-inverse", c.inverse}});
        if (HasFatalFailure())
            return;
        auto press = at(5, 50), move = at(5, 40), release = at(5, 40);
        EXPECT_EQ(levelMeterFirstLine(c.right ? meter->onMousePressR(press) : meter->onMousePress(press)), "");
        EXPECT_EQ(levelMeterFirstLine(meter->onMouseMove(move)), "");
        EXPECT_TRUE(warps().empty());
        EXPECT_EQ(levelMeterFirstLine(c.right ? meter->onMouseReleaseR(release) : meter->onMouseRelease(release)), "");
        EXPECT_EQ(knob->journal, c.expected);
        const std::vector<NativePoint> moved = warps();
        ASSERT_EQ(moved.size(), 1u);
        auto* renderer = meter->getWindowRenderer();
        ASSERT_NE(renderer, nullptr);
        EXPECT_DOUBLE_EQ(moved[0].x, 3.0);
        EXPECT_DOUBLE_EQ(moved[0].y, renderer->getActualY() + drawnLineY());
        window->release();
        window = nullptr;
    }
}

// The line and the warp share one coordinate, the ruler span's start included: a meter whose
// span does not start at 0 still puts the pointer on its line.
TEST_F(LevelMeterKnobTest, TheWarpFollowsTheLineWhereverTheSpanStarts)
{
    // A scale ruler the meter does not span: its own ends, 10 pixels in from the top.
    makeKnobMeter({{"is-update-ruler-scale", "false"}});
    if (HasFatalFailure())
        return;
    auto* ruler = dynamic_cast<CRuler*>(window->findObject(CString(".ruler")));
    ASSERT_NE(ruler, nullptr);
    ruler->calc.coordMin = 90.0;
    ruler->calc.coordMax = 10.0;
    ruler->isEndsSetByOwner = true;
    const double spanStart = 10.0;
    // -12 dB at 48/66 of the span, measured from its start at the bottom.
    const double expected = spanStart + (1.0 - 48.0 / 66.0) * std::fabs(ruler->calc.coordMin - ruler->calc.coordMax);
    EXPECT_NEAR(drawnLineY() - meter->getLayoutRect().y, expected, 1e-9);
    auto p = at(5, 50);
    ASSERT_EQ(levelMeterFirstLine(meter->onMousePress(p)), "");
    ASSERT_EQ(levelMeterFirstLine(meter->onMouseMove(p)), "");
    ASSERT_EQ(levelMeterFirstLine(meter->onMouseRelease(p)), "");
    const std::vector<NativePoint> moved = warps();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_DOUBLE_EQ(moved[0].y, meter->getWindowRenderer()->getActualY() + drawnLineY());
}

// No warp for a click without a move, for a release the knob refused, or without a threshold
// (the knob is then not reached at all); the knob's error comes back with the meter's name.
TEST_F(LevelMeterKnobTest, NoWarpWithoutAMoveAFailedReleaseOrAThreshold)
{
    makeKnobMeter();
    if (HasFatalFailure())
        return;
    auto p = at(5, 50);
    ASSERT_EQ(levelMeterFirstLine(meter->onMousePress(p)), "");
    ASSERT_EQ(levelMeterFirstLine(meter->onMouseRelease(p)), "");
    EXPECT_TRUE(warps().empty());
    // Moved, but the knob refuses the release.
    ASSERT_EQ(levelMeterFirstLine(meter->onMousePress(p)), "");
    ASSERT_EQ(levelMeterFirstLine(meter->onMouseMove(p)), "");
    knob->failWith = createErrorCode(0, CString("Tests/UI/Controls/TestLevelMeter"), 1, knob->getFullName(),
                                     CString("knob refused"));
    const long error = meter->onMouseRelease(p);
    EXPECT_NE(error, 0);
    EXPECT_NE(::testing::PrintToString(errorLines(error)).find("meter"), std::string::npos);
    EXPECT_TRUE(warps().empty());
    knob->failWith = 0;
    knob->journal.clear();
    window->release();
    window = nullptr;

    makeKnobMeter({}, false);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(meter->getTargetKnob(), nullptr);
    ASSERT_EQ(levelMeterFirstLine(meter->onMousePress(p)), "");
    ASSERT_EQ(levelMeterFirstLine(meter->onMouseMove(p)), "");
    ASSERT_EQ(levelMeterFirstLine(meter->onMouseRelease(p)), "");
    EXPECT_TRUE(knob->journal.empty());
    EXPECT_TRUE(warps().empty());
}

} // namespace
} // namespace lumo::rulertest
