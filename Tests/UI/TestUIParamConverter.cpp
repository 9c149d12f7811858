// The parameter converter object on a real handle: integer mode rounding half away from zero
// with its offset and the negative guard, real mode writing the sum as it is, a NaN writing
// nothing in integer mode, and the target looked up afresh at every update with the
// find-by-attribute errors.
#include "ParamLayerObjectsFixture.h"

#include <cmath>
#include <limits>

LUMO_SOURCE_FILE("Tests/UI/TestUIParamConverter")

namespace lumo::bridgetest {
namespace {

class UIParamConverterTest : public ParamLayerObjectsTest {
protected:
    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        gainBridge = bridge("gain", Gain);
        sink = addInitialised(ui, "test:plain", "sink", {});
        ASSERT_NE(sink, nullptr);
    }

    // A converter writing into the sink's attribute, with its handle on gain's element 0.
    CUIParamConverter* converter(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        auto* made = dynamic_cast<CUIParamConverter*>(addInitialised(ui, CUIParamConverter::Tag, name, attrs));
        if (made != nullptr)
            param = handle(made, "param", { { "bridge", "ui.gain" } });
        return made;
    }

    void engineValue(double value) { gainBridge->onParamChange(change(gainInfo.storageInfo, 0, 0, { value })); }

    CParamBridge* gainBridge = nullptr;
    CObject* sink = nullptr;
    CUIParam* param = nullptr;
};

TEST_F(UIParamConverterTest, ModesTable)
{
    ASSERT_NE(converter("int", { { "target", "ui.sink" }, { "attr", "int" }, { "incr", "-1" }, { "is-integer", "true" } }),
              nullptr);
    ASSERT_NE(converter("positive", { { "target", "^sink" }, { "attr", "positive" }, { "incr", "-1" },
                                      { "is-integer", "true" }, { "is-ignore-negative", "true" } }),
              nullptr);
    ASSERT_NE(converter("real", { { "target", "ui.sink" }, { "attr", "real" }, { "incr", "0.5" } }), nullptr);
    // The handles' first full update wrote gain's default, 1.
    EXPECT_EQ(sink->getIntAttribute(CString("int")), 0);
    EXPECT_EQ(sink->getIntAttribute(CString("positive")), 0);
    EXPECT_EQ(sink->getDoubleAttribute(CString("real")), 1.5);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        std::optional<int> integer;  // none: left alone
        std::optional<int> positive; // none: left alone
        double real;
    } cases[] = {
        { 0.0, -1, std::nullopt, 0.5 },       { 2.5, 2, 2, 3.0 },    { -2.5, -4, std::nullopt, -2.0 },
        { 2.25, 1, 1, 2.75 },                 { 1.0, 0, 0, 1.5 },    { 1.4999, 0, 0, 1.9999 },
        { nan, std::nullopt, std::nullopt, nan }, { 3e9, 2147483646, 2147483646, 3e9 + 0.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (const char* name : { "int", "positive", "real" })
            ASSERT_EQ(sink->setAttribute(CString(name), 99, true), 0);
        engineValue(c.value);
        EXPECT_EQ(sink->getIntAttribute(CString("int")), c.integer.value_or(99));
        EXPECT_EQ(sink->getIntAttribute(CString("positive")), c.positive.value_or(99));
        const CAttribute* real = sink->findAttribute(CString("real"));
        ASSERT_NE(real, nullptr);
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(sink->getDoubleAttribute(CString("real"))));
        } else {
            EXPECT_EQ(real->getType(), CAttribute::Double);
            EXPECT_EQ(sink->getDoubleAttribute(CString("real")), c.real);
        }
    }
    EXPECT_EQ(sink->findAttribute(CString("int"))->getType(), CAttribute::Int);
}

TEST_F(UIParamConverterTest, TheTargetIsLookedUpAtEveryUpdate)
{
    CUIParamConverter* c = converter("cvt", { { "target", "ui.sink" }, { "attr", "value" }, { "is-integer", "true" } });
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(sink->getIntAttribute(CString("value")), 1);
    const struct {
        const char* target;
        const char* message;
    } cases[] = {
        { "", "Object name attribute 'target' cannot be empty." },
        { "ui.later", "Name attribute 'target' refers to a non-existent object 'ui.later' ('ui.later')" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.target);
        ASSERT_EQ(c->setAttribute(CString("target"), CString(k.target), true), 0);
        ASSERT_EQ(sink->setAttribute(CString("value"), 99, true), 0);
        const Strings lines = streamtest::allLines(c->updateParamState(param, 0, 0));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], k.message);
        bool positioned = false;
        for (const std::string& line : lines)
            positioned = positioned || line.rfind("Sources/UI/CUIParamConverter(", 0) == 0;
        EXPECT_TRUE(positioned);
        EXPECT_EQ(sink->getIntAttribute(CString("value")), 99);
    }
    // The target made later is found by the next update.
    CObject* later = addInitialised(ui, "test:plain", "later", {});
    ASSERT_NE(later, nullptr);
    engineValue(6.5);
    EXPECT_EQ(later->getIntAttribute(CString("value")), 7);
}

} // namespace
} // namespace lumo::bridgetest
