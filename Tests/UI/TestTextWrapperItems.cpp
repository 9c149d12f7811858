// The list-item rules the list-driven views share: separator and disabled items.
#include "CTextWrapper.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(TextWrapperItems, SeparatorAndDisabledPrefixAreNotEnabled)
{
    EXPECT_EQ(CTextWrapper::DisabledPrefix, "[N/A]");
    EXPECT_EQ(CTextWrapper::SeparatorLine, "[IMG=is.button#HR:Action]");
    const struct {
        const char* item;
        bool enabled;
    } cases[] = {
        {"", true},
        {"Panel", true},
        {"[N/A]", false},
        {"[N/A][B]Knob[/B]", false},
        {"Knob [N/A]", true}, // only a prefix disables
        {"[N/A", true},
        {"[IMG=is.button#HR:Action]", false},
        {"[IMG=is.button#HR:Action] ", true}, // the separator must match exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTextWrapper::getItemEnabled(CString(c.item)), c.enabled) << c.item;
}

} // namespace
} // namespace lumo
