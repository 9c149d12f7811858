// The event parameter readers: a parameter read as the type asked for, a default where it is
// absent or does not read as that type, and the text reading that refuses what is no integer.
#include "EventParams.h"

#include <gtest/gtest.h>

#include <climits>

namespace lumo {
namespace {

CEventParams sample()
{
    CEventParams params;
    params[CString("count")] = 7;
    params[CString("ratio")] = 0.25;
    params[CString("flag")] = 1;
    params[CString("name")] = "Drive";
    params[CString("digits")] = "-42";
    params[CString("fraction")] = 2.5;
    params[CString("word")] = "seven";
    return params;
}

TEST(EventParams, PresentValuesReadAsTheirType)
{
    CEventParams params = sample();
    EXPECT_EQ(paramInt(params, "count"), 7);
    EXPECT_DOUBLE_EQ(paramDouble(params, "ratio"), 0.25);
    EXPECT_TRUE(paramBool(params, "flag"));
    EXPECT_EQ(paramString(params, "name"), CString("Drive"));
    EXPECT_EQ(paramInt(params, "digits"), -42);
    EXPECT_DOUBLE_EQ(paramDouble(params, "count"), 7.0);
}

TEST(EventParams, AbsentValuesGiveTheDefault)
{
    CEventParams params = sample();
    EXPECT_EQ(paramInt(params, "missing"), 0);
    EXPECT_EQ(paramInt(params, "missing", -3), -3);
    EXPECT_DOUBLE_EQ(paramDouble(params, "missing"), 0.0);
    EXPECT_DOUBLE_EQ(paramDouble(params, "missing", 1.5), 1.5);
    EXPECT_FALSE(paramBool(params, "missing"));
    EXPECT_TRUE(paramBool(params, "missing", true));
    EXPECT_TRUE(paramString(params, "missing").isEmpty());
}

TEST(EventParams, TextIntegersRefuseWhatIsNoWholeNumber)
{
    struct Case {
        const char* name;
        int def;
        int expected;
    };
    const Case cases[] = {
        {"count", -1, 7},     // stored as an integer
        {"digits", -1, -42},  // stored as text
        {"word", -1, -1},     // no number at all
        {"missing", 5, 5},    // absent
        {"fraction", -1, -1}, // a fraction is refused, where paramInt would round it
    };
    const CEventParams params = sample();
    for (const Case& c : cases)
        EXPECT_EQ(paramIntFromText(params, c.name, c.def), c.expected) << c.name;
}

} // namespace
} // namespace lumo
