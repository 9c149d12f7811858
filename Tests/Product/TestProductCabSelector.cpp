// The cabinet impulse selector over the product's own impulse set ("shared::fs.impulses") in the
// product's editor: its pop-up list in the set's name order.
#include "ProductEditorTree.h"

#include "CCabSelector.h"
#include "CValueList.h"
#include "ErrorCodes.h"

#include <string>
#include <vector>

namespace lumo::producttest {
namespace {

using testsupport::str;

// Builds a probe selector and its list under the editor's main window, fills the list, then checks
// the total and eight sampled positions.
TEST_F(ProductEditorTree, TheCabinetSelectorListsTheProductsImpulsesInNameOrder)
{
    ASSERT_TRUE(openEditor());
    frame(2);
    CObject* window = editor->findObject(CString("ui.main-window"));
    ASSERT_NE(window, nullptr);
    // The list path names the child created below as "impulse-list", so the two names must stay in
    // step.
    CObject::CAttributeMap attrs;
    attrs[CString("fileset")] = CString("shared::fs.impulses");
    attrs[CString("impulse-list-path")] = CString(".impulse-list");
    CCabSelector* selector = nullptr;
    ASSERT_TRUE(expectNoError(
        window->createChild(selector, CString(CCabSelector::Tag), CString("cab-probe"), false, nullptr, &attrs)));
    CValueList* list = nullptr;
    ASSERT_TRUE(expectNoError(
        selector->createChild(list, CString(CValueList::Tag), CString("impulse-list"), false, nullptr, nullptr)));
    // Runs only once the list exists, since the entries read below come from it.
    ASSERT_TRUE(expectNoError(selector->updateImpulseList()));
    std::vector<std::string> items;
    for (int i = 0; i < list->getValues(true).getCount(); ++i)
        items.push_back(str(list->getValues(true)[i]));
    // Stops here on a wrong count, so position 60, the last of 61, is valid below.
    ASSERT_EQ(items.size(), 61u);
    // The number after the semicolon does not set the order: position 0 carries 14. Names compare
    // without it, so "SM57;16" precedes "SM57 Off Axis;15", although a space sorts before a
    // semicolon in ASCII.
    const struct {
        size_t position;
        const char* item;
    } cases[] = {
        {0, "Cab 1 - AT4050;14"},        {1, "Cab 1 - SM57;16"},  {2, "Cab 1 - SM57 Off Axis;15"},
        {3, "Cab 1 - U87;17"},           {4, "Cab 2 - AT4050;6"}, {44, "Cab B - Beta52;2"},
        {45, "Cab B - Beta52 Bright;1"}, {60, "Cab D - SM57 Edge;31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(items.at(c.position), c.item) << c.position;
    selector->release();
}

} // namespace
} // namespace lumo::producttest
