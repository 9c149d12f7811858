// One section at a time: the forms and their limits (the power floor of recursive sections, the
// true zeros of non-recursive ones, skipped forms), the split of a non-recursive section over the
// caller and two worker threads, and what happens when a worker cannot be had; a design whose
// first section is skipped, an unresolved rate, a negative band count and the missing arrays.
#include "FilterResponseFixture.h"
#include "CWorkerThreadPool.h"
#include "ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

// Checks how one filter section is turned into power and dB level over a geometric grid of angles,
// and how a curve is built from several sections. SectionForms calls calcResponse directly on a
// bare evaluator; its last argument says whether the section starts the curve or is combined with
// what the outputs already hold. ResponseWiring goes through the editor tree instead: attributes
// and bridges are set, the curve is made stale, and reading it with getPlot evaluates it. The
// thread tests share the worker pool and the thread start hook, so they empty the pool first and
// restore the hook when its scope ends.
LUMO_SOURCE_FILE("Tests/UI/TestFilterResponseSections")

namespace lumo::bridgetest {
namespace {

constexpr double W0 = 0.01;
constexpr double Ratio = 1.3;

// Appends to the section, so it has to be a fresh one. The denominator leaves out its leading 1:
// two values make a second-order section, and an empty list makes a non-recursive one.
void fillSection(CAudioFilterStackItem& section, std::initializer_list<double> num, std::initializer_list<double> den)
{
    for (double b : num)
        section.numCoeffs.add(b);
    for (double a : den)
        section.denCoeffs.add(a);
}

// The grid angle of point i as a range starting there computes it.
double angleAt(int i)
{
    return W0 * std::pow(Ratio, i);
}

class SectionForms : public ::testing::Test {
protected:
    // The console is a member of the fixture, so TearDown has to detach it before it is destroyed.
    void SetUp() override { CConsole::attachConsole(&console); }
    void TearDown() override { CConsole::attachConsole(nullptr); }

    CObjectKeeper<CObject*> keeper{ CFilterResponse::create() };
    // Members are initialised in declaration order; keeper has to stay above this reference, which
    // is taken from the object it holds.
    CFilterResponse& response = *static_cast<CFilterResponse*>(keeper.get());
    evtest::CaptureConsole console;
};

TEST_F(SectionForms, FormsAndTheirLimits)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Power is the squared magnitude and level is 10 log10 of it: a lone coefficient 0.5 gives
    // 0.25 and -6.02 dB. A recursive section with a zero numerator stops at 1e-200, hence 10 *
    // -200 = -2000 dB, while the empty non-recursive one reaches 0 and minus infinity.
    const struct {
        const char* name;
        std::initializer_list<double> num, den;
        int count;
        double power, level; // at every point
    } cases[] = {
        { "single FIR coefficient 0.5", { 0.5 }, {}, 10, 0.25, 10.0 * std::log10(0.25) },
        { "single FIR coefficient, one point", { 0.5 }, {}, 1, 0.25, 10.0 * std::log10(0.25) },
        { "empty FIR: a true zero", {}, {}, 10, 0.0, -inf },
        { "second order passing everything", { 1.0, 0.0, 0.0 }, { 0.0, 0.0 }, 10, 1.0, 0.0 },
        { "second order with vanishing numerator", { 0.0, 0.0, 0.0 }, { 0.3, 0.2 }, 10, 1e-200, -2000.0 },
        { "first order with vanishing numerator", { 0.0, 0.0 }, { 0.5 }, 10, 1e-200, -2000.0 },
        { "second order, one point", { 2.0, 0.0, 0.0 }, { 0.0, 0.0 }, 1, 4.0, 10.0 * std::log10(4.0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioFilterStackItem section;
        fillSection(section, c.num, c.den);
        // Prefilled with 7, a value no case expects, so that a point left unwritten shows up. As
        // the section is passed as the first one, the 7 must not enter the result either.
        std::vector<double> power(c.count, 7.0), level(c.count, 7.0);
        response.calcResponse(section, power.data(), level.data(), W0, Ratio, c.count, true);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_DOUBLE_EQ(power[i], c.power) << i;
            // The difference of two equal infinities is NaN, which would fail EXPECT_NEAR, so
            // minus infinity is compared exactly.
            if (std::isinf(c.level))
                EXPECT_EQ(level[i], c.level) << i;
            else
                EXPECT_NEAR(level[i], c.level, 1e-12) << i;
        }
    }
    // Ties the table's formula to a known decibel figure, since the expected levels are themselves
    // computed with log10.
    EXPECT_NEAR(10.0 * std::log10(0.25), -6.0206, 1e-4);
}

TEST_F(SectionForms, OtherFormsLeaveTheOutputsAlone)
{
    // A second-order denominator is evaluated with three numerator terms and a first-order one
    // with two; these combinations match neither.
    const struct {
        const char* name;
        std::initializer_list<double> num, den;
    } cases[] = {
        { "third-order denominator", { 1.0, 0.5, 0.2, 0.1 }, { 0.1, 0.1, 0.1 } },
        { "first-order denominator, three numerator terms", { 1.0, 0.5, 0.2 }, { 0.1 } },
        { "second-order denominator, two numerator terms", { 1.0, 0.5 }, { 0.1, 0.1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioFilterStackItem section;
        fillSection(section, c.num, c.den);
        std::vector<double> power(6, 7.0), level(6, 7.0);
        // Even when passed as the first section, a skipped form does not clear the outputs.
        // Whoever adds up sections must therefore not take the first one in the list for the one
        // that starts the curve.
        response.calcResponse(section, power.data(), level.data(), W0, Ratio, 6, true);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(power[i], 7.0);
            EXPECT_EQ(level[i], 7.0);
        }
    }
}

TEST_F(SectionForms, LaterSectionsMultiplyPowerAndAddLevels)
{
    // A resonance evaluated twice: two identical peaks give twice the level.
    CAudioFilterStackItem peak;
    fillSection(peak, { 1.2, -1.7, 0.6 }, { -1.8, 0.85 });
    CAudioFilterStackItem fir;
    fillSection(fir, { 1.0, 0.5 }, {});
    for (const CAudioFilterStackItem* section : { &peak, &fir }) {
        const int n = 12;
        std::vector<double> p1(n), l1(n), p2(n), l2(n);
        response.calcResponse(*section, p1.data(), l1.data(), W0, Ratio, n, true);
        response.calcResponse(*section, p2.data(), l2.data(), W0, Ratio, n, true);
        // With false the section is applied on top of the previous call's values: power p becomes
        // p * p and level l becomes l + l.
        response.calcResponse(*section, p2.data(), l2.data(), W0, Ratio, n, false);
        for (int i = 0; i < n; ++i) {
            EXPECT_DOUBLE_EQ(p2[i], p1[i] * p1[i]) << i;
            EXPECT_DOUBLE_EQ(l2[i], 2.0 * l1[i]) << i;
        }
    }
}

// Counts the threads the pool starts, passing each start on.
class CountingThreadStarts {
public:
    // The hook is a plain function without an object, so it finds the routine to pass on to in the
    // static Previous; the member keeps the same routine for the destructor to put back.
    CountingThreadStarts() : previous(replaceThreadStart(&count)) { Previous = previous; }
    ~CountingThreadStarts() { replaceThreadStart(previous); }
    CountingThreadStarts(const CountingThreadStarts&) = delete;
    CountingThreadStarts& operator=(const CountingThreadStarts&) = delete;

    // Not reset by the constructor; a test that counts sets it to zero itself.
    static inline std::atomic<int> Starts{ 0 };
    static inline bool Refuse = false;

private:
    static int count(pthread_t* thread, const pthread_attr_t* attrs, void* (*body)(void*), void* arg)
    {
        // Thread start routines report failure by their return value, as pthread_create does. A
        // refused start is not counted.
        if (Refuse)
            return EAGAIN;
        ++Starts;
        return Previous != nullptr ? Previous(thread, attrs, body, arg) : pthread_create(thread, attrs, body, arg);
    }
    static inline ThreadStartRoutine Previous = nullptr;
    ThreadStartRoutine previous;
};

TEST_F(SectionForms, NonRecursiveRangesAreSplitInThree)
{
    // The caller's third ends where job 1 begins, job 1 ends where job 2 begins.
    const struct {
        int count, job1, job2;
    } splits[] = { { 10, 3, 6 }, { 1, 0, 0 }, { 2, 0, 1 }, { 3, 1, 2 }, { 0, 0, 0 }, { 512, 170, 341 } };
    for (const auto& s : splits) {
        EXPECT_EQ(CFilterResponse::firstPointOfJob(s.count, 1), s.job1) << s.count;
        EXPECT_EQ(CFilterResponse::firstPointOfJob(s.count, 2), s.job2) << s.count;
    }

    // With no thread parked, a section over 10 points starts two new worker threads, which
    // are parked again afterwards; every point holds |1 + 0.5 e^-jw|^2 = 1.25 + cos w.
    CWorkerThreadPool::finishPersistentThreads();
    CAudioFilterStackItem fir;
    fillSection(fir, { 1.0, 0.5 }, {});
    for (int count : { 10, 1 }) {
        SCOPED_TRACE(count);
        // A power is never negative, so a point that none of the three parts wrote keeps a
        // recognisable -1.
        std::vector<double> power(count, -1.0), level(count, -1.0);
        {
            CountingThreadStarts counting;
            CountingThreadStarts::Starts = 0;
            response.calcResponse(fir, power.data(), level.data(), W0, Ratio, count, true);
            EXPECT_EQ(CountingThreadStarts::Starts.load(), count == 10 ? 2 : 0); // the second time both are parked
        }
        // Read right after calcResponse has returned: by then both workers must be back in the
        // pool, not merely done with their points.
        EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 2);
        for (int i = 0; i < count; ++i) {
            EXPECT_NEAR(power[i], 1.25 + std::cos(angleAt(i)), 1e-14) << i;
            EXPECT_NEAR(level[i], 10.0 * std::log10(1.25 + std::cos(angleAt(i))), 1e-12) << i;
        }
    }
    EXPECT_TRUE(console.take().empty());
}

TEST_F(SectionForms, AJobWithoutAThreadIsComputedByTheCaller)
{
    // No thread parked and none to be started: the pool drops both jobs; their points are
    // computed all the same, and each failure is logged.
    CWorkerThreadPool::finishPersistentThreads();
    // Ten points give each job three or four of them, so a dropped job would leave visible gaps of
    // -1.
    CAudioFilterStackItem fir;
    fillSection(fir, { 1.0, 0.5 }, {});
    std::vector<double> power(10, -1.0), level(10, -1.0);
    {
        CountingThreadStarts counting;
        CountingThreadStarts::Refuse = true;
        response.calcResponse(fir, power.data(), level.data(), W0, Ratio, 10, true);
        // Refuse is static and outlives the counting object; left set, it would make the next test
        // that installs the hook fail to start threads.
        CountingThreadStarts::Refuse = false;
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(power[i], 1.25 + std::cos(angleAt(i)), 1e-14) << i;
    const std::vector<std::string> lines = console.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Error creating thread.")), 2);
}

// ---- Through the product's wiring ----

// A designer whose first section has a form the evaluation skips, then a plain -6 dB gain.
class SkippedFirstGen : public CAudioFilterGen {
public:
    static CObject* create() { return new SkippedFirstGen; }
    // Ignores rate and parameters, so the expected curve is the same flat line whatever the band
    // is set to.
    void generate(CAudioFilterStack& stack, double, const CParams&, CDCDAWContext*) const override
    {
        CAudioFilterStackItem& odd = stack.items.add();
        fillSection(odd, { 1.0, 0.1, 0.1, 0.1 }, { 0.1, 0.1, 0.1 });
        CAudioFilterStackItem& half = stack.items.add();
        fillSection(half, { 0.5 }, {});
    }
};

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ResponseWiring : public FilterResponseTest {};

TEST_F(ResponseWiring, ASkippedFirstSectionStartsFlat)
{
    // The class name has to be registered before addInitialised can create an object of it below.
    creator("test:fltgen-skipped", &SkippedFirstGen::create, &responseHandlers(1));
    CObject* gens = addInitialised(filterShared, "audio:fltgen-array", "skipping", {});
    ASSERT_NE(addInitialised(filterShared, "test:fltgen-skipped", "skipped", {}), nullptr);
    ASSERT_NE(addInitialised(gens, "audio:fltgen-array-item", "i0", { { "index", "0" }, { "fltgen", "shared::skipped" } }),
              nullptr);
    ASSERT_EQ(firstLine(gens->initChilds()), "");
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    ASSERT_EQ(firstLine(response->setAttribute(CString("gen-array"), CString("shared::skipping"), true)), "");
    response->updateVisibleArea(20.0, 20000.0, 64);
    // The grid is evaluated twice, so that values of the first pass cannot pass for a start.
    for (int pass = 0; pass < 2; ++pass) {
        response->forceFullUpdate();
        const std::vector<double> curve = values(response->getPlot(0));
        ASSERT_EQ(curve.size(), 64u);
        const CFilterResponse::CFilterPlot* record = response->getPlotRecord(0);
        // Were the second section combined with leftovers of the first pass, the second pass would
        // give 0.25 * 0.25 = 0.0625, about -12 dB, instead of 0.25.
        for (int i = 0; i < 64; ++i) {
            EXPECT_NEAR(curve[i], 10.0 * std::log10(0.25), 1e-12) << i;
            EXPECT_DOUBLE_EQ(record->power[i], 0.25) << i;
        }
    }
    // The creator table is static and outlasts the fixture, so the test's own entry is removed.
    CObject::Creators.erase(CString("test:fltgen-skipped"));
}

TEST_F(ResponseWiring, AnUnresolvedMonitorIsAnUnreportedRate)
{
    // Differs from the 44100 the evaluator falls back to, so a rate that got through after all
    // would be noticed.
    setRate(96000.0);
    CFilterResponse* response = makeResponse("filter-response", "", "^no-such-monitor");
    ASSERT_NE(response, nullptr);
    setBand(0, 1, 1000.0, 2.0, 2.0);
    response->updateVisibleArea(20.0, 20000.0, 512);
    const std::vector<double> curve = values(response->getPlot(0));
    ASSERT_EQ(curve.size(), 512u);
    EXPECT_EQ(response->getSampleRate(), 44100.0);
    CAudioFilterStack stack;
    design(stack, 1, 1000.0, 2.0, 2.0, 44100.0);
    // The angle of the first grid point, 20 Hz: about 0.00285 at 44100, where 96000 would give
    // 0.00131.
    const double w0 = 2.0 * 3.141592653589793 * 20.0 / 44100.0;
    EXPECT_NEAR(curve[0], static_cast<double>(referenceDB(stack, w0)), 1e-9);
}

TEST_F(ResponseWiring, ANegativeBandCountIsNoBand)
{
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->getPlotCount(), 5);
    setBandCount(-2.0);
    EXPECT_EQ(response->getPlotCount(), 0);
    EXPECT_EQ(response->getSumPlot(), nullptr);
    // Curves come back once the count is positive again.
    setBandCount(2.0);
    EXPECT_EQ(response->getPlotCount(), 2);
}

TEST_F(ResponseWiring, MissingArraysAreLoggedAndKeepTheCurve)
{
    CFilterResponse* response = makeResponse();
    ASSERT_NE(response, nullptr);
    setBand(0, 1, 1000.0, 2.0, 2.0);
    response->updateVisibleArea(20.0, 20000.0, 128);
    const std::vector<double> before = values(response->getPlot(0));
    ASSERT_EQ(before.size(), 128u);
    // Drops what was logged so far, so that the message found below stems from the failed
    // evaluation.
    console.take();
    // Setting a name that leads to no array is accepted without an error; the lack is reported
    // only when a curve is evaluated.
    ASSERT_EQ(firstLine(response->setAttribute(CString("gen-array"), CString("shared::audio.none"), true)), "");
    response->forceFullUpdate();
    EXPECT_EQ(values(response->getPlot(0)), before);
    // The failed attempt still clears the stale mark, and the old values stay readable.
    EXPECT_FALSE(response->getPlotRecord(0)->stale);
    const std::vector<std::string> lines = console.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CFilterResponse :: GenArray is NULL // ui.filter-response"),
              lines.end());

    // A spline curve without its array.
    CFilterResponse* spline = makeResponse("spline-response", "points");
    ASSERT_NE(spline, nullptr);
    handle(spline, "points-param", { { "bridge", "ui.eq-freq-bridge" }, { "genname", "points" }, { "is-spline", "true" } });
    spline->updateVisibleArea(20.0, 20000.0, 128);
    console.take();
    // Only the log matters here. The console was emptied after the area was set, so the message
    // has to come from this read.
    spline->getPlot(0);
    const std::vector<std::string> splineLines = console.take();
    EXPECT_NE(std::find(splineLines.begin(), splineLines.end(),
                        "CFilterResponse :: GenArrayPoints is NULL // ui.spline-response"),
              splineLines.end());
}

} // namespace
} // namespace lumo::bridgetest
