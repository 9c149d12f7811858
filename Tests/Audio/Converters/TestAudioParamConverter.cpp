// The converter bases: the linear mapping, the rounded one, the logarithmic one with its power
// curve and split, and what initialisation reads from the attributes.
#include "CAudioParamConverterLog.h"
#include "CAudioParamConverterRound.h"
#include "ParamTestSupport.h"

#include <cmath>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;

// A creatable converter of the tests over one of the bases: the text operations are not
// what these tests look at.
template <class Base>
class CTexts : public Base {
public:
    static CObject* create() { return new CTexts; }
    // Reports failure and 0.0 for whatever text it gets; the mappings under test do not pass
    // through text.
    double convertStringToReal(const CAudioParamInfo&, int, const CString&, bool* ok) const override
    {
        if (ok != nullptr)
            *ok = false;
        return 0.0;
    }
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override
    {
        return convertStringToReal(info, component, text, ok);
    }
    CString convertRealToString(const CAudioParamInfo&, int, double, const CAudioParamData*, int) const override
    {
        return CString();
    }
};

using CLinear = CTexts<CAudioParamConverter>;
using CRound = CTexts<CAudioParamConverterRound>;
using CLog = CTexts<CAudioParamConverterLog>;

class AudioParamConverterTest : public ParamModelTest {
protected:
    void SetUp() override
    {
        ParamModelTest::SetUp();
        // The three test tags share this one table, which is filled before its address goes into
        // the registry.
        CAudioParamConverter::registerHandlers(handlers);
        CObject::Creators[CString("test:linear")] = CObject::CObjectCreator{ &CLinear::create, &handlers };
        CObject::Creators[CString("test:round")] = CObject::CObjectCreator{ &CRound::create, &handlers };
        CObject::Creators[CString("test:log")] = CObject::CObjectCreator{ &CLog::create, &handlers };
    }
    void TearDown() override
    {
        // The entries point at the handlers member, so they have to leave the static registry
        // while the fixture still exists.
        for (const char* tag : { "test:linear", "test:round", "test:log" })
            CObject::Creators.erase(CString(tag));
        ParamModelTest::TearDown();
    }

    // A converter made under "audio.paramcvt" with the attributes, through every phase.
    static long make(CAudioParamConverter*& out, const char* tag, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        // Starting from null means that out ends up null both when no child was produced and when
        // the child is not a converter, since dynamic_cast gives null for either. The error goes
        // back to the caller to assert on.
        CObject* child = nullptr;
        const long error = makeChild(child, CObject::SharedObject->findObject(CString("audio.paramcvt")), tag, name,
                                     attrs);
        out = dynamic_cast<CAudioParamConverter*>(child);
        return error;
    }

    // A one-component description of that range.
    static void range(CAudioParamInfo& info, double lo, double hi)
    {
        // The tests reuse one description for many cases, so old bounds are dropped first;
        // otherwise component 0 would still carry those of the first case.
        info.minValues.clear();
        info.maxValues.clear();
        info.minValues.add(lo);
        info.maxValues.add(hi);
    }

    CObjectHandlers handlers;
};

// One expected pair: a position on the automation travel and the real value it stands for between
// lo and hi. lo above hi means that the value falls as the position rises.
struct Mapping {
    double lo;
    double hi;
    double automation;
    double real;
};

TEST_F(AudioParamConverterTest, LinearMappingGoesBothWaysWithoutClamping)
{
    CAudioParamConverter* linear = nullptr;
    ASSERT_EQ(firstLine(make(linear, "test:linear", "linear", {})), "");
    // The mapping is lo + (hi - lo) * automation. From 10 to 0 at 0.25 that is 10 - 2.5 = 7.5, and
    // from -5 to 5 at 1.5 it is 10, which lies past hi and stays there. These numbers are exact in
    // binary, so EXPECT_EQ can compare them without a tolerance.
    const Mapping cases[] = {
        { 0, 10, 0.25, 2.5 }, { 10, 0, 0.25, 7.5 }, { -5, 5, 1.5, 10 }, { 0, 10, -0.5, -5 },
    };
    CAudioParamInfo info;
    for (const Mapping& c : cases) {
        range(info, c.lo, c.hi);
        EXPECT_EQ(linear->convertAutomationToReal(info, 0, c.automation), c.real) << c.lo << " " << c.hi;
        EXPECT_EQ(linear->convertRealToAutomation(info, 0, c.real), c.automation) << c.lo << " " << c.hi;
        EXPECT_EQ(linear->convertAutomationToDisplay(info, 0, c.automation), c.real);
    }
}

TEST_F(AudioParamConverterTest, RoundMapsPositionsToWholeValuesHalvesAwayFromZero)
{
    CAudioParamConverter* round = nullptr;
    ASSERT_EQ(firstLine(make(round, "test:round", "round", {})), "");
    // The linear result is rounded: 0.25 of 0 to 10 is 2.5 and becomes 3, while 0.24 gives 2.4 and
    // becomes 2. From -10 to 0 the position 0.25 gives -7.5, which becomes -8 and not -7, since
    // halves move away from zero.
    const Mapping cases[] = {
        { 0, 10, 0.25, 3 }, { 0, 10, 0.24, 2 }, { -10, 0, 0.25, -8 }, { 0, 4, 1, 4 },
    };
    CAudioParamInfo info;
    for (const Mapping& c : cases) {
        range(info, c.lo, c.hi);
        EXPECT_EQ(round->convertAutomationToReal(info, 0, c.automation), c.real) << c.automation;
        EXPECT_EQ(round->convertAutomationToDisplay(info, 0, c.automation), c.real) << c.automation;
    }
    range(info, 0, 10);
    EXPECT_DOUBLE_EQ(round->convertRealToAutomation(info, 0, 3), 0.3) << "back without rounding";
    // Had the way back rounded its input as well, 2.5 would have become 3 and the position 0.3.
    EXPECT_EQ(round->convertRealToAutomation(info, 0, 2.5), 0.25);
}

TEST_F(AudioParamConverterTest, LogMapsOnALogarithmicScaleWithPowerAndSplit)
{
    struct Case {
        const char* power;
        const char* threshold;
        double lo;
        double hi;
        double automation;
        double real;
    };
    // 20 * sqrt(1000) is about 632.46, the geometric middle of 20 to 20000: half the travel covers
    // half of the logarithmic distance.
    const double decade = std::sqrt(1000.0) * 20;
    // Power 2 takes the square root of the position, so 0.25 lands where 0.5 does without it. A
    // split at 0.5 gives the lower half of the travel to the values from lo up to 1 and the upper
    // half to those from 1 to hi. With both, 0.125 is a quarter of the lower part, its root is
    // 0.5, and the value is 0.1 * sqrt(10), about 0.316; at 0.75 the power has no effect and the
    // value is sqrt(10).
    const Case cases[] = {
        { "1", "-1", 20, 20000, 0.5, decade },
        { "1", "-1", 20, 20000, 0, 20 },
        { "1", "-1", 20, 20000, 1, 20000 },
        { "2", "-1", 20, 20000, 0.25, decade },
        { "1", "0.5", 0.1, 10, 0, 0.1 },
        { "1", "0.5", 0.1, 10, 0.25, std::sqrt(10.0) / 10 },
        { "1", "0.5", 0.1, 10, 0.5, 1 },
        { "1", "0.5", 0.1, 10, 0.75, std::sqrt(10.0) },
        { "1", "0.5", 0.1, 10, 1, 10 },
        { "2", "0.5", 0.1, 10, 0.125, std::sqrt(10.0) / 10 }, // the power curve below the split only
        { "2", "0.5", 0.1, 10, 0.75, std::sqrt(10.0) },
    };
    int n = 0;
    for (const Case& c : cases) {
        CAudioParamConverter* log = nullptr;
        ASSERT_EQ(firstLine(make(log, "test:log", ("log" + std::to_string(n++)).c_str(),
                      { { "scale-power", c.power }, { "scale-threshold", c.threshold } })),
            "");
        CAudioParamInfo info;
        range(info, c.lo, c.hi);
        // The way back starts from the computed value and not from the table's, so it checks the
        // two directions against each other.
        const double real = log->convertAutomationToReal(info, 0, c.automation);
        EXPECT_NEAR(real, c.real, c.real * 1e-14) << c.power << " " << c.threshold << " " << c.automation;
        EXPECT_NEAR(log->convertRealToAutomation(info, 0, real), c.automation, 1e-14)
            << c.power << " " << c.threshold << " " << c.automation;
    }
}

TEST_F(AudioParamConverterTest, LogFollowsItsFormulaToTheBit)
{
    CAudioParamConverter* log = nullptr;
    ASSERT_EQ(firstLine(make(log, "test:log", "bits", { { "scale-power", "3" } })), "");
    CAudioParamInfo info;
    range(info, 20, 20000);
    // The power enters as a root on the way from position to value, and as the power itself on the
    // way back.
    const double y = std::pow(0.3, 1.0 / 3.0);
    // EXPECT_EQ pins down the order of the floating-point steps. A form that is equal on paper,
    // such as lo * pow(hi / lo, y), may differ in the last bits and fail here.
    EXPECT_EQ(log->convertAutomationToReal(info, 0, 0.3), std::exp(std::log(20000.0 / 20.0) * y + std::log(20.0)));
    EXPECT_EQ(log->convertRealToAutomation(info, 0, 500), std::pow(std::log(500.0 / 20) / std::log(20000.0 / 20), 3.0));
}

TEST_F(AudioParamConverterTest, LogTakesNoPowerStepWithinTheTolerance)
{
    CAudioParamConverter* exact = nullptr;
    CAudioParamConverter* near = nullptr;
    ASSERT_EQ(firstLine(make(exact, "test:log", "exact", {})), "");
    ASSERT_EQ(firstLine(make(near, "test:log", "near", {})), "");
    // 1.0 + 0x1p-52 is the next double above 1. It is set as a number, because a decimal text with
    // few digits would lose the difference.
    static_cast<CAudioParamConverterLog*>(near)->setAttribute(CString("scale-power"), 1.0 + 0x1p-52, true);
    // init is what reads the power, so it runs a second time after the attribute has changed.
    ASSERT_EQ(firstLine(near->init()), "");
    EXPECT_EQ(static_cast<CAudioParamConverterLog*>(near)->getScalePower(), 1.0 + 0x1p-52)
        << "a power set as a double keeps every bit";
    CAudioParamInfo info;
    range(info, 20, 20000);
    // Bit-for-bit equality with the converter of power 1 shows that the power step is left out, as
    // an additional pow could move the last bit. The values 300 * a are about 30, 111 and 270, all
    // inside the range.
    for (double a : { 0.1, 0.37, 0.9 }) {
        EXPECT_EQ(near->convertAutomationToReal(info, 0, a), exact->convertAutomationToReal(info, 0, a)) << a;
        EXPECT_EQ(near->convertRealToAutomation(info, 0, 300 * a), exact->convertRealToAutomation(info, 0, 300 * a));
    }
}

TEST_F(AudioParamConverterTest, LogSplitAtOneGivesItsUpperPositionTheMaximum)
{
    // The upper part has no width: no division by 1 - t, the top position is hi.
    CAudioParamConverter* log = nullptr;
    ASSERT_EQ(firstLine(make(log, "test:log", "top", { { "scale-threshold", "1" } })), "");
    CAudioParamInfo info;
    // With the split at 1 the travel below the top belongs to the lower part, which runs from lo
    // up to 1, so position 0.5 gives 0.01 * sqrt(100) = 0.1.
    range(info, 0.01, 100);
    EXPECT_EQ(log->convertAutomationToReal(info, 0, 1), 100);
    EXPECT_NEAR(log->convertAutomationToReal(info, 0, 0.5), 0.1, 1e-15);
    // The values 1 and 100 share the top position, so a round trip that starts at 1 ends at 100.
    EXPECT_EQ(log->convertRealToAutomation(info, 0, 100), 1);
    EXPECT_EQ(log->convertRealToAutomation(info, 0, 1), 1);
}

TEST_F(AudioParamConverterTest, LogInitReadsPowerAndThreshold)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> attrs;
        std::string message; // "" when initialisation succeeds
        double power;
        double threshold;
    };
    // Missing and unreadable attributes both give power 1 and threshold -1 without an error.
    // Thresholds of 0 and 1 are accepted and 1.5 is refused; a power has to be above 0. The
    // numbers in the refused rows are not looked at.
    const Case cases[] = {
        { {}, "", 1, -1 },
        { { { "scale-power", "abc" }, { "scale-threshold", "x" } }, "", 1, -1 },
        { { { "scale-power", "2.5" }, { "scale-threshold", "1" } }, "", 2.5, 1 },
        { { { "scale-threshold", "0" } }, "", 1, 0 },
        { { { "scale-power", "0" } }, "Invalid 'scale-power' attribute value 0 specified.", 0, 0 },
        { { { "scale-power", "-2" } }, "Invalid 'scale-power' attribute value -2 specified.", 0, 0 },
        { { { "scale-threshold", "1.5" } }, "Invalid 'scale-threshold' attribute value 1.5 specified.", 0, 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "init" + std::to_string(n++);
        CObject* folder = CObject::SharedObject->findObject(CString("audio.paramcvt"));
        CObject* child = nullptr;
        // The child is added directly instead of through make, so that the attributes can be set
        // first and init then called alone, with its error lines kept in full.
        ASSERT_EQ(firstLine(folder->addChild(child, CString("test:log"), CString(name.c_str()), false)), "");
        for (const auto& [key, value] : c.attrs)
            child->setAttribute(CString(key), CString(value), false);
        const std::vector<std::string> lines = streamtest::allLines(child->init());
        auto* log = dynamic_cast<CAudioParamConverterLog*>(child);
        if (c.message.empty()) {
            EXPECT_TRUE(lines.empty()) << name;
            EXPECT_EQ(log->getScalePower(), c.power) << name;
            EXPECT_EQ(log->getScaleThreshold(), c.threshold) << name;
            continue;
        }
        ASSERT_EQ(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0], c.message) << name;
        EXPECT_EQ(lines[1].rfind("Sources/Audio/Converters/CAudioParamConverterLog( ", 0), 0u) << name;
        // Only the tail from the closing bracket on is compared, so what stands between the
        // brackets may change without failing the test.
        EXPECT_EQ(lines[1].substr(lines[1].find(" ) // ")), " ) // audio.paramcvt." + name) << name;
    }
}

TEST_F(AudioParamConverterTest, LabelAndDiscreteFlagAreReadAfterTheChildren)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> attrs;
        const char* label;
        bool discrete;
    };
    // Both 'true' and '1' set the flag, while 'yes' counts as false and raises no error.
    const Case cases[] = {
        { {}, "", false },
        { { { "label", "dB" }, { "is-discrete", "true" } }, "dB", true },
        { { { "label", "Hz" }, { "is-discrete", "1" } }, "Hz", true },
        { { { "is-discrete", "yes" } }, "", false },
        { { { "is-discrete", "false" } }, "", false },
    };
    int n = 0;
    for (const Case& c : cases) {
        CObject* folder = CObject::SharedObject->findObject(CString("audio.paramcvt"));
        CObject* child = nullptr;
        ASSERT_EQ(firstLine(folder->addChild(child, CString("test:round"), CString(("l" + std::to_string(n++)).c_str()),
                      false)),
            "");
        for (const auto& [key, value] : c.attrs)
            child->setAttribute(CString(key), CString(value), false);
        auto* converter = static_cast<CAudioParamConverter*>(child);
        // The phases are called one by one in the order init, initAttrs, initChilds, to show that
        // the label is still empty after the first two.
        ASSERT_EQ(firstLine(child->init()), "");
        ASSERT_EQ(firstLine(child->initAttrs()), "");
        EXPECT_TRUE(converter->label.isEmpty()) << "not before initChilds";
        ASSERT_EQ(firstLine(child->initChilds()), "");
        EXPECT_EQ(str(converter->label), c.label);
        EXPECT_EQ(converter->isDiscrete, c.discrete) << c.label;
    }
}

TEST_F(AudioParamConverterTest, ClampingTakesTheLargerBoundAsTheUpperOne)
{
    // The columns are the value, the two bounds as passed, and the expected result. With the
    // bounds 1 and 0 a value of 5 still gives 1, so callers need not sort the ends of a falling
    // range.
    const double cases[][4] = {
        { 5, 0, 1, 1 }, { -5, 0, 1, 0 }, { 0.5, 0, 1, 0.5 }, { 5, 1, 0, 1 }, { -5, 1, 0, 0 }, { 0.5, 1, 0, 0.5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAudioParamConverter::clampToRange(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
    // NaN has to be tested with isnan, because it does not compare equal even to itself. Clamping
    // alone therefore does not rid a value of NaN.
    EXPECT_TRUE(std::isnan(CAudioParamConverter::clampToRange(std::nan(""), 0, 1)));
    CAudioParamInfo info;
    // Both start at 1, so the zeros expected below can only have been written by getRange.
    double lo = 1;
    double hi = 1;
    CAudioParamConverter::getRange(info, 0, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0) << "a component the description does not bound";
}

} // namespace
} // namespace lumo
