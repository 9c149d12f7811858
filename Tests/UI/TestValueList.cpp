// Value lists as the colour theme uses them: setValues replaces both arrays as they are and always
// announces "values-changed"; a listener's error comes back wrapped.
#include "CValueList.h"
#include "TestEventFixture.h"
#include "TestStreamHelpers.h"

namespace lumo::evtest {
namespace {

class ValueLists : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CValueList::registerHandlers(listHandlers);
        CObject::Creators[CString("ui:value-list-manual")] = CObject::CObjectCreator{&CValueList::create, &listHandlers};
    }
    void TearDown() override
    {
        CObject::Creators.erase(CString("ui:value-list-manual"));
        EventTest::TearDown();
    }
    CObjectHandlers listHandlers;
};

TEST_F(ValueLists, SetValuesReplacesBothAndAlwaysAnnounces)
{
    auto* list = dynamic_cast<CValueList*>(add(ui, "ui:value-list-manual", "color-list"));
    ASSERT_NE(list, nullptr);
    CListener* picker = listener(ui, "picker");
    listen(picker, list, "values-changed");

    CValueList::Strings rows;
    rows.add() = CString("[N/A][B]Base colors[/B]");
    rows.add() = CString("80%;0.8");
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(lumo::streamtest::firstLine(list->setValues(rows)), "");
        EXPECT_EQ(picker->calls, round); // the same rows again still announce
    }
    for (bool full : {false, true}) {
        const CValueList::Strings& values = list->getValues(full);
        ASSERT_EQ(values.getCount(), 2);
        EXPECT_EQ(str(values[1]), "80%;0.8"); // no cutting at a separator here
    }
    rows.clear();
    picker->action = [](CListener*, CObject::CAttributeMap&) { return testError("@x Listener refused."); };
    const std::vector<std::string> lines = lumo::streamtest::allLines(list->setValues(rows));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Listener refused.");
    EXPECT_EQ(lines.back().rfind("Sources/UI/CValueList(", 0), 0u) << lines.back();
    EXPECT_EQ(list->getValues(true).getCount(), 0);
}

} // namespace
} // namespace lumo::evtest
