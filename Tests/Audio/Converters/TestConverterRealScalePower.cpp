// The plain number's bent travel ("scale-power" of "audio:cvt-real"): positions map through the
// power's root and back, on rising and falling ranges, the ends stay the range's ends, a power of
// 1 is the linear mapping to the bit, and init refuses a power that is not above 0.
#include "ConverterTestSupport.h"

#include <cmath>
#include <string>

namespace lumo {
namespace {

using namespace paramtest;

class RealScalePowerTest : public ConverterTest {
protected:
    CAudioParamConverterReal* bent(const char* name, const char* power)
    {
        return make<CAudioParamConverterReal>("audio:cvt-real", name, { { "decimals", "2" }, { "scale-power", power } });
    }
};

TEST_F(RealScalePowerTest, APowerOfTwoGivesTheFirstPartOfTheTravelTheWidestSteps)
{
    const CAudioParamConverterReal* root = bent("root", "2.0");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getScalePower(), 2.0);
    CAudioParamInfo info;
    struct Case {
        double lo, hi, automation, real;
    };
    const Case cases[] = {
        { 0, 1, 0.0, 0.0 },     { 0, 1, 0.01, 0.1 },   { 0, 1, 0.25, 0.5 },   { 0, 1, 1.0, 1.0 },
        { 0, 1, 0.81, 0.9 },    { -2, 2, 0.25, 0.0 },  { -2, 2, 0.5625, 1.0 }, // 0.75 of the span
        { 10, 0, 0.25, 5.0 },   { 10, 0, 1.0, 0.0 },   // a falling range bends the same way
        { 0, 1, -0.25, -0.5 },  { 0, 1, 4.0, 2.0 },    // past the ends: the odd extension, unclamped
    };
    for (const Case& c : cases) {
        range(info, c.lo, c.hi);
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " at " + std::to_string(c.automation));
        EXPECT_NEAR(root->convertAutomationToReal(info, 0, c.automation), c.real, 1e-12);
        EXPECT_NEAR(root->convertRealToAutomation(info, 0, c.real), c.automation, 1e-12);
        EXPECT_NEAR(root->convertAutomationToDisplay(info, 0, c.automation), c.real, 1e-12);
    }
    // A range without width has one position.
    range(info, 3, 3);
    EXPECT_EQ(root->convertRealToAutomation(info, 0, 3), 0.0);
    EXPECT_EQ(root->convertAutomationToReal(info, 0, 0.7), 3.0);
}

TEST_F(RealScalePowerTest, WithoutAPowerOrWithOneTheMappingIsLinearToTheBit)
{
    const CAudioParamConverterReal* one = bent("one", "1");
    ASSERT_NE(one, nullptr);
    CAudioParamInfo info;
    range(info, -0.75, 0.2);
    for (double a : { 0.0, 0.1, 1.0 / 3.0, 0.58, 1.0, 1.7, -0.3 }) {
        EXPECT_EQ(one->convertAutomationToReal(info, 0, a), -0.75 + (0.2 - -0.75) * a) << a;
        EXPECT_EQ(real->convertAutomationToReal(info, 0, a), one->convertAutomationToReal(info, 0, a)) << a;
        const double v = -0.75 + 0.95 * a;
        EXPECT_EQ(one->convertRealToAutomation(info, 0, v), (v - -0.75) / (0.2 - -0.75)) << a;
    }
    EXPECT_EQ(real->getScalePower(), 1.0);
    // Texts are not bent: they read and write the number itself.
    const CAudioParamConverterReal* root = bent("root-texts", "2");
    ASSERT_NE(root, nullptr);
    range(info, 0, 1);
    bool ok = false;
    EXPECT_EQ(root->convertStringToReal(info, 0, CString("0.33"), &ok), 0.33);
    EXPECT_TRUE(ok);
    EXPECT_EQ(str(root->convertRealToString(info, 0, 0.33, nullptr, 0)), "0.33");
}

TEST_F(RealScalePowerTest, InitRefusesAPowerThatIsNotAboveZero)
{
    expectCurvePowerRead<CAudioParamConverterReal>("audio:cvt-real", { "decimals", "2" }, "scale-power",
                                                   "Sources/Audio/Converters/CAudioParamConverterReal",
                                                   &CAudioParamConverterReal::getScalePower);
}

} // namespace
} // namespace lumo
