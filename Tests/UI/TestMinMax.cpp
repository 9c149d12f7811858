// The value range on the real engine side: its ends from "min" and "max" with the double
// epsilon as the threshold of a change, the settings read once at init, and the ends taken from
// a pair of handles or from one handle's whole range, 0 to 0 while a followed handle is inactive.
#include "CMinMax.h"
#include "ParamLayerObjectsFixture.h"

#include <algorithm>
#include <cmath>

// Checks a range object through its getters and through the "min-max-ready" and "min-max-update"
// events it sends, which are journalled and emptied with takeEvents between steps. Its ends come
// from attributes, or from child handles bound to elements of the Gain parameter, whose values the
// tests move with setGain. Handles are recognised by name and take effect when they are added,
// released or change activity, so the order in which a test adds them matters. Because the journal
// accumulates, each expectation covers everything sent since the previous takeEvents.
LUMO_SOURCE_FILE("Tests/UI/TestMinMax")

namespace lumo::bridgetest {
namespace {

class MinMaxTest : public ParamLayerObjectsTest {
protected:
    static CObjectHandlers& rangeHandlers()
    {
        // Static, since the creator entry made in SetUp keeps a pointer to it.
        static CObjectHandlers table;
        return table;
    }

    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        CMinMax::registerHandlers(rangeHandlers());
        creator(CMinMax::Tag, &CMinMax::create, &rangeHandlers());
        gainBridge = bridge("gain", Gain);
        // Drops whatever the set-up wrote, so that the later checks for an empty console see only
        // the test's own output.
        console.take();
    }
    void TearDown() override
    {
        ParamLayerObjectsTest::TearDown();
        // The Creators map is static and outlives the fixture, so the tag is removed for the tests
        // that follow.
        CObject::Creators.erase(CString(CMinMax::Tag));
    }

    // A range under ui, its "min-max-ready" and "min-max-update" journalled from its creation on.
    CMinMax* range(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        const std::string full = std::string("ui.") + name;
        // Watching goes by path, so it can start before the object exists; started after creation,
        // it would miss the events sent while the range is being built.
        watch(full.c_str(), "min-max-ready");
        watch(full.c_str(), "min-max-update");
        return dynamic_cast<CMinMax*>(addInitialised(ui, CMinMax::Tag, name, attrs));
    }

    // Gain's elements 0 and 1 of group 0.
    void setGain(double first, double second)
    {
        // Both values travel in one change beginning at element 0, which is why a pair of handles
        // on elements 0 and 1 can move both ends with a single update.
        gainBridge->onParamChange(change(gainInfo.storageInfo, 0, 0, { first, second }));
    }

    CParamBridge* gainBridge = nullptr;
};

TEST_F(MinMaxTest, AChangeOfAnEndIsOneBeyondTheDoubleEpsilon)
{
    const double eps = 2.220446049250313e-16;
    // The difference must be strictly greater than the epsilon. The finest rows start at 0, where
    // such steps can be represented; near 6 neighbouring doubles are already about 8.9e-16 apart,
    // so there any different value counts as a change.
    const struct {
        const char* name;
        const char* attribute;
        double start;
        const char* text;
        bool sent;
        double after;
    } cases[] = {
        { "same value", "min", 0.0, "0", false, 0.0 },
        { "exactly the epsilon", "min", 0.0, "2.220446049250313e-16", false, 0.0 },
        { "just beyond the epsilon", "min", 0.0, "3e-16", true, 3e-16 },
        { "1e-10 away", "max", 6.0, "6.0000000001", true, 6.0000000001 },
        { "a negative step", "max", 0.0, "-3e-16", true, -3e-16 },
        { "not a number reads 0", "max", 5.0, "abc", true, 0.0 },
        { "not a number at 0", "min", 0.0, "abc", false, 0.0 },
        { "a large value", "max", -60.0, "1e300", true, 1e300 },
    };
    EXPECT_EQ(eps, CMinMax::RangeEpsilon);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMinMax* r = range("r", {});
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(firstLine(r->setAttribute(CString(c.attribute), c.start, true)), "");
        // Discards the update that setting the start value may have sent, leaving only the effect
        // of the text below.
        takeEvents();
        ASSERT_EQ(firstLine(r->setAttribute(CString(c.attribute), CString(c.text), true)), "");
        EXPECT_EQ(takeEvents(), c.sent ? Strings{ "min-max-update" } : Strings{});
        // Compared exactly: a step within the threshold is not stored either, so "exactly the
        // epsilon" still reads 0.0.
        EXPECT_EQ(std::string(c.attribute) == "min" ? r->getMin() : r->getMax(), c.after);
        r->release();
    }
}

TEST_F(MinMaxTest, SettingsAreReadOnceAndReadyFollowsTheChildren)
{
    CMinMax* fixed = range("fixed", { { "min", "20" }, { "max", "16000" }, { "is-log", "true" }, { "scale-power", "1.0" } });
    ASSERT_NE(fixed, nullptr);
    // The attributes reach their handlers while the object is built, before the children stage.
    EXPECT_EQ(takeEvents(), (Strings{ "min-max-update", "min-max-update", "min-max-ready" }));
    EXPECT_EQ(fixed->getMin(), 20.0);
    EXPECT_EQ(fixed->getMax(), 16000.0);
    EXPECT_TRUE(fixed->getIsLog());
    EXPECT_EQ(fixed->getScalePower(), 1.0);
    // Setting it later succeeds without an error, yet the getter keeps the value read at init.
    ASSERT_EQ(firstLine(fixed->setAttribute(CString("scale-power"), 3.0, true)), "");
    ASSERT_EQ(firstLine(fixed->setAttribute(CString("is-log"), CString("false"), true)), "");
    EXPECT_EQ(fixed->getScalePower(), 1.0);
    EXPECT_TRUE(fixed->getIsLog());

    CMinMax* bare = range("bare", {});
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getScalePower(), 0.0);
    EXPECT_FALSE(bare->getIsLog());
    // With no handle at all a range counts as active.
    EXPECT_TRUE(bare->isActive());
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(MinMaxTest, APairOfHandlesDecidesTheRangeWhileBothAreActive)
{
    CMinMax* r = range("spectrum", { { "min", "-36" }, { "max", "36" } });
    ASSERT_NE(r, nullptr);
    CUIParam* lo = handle(r, "ui-param-min", { { "bridge", "ui.gain" }, { "element", "0" } });
    ASSERT_NE(lo, nullptr);
    takeEvents();
    // One handle alone leaves the attributes in charge, updates included.
    setGain(4, 5);
    EXPECT_EQ(r->getMin(), -36.0);
    EXPECT_EQ(r->getMax(), 36.0);
    EXPECT_EQ(takeEvents(), Strings{});

    CUIParam* hi = handle(r, "ui-param-max", { { "bridge", "ui.gain" }, { "element", "1" } });
    ASSERT_NE(hi, nullptr);
    // Gain already holds 4 and 5 from the call above, and the second handle's arrival alone
    // applies them, with no new parameter change.
    EXPECT_EQ(r->getMin(), 4.0);
    EXPECT_EQ(r->getMax(), 5.0);
    EXPECT_EQ(takeEvents(), Strings{ "min-max-update" });
    EXPECT_TRUE(r->isActive());

    // Both ends move: one update; an unchanged value: none.
    setGain(2, 8);
    EXPECT_EQ(r->getMin(), 2.0);
    EXPECT_EQ(r->getMax(), 8.0);
    EXPECT_EQ(takeEvents(), Strings{ "min-max-update" });
    setGain(2, 8);
    EXPECT_EQ(takeEvents(), Strings{});

    // Either handle going inactive empties the range; coming back restores the parameters'.
    for (CUIParam* handleOff : { lo, hi }) {
        SCOPED_TRACE(str(handleOff->getName()));
        // Element -1 makes the handle inactive.
        ASSERT_EQ(firstLine(handleOff->setAttribute(CString("element"), -1, true)), "");
        EXPECT_EQ(r->getMin(), 0.0);
        EXPECT_EQ(r->getMax(), 0.0);
        EXPECT_EQ(takeEvents(), Strings{ "min-max-update" });
        EXPECT_FALSE(r->isActive());
        // Each handle returns to its own element, 0 for the lower end and 1 for the upper;
        // swapping them would swap the ends.
        ASSERT_EQ(firstLine(handleOff->setAttribute(CString("element"), handleOff == lo ? 0 : 1, true)), "");
        EXPECT_EQ(r->getMin(), 2.0);
        EXPECT_EQ(r->getMax(), 8.0);
        EXPECT_EQ(takeEvents(), Strings{ "min-max-update" });
        EXPECT_TRUE(r->isActive());
    }

    // A later attribute holds until the next parameter update.
    ASSERT_EQ(firstLine(r->setAttribute(CString("min"), -1.0, true)), "");
    EXPECT_EQ(r->getMin(), -1.0);
    setGain(3, 8);
    EXPECT_EQ(r->getMin(), 3.0);
    // One update for the attribute taking the minimum from 2 to -1, one for the parameter taking
    // it from -1 to 3; the maximum stays at 8 throughout.
    EXPECT_EQ(takeEvents(), (Strings{ "min-max-update", "min-max-update" }));
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(MinMaxTest, ARangeHandleGivesTheWholeDisplayRangeAndOutranksThePair)
{
    CMinMax* r = range("whole", { { "min", "-9" }, { "max", "9" } });
    ASSERT_NE(r, nullptr);
    ASSERT_NE(handle(r, "ui-param-min", { { "bridge", "ui.gain" }, { "element", "0" } }), nullptr);
    ASSERT_NE(handle(r, "ui-param-max", { { "bridge", "ui.gain" }, { "element", "1" } }), nullptr);
    // Gain's starting values for elements 0 and 1, since setGain has not been called in this test.
    EXPECT_EQ(r->getMin(), 1.0);
    EXPECT_EQ(r->getMax(), 2.0);
    CUIParam* whole = handle(r, "ui-param-param-min-max", { { "bridge", "ui.gain" } });
    ASSERT_NE(whole, nullptr);
    // 0 to 10 is the display range of the parameter, not a pair of its values, and it replaces the
    // 1 and 2 that the pair gave.
    EXPECT_EQ(r->getMin(), 0.0);
    EXPECT_EQ(r->getMax(), 10.0);
    takeEvents();
    // The pair would now give 6 and 7. The display range does not depend on the values, so nothing
    // moves and no update is sent.
    setGain(6, 7);
    EXPECT_EQ(r->getMin(), 0.0);
    EXPECT_EQ(r->getMax(), 10.0);
    EXPECT_EQ(takeEvents(), Strings{});
    // The range handle's activity does not count for the range's users.
    ASSERT_EQ(firstLine(whole->setAttribute(CString("element"), -1, true)), "");
    EXPECT_EQ(r->getMin(), 0.0);
    EXPECT_EQ(r->getMax(), 0.0);
    EXPECT_EQ(takeEvents(), Strings{ "min-max-update" });
    // Unlike the pair, an inactive range handle empties the ends to 0 while the range itself still
    // reports active.
    EXPECT_TRUE(r->isActive());
    // A handle of another name is ignored.
    CMinMax* other = range("other", { { "min", "-9" }, { "max", "9" } });
    ASSERT_NE(other, nullptr);
    ASSERT_NE(handle(other, "ui-param-low", { { "bridge", "ui.gain" } }), nullptr);
    ASSERT_NE(handle(other, "ui-param-high", { { "bridge", "ui.gain" } }), nullptr);
    EXPECT_EQ(other->getMin(), -9.0);
    EXPECT_EQ(other->getMax(), 9.0);
}

TEST_F(MinMaxTest, AReleasedHandleIsForgotten)
{
    CMinMax* r = range("r", { { "min", "-9" }, { "max", "9" } });
    ASSERT_NE(r, nullptr);
    CUIParam* lo = handle(r, "ui-param-min", { { "bridge", "ui.gain" }, { "element", "0" } });
    ASSERT_NE(handle(r, "ui-param-max", { { "bridge", "ui.gain" }, { "element", "1" } }), nullptr);
    ASSERT_NE(lo, nullptr);
    ASSERT_EQ(firstLine(lo->setAttribute(CString("element"), -1, true)), "");
    EXPECT_FALSE(r->isActive());
    // Only the upper handle remains, and one handle of a pair decides neither the ends nor the
    // activity, so the range is active again.
    lo->release();
    EXPECT_TRUE(r->isActive());
    takeEvents();
    setGain(6, 7);
    // Element 1 went to 7, but the lone upper handle does not pass it on.
    EXPECT_EQ(takeEvents(), Strings{});
}

TEST_F(MinMaxTest, ANormalizedPositionReadsTheScaleItDescribes)
{
    CMinMax* freq = range("freq", { { "min", "20" }, { "max", "16000" }, { "is-log", "true" }, { "scale-power", "1.0" } });
    CMinMax* gain = range("gain", { { "min", "-9" }, { "max", "9" }, { "scale-power", "1.0" } });
    CMinMax* curved = range("curved", { { "min", "0" }, { "max", "100" }, { "scale-power", "2.0" } });
    ASSERT_NE(freq, nullptr);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(curved, nullptr);
    // Worked values: the linear gain at 0.75 gives -9 + 0.75 * 18 = 4.5; the curve with power 2 at
    // 0.25 gives 100 * 0.25^(1/2) = 50; the logarithmic range at 0.5 gives 20 * 800^0.5, about
    // 565.7, the geometric mean of its ends. A position of -0.5 gives the lower end.
    const struct {
        CMinMax* range;
        double position;
        double value;
    } cases[] = {
        { freq, 0.0, 20.0 },   { freq, 1.0, 16000.0 }, { freq, 0.5, std::sqrt(20.0 * 16000.0) },
        { gain, 0.0, -9.0 },   { gain, 0.5, 0.0 },     { gain, 0.75, 4.5 },
        { curved, 0.25, 50.0 }, { curved, 1.0, 100.0 }, { curved, -0.5, 0.0 },
    };
    // The tolerance grows with the expected value, about 1.6e-5 at 16000, and does not fall below
    // 1e-9, so that the rows expecting 0 can still pass.
    for (const auto& c : cases)
        EXPECT_NEAR(c.range->getValueAtNormalizedPos(c.position), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)))
            << c.position;
}

} // namespace
} // namespace lumo::bridgetest
