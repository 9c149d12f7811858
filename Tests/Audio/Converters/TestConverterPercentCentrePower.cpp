// The percentage's travel bent about its middle ("centre-power" of "audio:cvt-percent"): positions
// map through the power's root about the range's middle and back, on symmetric, lopsided and
// falling ranges; the middle and the ends stay where they are; a power of 1 is the linear mapping
// to the bit; texts are not bent; init refuses a power that is not above 0.
#include "ConverterTestSupport.h"

#include <cmath>
#include <string>

namespace lumo {
namespace {

using namespace paramtest;

class PercentCentrePowerTest : public ConverterTest {
protected:
    CAudioParamConverterPercent* bent(const char* name, const char* power)
    {
        return make<CAudioParamConverterPercent>("audio:cvt-percent", name,
                                                 { { "label", "%" }, { "centre-power", power } });
    }
};

TEST_F(PercentCentrePowerTest, APowerAboveOneGivesTheMiddleOfTheTravelTheWidestSteps)
{
    const CAudioParamConverterPercent* centred = bent("centred", "2.0");
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->getCentrePower(), 2.0);
    CAudioParamInfo info;
    struct Case {
        double lo, hi, automation, real;
    };
    // With power 2 a position s = 2a - 1 from the middle stands for sqrt(|s|) of the half range.
    const Case cases[] = {
        { -1.8, 1.8, 0.5, 0.0 },    { -1.8, 1.8, 0.0, -1.8 },   { -1.8, 1.8, 1.0, 1.8 },
        { -1.8, 1.8, 0.625, 0.9 },  { -1.8, 1.8, 0.375, -0.9 }, // a quarter of the way from the middle
        { -1.8, 1.8, 0.505, 0.18 }, // a hundredth of the travel: a tenth of the half range
        { 0, 1, 0.625, 0.75 },      { 0, 1, 0.125, 0.0669872981077807 }, // lopsided about 0
        { 1, -1, 0.625, -0.5 },     // a falling range bends the same way
        { -1, 1, 1.5, std::sqrt(2.0) }, { -1, 1, -0.5, -std::sqrt(2.0) }, // past the ends: unclamped
    };
    for (const Case& c : cases) {
        range(info, c.lo, c.hi);
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " at " + std::to_string(c.automation));
        EXPECT_NEAR(centred->convertAutomationToReal(info, 0, c.automation), c.real, 1e-12);
        EXPECT_NEAR(centred->convertRealToAutomation(info, 0, c.real), c.automation, 1e-12);
        EXPECT_NEAR(centred->convertAutomationToDisplay(info, 0, c.automation), c.real * 100.0, 1e-10);
    }
    // A range without width has one position.
    range(info, 0.3, 0.3);
    EXPECT_EQ(centred->convertRealToAutomation(info, 0, 0.3), 0.0);
    EXPECT_EQ(centred->convertAutomationToReal(info, 0, 0.7), 0.3);
}

TEST_F(PercentCentrePowerTest, WithoutAPowerOrWithOneTheMappingIsLinearToTheBit)
{
    const CAudioParamConverterPercent* one = bent("one", "1");
    ASSERT_NE(one, nullptr);
    CAudioParamInfo info;
    range(info, -1.8, 1.8);
    for (double a : { 0.0, 0.1, 1.0 / 3.0, 0.5, 0.58, 1.0, 1.7, -0.3 }) {
        EXPECT_EQ(one->convertAutomationToReal(info, 0, a), percent->convertAutomationToReal(info, 0, a)) << a;
        const double v = -1.8 + 3.6 * a;
        EXPECT_EQ(one->convertRealToAutomation(info, 0, v), percent->convertRealToAutomation(info, 0, v)) << a;
    }
    EXPECT_EQ(percent->getCentrePower(), 1.0);
    // Texts are not bent: they read and write the percentage itself.
    const CAudioParamConverterPercent* centred = bent("centred-texts", "1.25");
    ASSERT_NE(centred, nullptr);
    bool ok = false;
    EXPECT_EQ(centred->convertStringToReal(info, 0, CString("36"), &ok), 0.36);
    EXPECT_TRUE(ok);
    EXPECT_EQ(str(centred->convertRealToString(info, 0, 0.36, nullptr, 1)), "36");
}

TEST_F(PercentCentrePowerTest, InitRefusesAPowerThatIsNotAboveZero)
{
    expectCurvePowerRead<CAudioParamConverterPercent>("audio:cvt-percent", { "label", "%" }, "centre-power",
                                                      "Sources/Audio/Converters/CAudioParamConverterPercent",
                                                      &CAudioParamConverterPercent::getCentrePower);
}

} // namespace
} // namespace lumo
