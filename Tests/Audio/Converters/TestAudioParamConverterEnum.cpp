// The enumeration converter's own state names: how "state-names" splits, and the order in which
// typed names are looked up against its names and the description's.
#include "ConverterTestSupport.h"

#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;

class AudioParamConverterEnumTest : public ConverterTest {};

TEST_F(AudioParamConverterEnumTest, StateNamesSplitWithoutTrimming)
{
    struct Case {
        const char* text;
        Names names;
        Names shortNames;
    };
    const Case cases[] = {
        { "Off;On", { "Off", "On" }, { "Off", "On" } },
        { "One|1st;Two", { "One", "Two" }, { "1st", "Two" } },
        { "Abcdefghij", { "Abcdefghij" }, { "Abcdefg" } },
        { "Long|Abcdefghij|third", { "Long" }, { "Abcdefg" } },
        { " A | b ;;C|", { " A ", "C|" }, { " b ", "C|" } },
        { "||", { "||" }, { "||" } },
        { "", {}, {} },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "names" + std::to_string(n++);
        auto* converter = make<CAudioParamConverterEnum>("audio:cvt-enum", name.c_str(), { { "state-names", c.text } });
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(names(converter->getNames()), c.names) << c.text;
        EXPECT_EQ(names(converter->getShortNames()), c.shortNames) << c.text;
    }

    // Setting the attribute again replaces both lists.
    ASSERT_EQ(firstLine(enable->setAttribute(CString("state-names"), CString("Low|Lo;High"), true)), "");
    EXPECT_EQ(names(enable->getNames()), (Names{ "Low", "High" }));
    EXPECT_EQ(names(enable->getShortNames()), (Names{ "Lo", "High" }));
    EXPECT_TRUE(enumeration->getNames().isEmpty());
}

TEST_F(AudioParamConverterEnumTest, NamesAreLookedUpOwnFirstThenTheDescriptions)
{
    auto* own = make<CAudioParamConverterEnum>("audio:cvt-enum", "own", { { "state-names", "Alpha|Beta;Gamma|Delta" } });
    ASSERT_NE(own, nullptr);
    CAudioParamInfo info;
    range(info, 0, 10, { { "Beta", "Gamma" }, { "Epsilon", "Alpha" }, { "Delta", "Zeta" } });

    struct Case {
        const char* text;
        int base;
        bool found;
        int index;
    };
    const Case cases[] = {
        { "gamma", 0, true, 1 },   // own name 1 before the description's short name 0
        { "beta", 10, true, 10 },  // the description's name 0 before the own short name 0
        { "delta", 0, true, 2 },   // the description's name 2 before the own short name 1
        { "ZETA", 5, true, 7 },    // only the description's short name 2
        { "epsilon", 0, true, 1 }, // the description's name 1
        { "alpha", 0, true, 0 },   // own name 0 before the description's short name 1
        { "omega", 3, false, -7 },
    };
    for (const Case& c : cases) {
        int index = -7;
        EXPECT_EQ(own->convertStateNameToIndex(CString(c.text), info, c.base, index), c.found) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

} // namespace
} // namespace lumo
