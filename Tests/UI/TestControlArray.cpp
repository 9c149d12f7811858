// The control array on the real engine side, built from a compiled description as the editor
// builds it: children made from a template with their six attributes, element values shown
// through the item numbers of a value list, "error" on values without a title, picks written as
// one undo step (value plus the rounded minimum, unique values cleared in the same step), the
// bounded number of children, shrinking (hidden at once, released through the bridge), the
// default toggle's memory per element, and the set-up failures.
#include "ControlsFixture.h"

#include "CParamGroupSelector.h"

LUMO_SOURCE_FILE("Tests/UI/TestControlArray")

namespace lumo::bridgetest {
namespace {

class ControlArrayTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        describe(stepsInfo, 1, 0, 1.0, 9.0, "3,1,2");
        stepsInfo.visualName = CString("Steps");
        stepsInfo.isStorable = true;
        steps = defined(Steps, stepsInfo);
        stepsBridge = bridge("steps", Steps);
        gainBridge = bridge("gain", Gain);
        titles = dynamic_cast<CValueList*>(addInitialised(ui, CValueList::Tag, "titles", {}));
        ASSERT_NE(titles, nullptr);
        console.take();
    }

    static CControlArray* array(CObject* holder, const char* name)
    {
        return dynamic_cast<CControlArray*>(holder->findObject(CString(".") + name));
    }

    // The array of that name in a new holder made from the template.
    CControlArray* arrayFrom(const char* templateName, const char* name)
    {
        CObject* h = holder(templateName);
        return h != nullptr ? array(h, name) : nullptr;
    }

    static void setItems(CControlArray* a, std::initializer_list<const char*> items)
    {
        auto* list = dynamic_cast<CValueList*>(a->findObject(CString(".values")));
        ASSERT_NE(list, nullptr);
        CValueList::Strings values;
        for (const char* item : items)
            values.add(CString(item));
        EXPECT_EQ(firstLine(list->setValues(values)), "");
    }

    void setSteps(double a, double b, double c)
    {
        stepsBridge->onParamChange(change(stepsInfo.storageInfo, 0, 0, { a, b, c }));
    }

    static bool hasError(CView* child)
    {
        auto* button = dynamic_cast<CViewBaseState*>(child->findObject(CString(".button")));
        return (button != nullptr ? button : child)->getIsStateSet(CString("error"));
    }

    // A pick of item index in the popup of child k, as its button forwards it.
    static long pick(CControlArray* a, int k, int index, bool combine = false)
    {
        CObject::CAttributeMap params;
        params[CString("index")] = index;
        if (combine)
            params[CString("combine-changes")] = 1;
        CObject* button = a->getObject(k)->findObject(CString(".button"));
        return (button != nullptr ? button : a->getObject(k))->runEvent(CString("popup-result"), params);
    }

    static constexpr const char* Steps = "plugin.modMain.steps";
    CAudioParamInfo stepsInfo;
    CAudioParam* steps = nullptr;
    CParamBridge* stepsBridge = nullptr;
    CParamBridge* gainBridge = nullptr;
    CValueList* titles = nullptr;
};

TEST_F(ControlArrayTest, ChildrenAreMadeWithTheirSixAttributes)
{
    CObject* h = holder("test:arrays");
    ASSERT_NE(h, nullptr);
    CControlArray* a = array(h, "listed");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getObjectCount(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CView* child = a->getObject(k);
        EXPECT_EQ(str(child->getName()), "object" + std::to_string(k));
        EXPECT_EQ(attr(child, "object-index"), std::to_string(k));
        EXPECT_EQ(attr(child, "object-index-incr"), std::to_string(k + 1));
        EXPECT_EQ(attr(child, "object-title"), "?");
        EXPECT_EQ(attr(child, "object-value-list"), str(a->getFullName()) + ".dynlist-value-list");
        // The list is empty at creation: no title, and the button shows the error.
        EXPECT_EQ(attr(child, "object-value"), "-1");
        EXPECT_EQ(attr(child, "object-value-title"), "?");
        EXPECT_TRUE(hasError(child));
    }
    // Without a list the value is the element's value less the minimum; the title stays unknown.
    CControlArray* bare = array(h, "bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(attr(bare->getObject(0), "object-value"), "2");
    EXPECT_EQ(attr(bare->getObject(0), "object-value-title"), "?");
    EXPECT_EQ(bare->getObject(0)->findAttribute(CString("object-value-list")), nullptr);
    EXPECT_TRUE(hasError(bare->getObject(0)));
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(ControlArrayTest, ValuesAndTitlesTable)
{
    CControlArray* a = arrayFrom("test:arrays", "listed");
    ASSERT_NE(a, nullptr);
    const struct {
        const char* name;
        std::initializer_list<const char*> items;
        double elements[3];
        const char* values[3];
        const char* titles[3];
    } cases[] = {
        { "items without numbers: value less minimum", { "A", "B", "C", "D" }, { 3, 1, 4 }, { "2", "0", "3" },
          { "C", "A", "D" } },
        { "a value beyond the items", { "A", "B" }, { 3, 2, 1 }, { "-1", "1", "0" }, { "?", "B", "A" } },
        { "numbered items: the first with the number", { "Lo;7", "Mid;2", "Hi;5", "Twin;2" }, { 3, 8, 6 },
          { "1", "0", "2" }, { "Mid", "Lo", "Hi" } },
        { "a number no item carries", { "Lo;7", "Mid;2" }, { 1, 9, 3 }, { "-1", "-1", "1" }, { "?", "?", "Mid" } },
        { "a disabled item loses its prefix", { "[N/A]Off;0", "On;1" }, { 1, 2, 2 }, { "0", "1", "1" },
          { "Off", "On", "On" } },
        { "the value separator cuts at its last occurrence", { "Drive|x|long;0", "Plain;1" }, { 1, 2, 1 },
          { "0", "1", "0" }, { "Drive|x", "Plain", "Drive|x" } },
        { "the separator line is not selectable", { "[IMG=is.button#HR:Action];0", "On;1" }, { 2, 2, 2 },
          { "1", "1", "1" }, { "On", "On", "On" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSteps(c.elements[0], c.elements[1], c.elements[2]);
        setItems(a, c.items);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            CView* child = a->getObject(k);
            EXPECT_EQ(attr(child, "object-value"), c.values[k]);
            EXPECT_EQ(attr(child, "object-value-title"), c.titles[k]);
            EXPECT_EQ(hasError(child), std::string(c.titles[k]) == "?");
        }
    }
    // Values that change later refresh the titles through the handle.
    setSteps(2, 2, 2);
    EXPECT_EQ(attr(a->getObject(0), "object-value-title"), "On");
    EXPECT_FALSE(hasError(a->getObject(0)));
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(ControlArrayTest, APickWritesTheItemNumberPlusTheMinimumAsOneUndoStep)
{
    CObject* h = holder("test:arrays");
    ASSERT_NE(h, nullptr);
    CControlArray* a = array(h, "listed");
    ASSERT_NE(a, nullptr);
    setItems(a, { "Lo;7", "Mid;2", "Hi;5" });
    ASSERT_EQ(firstLine(pick(a, 2, 0)), "");
    drain();
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "3", "1", "8" }));
    EXPECT_EQ(history(), (Strings{ "Steps change (Main)" }));
    EXPECT_EQ(attr(a->getObject(2), "object-value-title"), "Lo");
    // With combined changes the group undo carries the write.
    ASSERT_EQ(firstLine(pick(a, 1, 2, true)), "");
    drain();
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "3", "6", "8" }));
    EXPECT_EQ(history().size(), 2u);
    // Without a value list the chosen position is the value.
    CControlArray* bare = array(h, "bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(firstLine(pick(bare, 0, 4)), "");
    drain();
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "5", "6", "8" }));
    EXPECT_EQ(history().size(), 3u);
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(ControlArrayTest, UniqueValuesAreClearedInTheSameStep)
{
    CControlArray* a = arrayFrom("test:arrays", "unique");
    ASSERT_NE(a, nullptr);
    setItems(a, { "Zero;0", "One;1", "Two;2", "Three;3" });
    EXPECT_EQ(stored(gain, 0), (std::vector<std::string>{ "1", "2", "3" }));
    // Child 0 takes 2, which child 1 holds: child 1 drops to 0 in the same undo step.
    ASSERT_EQ(firstLine(pick(a, 0, 2)), "");
    drain();
    EXPECT_EQ(stored(gain, 0), (std::vector<std::string>{ "2", "0", "3" }));
    EXPECT_EQ(history().size(), 1u);
    ASSERT_EQ(firstLine(pick(a, 1, 3, true)), "");
    drain();
    EXPECT_EQ(stored(gain, 0), (std::vector<std::string>{ "2", "3", "0" }));
    EXPECT_EQ(history().size(), 2u);
    EXPECT_EQ(attr(a->getObject(2), "object-value-title"), "Zero");
}

TEST_F(ControlArrayTest, IndicesThatNameNoChildAreRefused)
{
    CControlArray* a = arrayFrom("test:arrays", "bare");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getObjectCount(), 3);
    // A stranger claiming an index: negative, one past the children, far out.
    for (int index : { -1, 3, 100000000 }) {
        SCOPED_TRACE(index);
        CObject* stranger = addInitialised(ui, "test:plain", "stranger", {});
        ASSERT_EQ(firstLine(stranger->setAttribute(CString("object-index"), index, true)), "");
        CObject::CAttributeMap params;
        params[CString("index")] = 4;
        params[CString("source")] = stranger->getFullName();
        EXPECT_EQ(firstLine(a->runEvent(CString("popup-result"), params)), "");
        CObject::CAttributeMap toggle;
        toggle[CString("object-index")] = index;
        EXPECT_EQ(firstLine(a->runEvent(CString("toggle-default-value"), toggle)), "");
        drain();
        EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "3", "1", "2" }));
        EXPECT_EQ(history(), Strings{});
        stranger->release();
    }
    // A source that names nothing counts as child 0.
    CObject::CAttributeMap params;
    params[CString("index")] = 4;
    params[CString("source")] = CString("ui.nothing");
    EXPECT_EQ(firstLine(a->runEvent(CString("popup-result"), params)), "");
    drain();
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "5", "1", "2" }));
}

TEST_F(ControlArrayTest, TheNumberOfChildrenIsBounded)
{
    // "bare" asks for a million children over three elements.
    CObject* h = holder("test:arrays");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(array(h, "bare")->getObjectCount(), 3);
    CObject* many = holder("test:array-many");
    ASSERT_NE(many, nullptr);
    CControlArray* a = array(many, "many");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getObjectCount(), CControlArray::MaxObjectCount);
    EXPECT_EQ(CControlArray::MaxObjectCount, 4096);
    // So many views outgrow the window's layout variables, which says so in the log.
    console.take();
}

TEST_F(ControlArrayTest, ACountHandleSetsTheNumberWithinTheValuesElements)
{
    // Gain's element 2 is 3: three children, and "object-count" is not read.
    CControlArray* a = arrayFrom("test:array-counted", "array");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getObjectCount(), 3);
    const struct {
        double count;
        int children;
    } cases[] = { { 1, 1 }, { 2.5, 3 }, { 10, 3 }, { 0, 0 }, { 2.49, 2 }, { -4, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        gainBridge->onParamChange(change(gainInfo.storageInfo, 0, 2, { c.count }));
        EXPECT_EQ(a->getObjectCount(), c.children);
        for (int k = 0; k < a->getObjectCount(); ++k)
            EXPECT_EQ(attr(a->getObject(k), "object-index"), std::to_string(k));
    }
    drain();
    EXPECT_EQ(console.take(), Strings{});
}

// A channel group the engine never wrote holds no elements but reads as the defaults: the array
// shows them (three of the five asked for) rather than nothing, and the group's own run once the
// engine writes it.
TEST_F(ControlArrayTest, AGroupTheEngineNeverWroteShowsItsDefaults)
{
    static CObjectHandlers selectorHandlers;
    CParamGroupSelector::registerHandlers(selectorHandlers);
    creator(CParamGroupSelector::Tag, &CParamGroupSelector::create, &selectorHandlers);
    struct Unregister {
        ~Unregister() { CObject::Creators.erase(CString(CParamGroupSelector::Tag)); }
    } unregister;
    ASSERT_NE(addInitialised(ui, CParamGroupSelector::Tag, "groupsel", { { "group-index", "1" } }), nullptr);
    setSteps(5, 6, 7);
    CControlArray* a = arrayFrom("test:array-grouped", "array");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getObjectCount(), 3);
    // The defaults 3, 1, 2 less the minimum 1, not group 0's values.
    const char* const shown[] = { "2", "0", "1" };
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(attr(a->getObject(k), "object-value"), shown[k]) << k;
    stepsBridge->onParamChange(change(stepsInfo.storageInfo, 1, 0, { 9, 8 }));
    EXPECT_EQ(attr(a->getObject(0), "object-value"), "8");
    EXPECT_EQ(attr(a->getObject(1), "object-value"), "7");
    drain();
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(ControlArrayTest, ShrinkingHidesAtOnceAndReleasesThroughTheBridge)
{
    CValueList::Strings three;
    for (const char* t : { "One", "Two", "Three" })
        three.add(CString(t));
    ASSERT_EQ(firstLine(titles->setValues(three)), "");
    CControlArray* a = arrayFrom("test:arrays", "titled");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getObjectCount(), 3);
    EXPECT_EQ(attr(a->getObject(2), "object-title"), "Three");
    CView* second = a->getObject(1);
    CView* third = a->getObject(2);
    const std::string secondName = str(second->getFullName());
    EXPECT_EQ(secondName, str(a->getFullName()) + ".object1");

    CValueList::Strings one;
    one.add(CString("Solo"));
    ASSERT_EQ(firstLine(titles->setValues(one)), "");
    EXPECT_EQ(a->getObjectCount(), 1);
    EXPECT_EQ(attr(a->getObject(0), "object-title"), "Solo");
    // Hidden at once; still there until the bridge runs the release.
    EXPECT_TRUE(second->getBoolAttribute(CString("is-hidden")));
    EXPECT_TRUE(third->getBoolAttribute(CString("is-hidden")));
    EXPECT_EQ(ui->findObject(CString(secondName.c_str())), second);
    // Growing again before the release keeps the names unique.
    ASSERT_EQ(firstLine(titles->setValues(three)), "");
    ASSERT_EQ(a->getObjectCount(), 3);
    EXPECT_NE(a->getObject(1), second);
    EXPECT_NE(a->getObject(1)->getFullName(), second->getFullName());
    EXPECT_EQ(attr(a->getObject(1), "object-index"), "1");
    EXPECT_EQ(attr(a->getObject(1), "object-title"), "Two");
    EXPECT_EQ(a->getNamedChilds().findNode(CString("object1"))->value.getCount(), 2);
    drain();
    // The old children are gone; the new ones keep their names.
    EXPECT_EQ(a->getNamedChilds().findNode(CString("object1"))->value.getCount(), 1);
    EXPECT_EQ(a->getNamedChilds().findNode(CString("object2"))->value.getCount(), 1);
    EXPECT_EQ(a->getObjectCount(), 3);
    EXPECT_EQ(attr(a->getObject(2), "object-title"), "Three");
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(ControlArrayTest, TheDefaultToggleRemembersPerElement)
{
    CControlArray* a = arrayFrom("test:arrays", "bare");
    ASSERT_NE(a, nullptr);
    auto toggle = [&](int index) {
        CObject::CAttributeMap params;
        params[CString("object-index")] = index;
        EXPECT_EQ(firstLine(a->runEvent(CString("toggle-default-value"), params)), "");
        drain();
    };
    setSteps(7, 1, 2);
    toggle(0);
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "3", "1", "2" }));
    toggle(0);
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "7", "1", "2" }));
    // At its default, an element with nothing remembered stays at its default.
    toggle(2);
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "7", "1", "2" }));
    // Another array element has a memory of its own; the first one's survives the switch.
    toggle(0);
    ASSERT_EQ(firstLine(a->setAttribute(CString("element"), 5, true)), "");
    EXPECT_EQ(a->getElement(), 5);
    toggle(0);
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "3", "1", "2" }));
    ASSERT_EQ(firstLine(a->setAttribute(CString("element"), 0, true)), "");
    toggle(0);
    EXPECT_EQ(stored(steps, 0), (std::vector<std::string>{ "7", "1", "2" }));
    // The toggle opens no undo step of its own.
    EXPECT_EQ(history(), Strings{});
}

TEST_F(ControlArrayTest, DisabledArraysShowNoTitlesUntilEnabled)
{
    CControlArray* a = arrayFrom("test:array-disabled", "array");
    ASSERT_NE(a, nullptr);
    setItems(a, { "A;0", "B;1", "C;2" });
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(attr(a->getObject(k), "object-value-title"), "");
        EXPECT_TRUE(hasError(a->getObject(k)));
    }
    ASSERT_EQ(firstLine(a->setAttribute(CString("is-disabled"), CString("false"), true)), "");
    EXPECT_EQ(attr(a->getObject(0), "object-value-title"), "C");
    EXPECT_EQ(attr(a->getObject(1), "object-value-title"), "A");
    EXPECT_FALSE(hasError(a->getObject(0)));
    // An inactive values handle disables it again.
    CUIParam* values = dynamic_cast<CUIParam*>(a->findObject(CString(".ui-param-values")));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(firstLine(values->setAttribute(CString("element"), -1, true)), "");
    values->checkActiveState();
    EXPECT_TRUE(a->getIsOwnDisabled());
    EXPECT_EQ(attr(a->getObject(0), "object-value-title"), "");
}

TEST_F(ControlArrayTest, AttributeModeEditsTheArraysOwnValue)
{
    CControlArray* a = arrayFrom("test:array-attr", "array");
    ASSERT_NE(a, nullptr);
    setItems(a, { "A;0", "B;1", "C;2" });
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(attr(a->getObject(k), "object-value-title"), "A");
    ASSERT_EQ(firstLine(pick(a, 1, 2)), "");
    EXPECT_EQ(attr(a, "object-value"), "2");
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(attr(a->getObject(k), "object-value-title"), "C");
    // By text: the first item with it; a text no item has leaves the value.
    const struct {
        const char* text;
        const char* value;
    } cases[] = { { "B", "1" }, { "Z", "1" }, { "A", "0" }, { "", "0" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CObject::CAttributeMap params;
        params[CString("string")] = CString(c.text);
        ASSERT_EQ(firstLine(a->runEvent(CString("set-object-value-by-string"), params)), "");
        EXPECT_EQ(attr(a, "object-value"), c.value);
        EXPECT_EQ(attr(a->getObject(0), "object-value"), c.value);
    }
    EXPECT_EQ(history(), Strings{});
}

TEST_F(ControlArrayTest, SetUpFailures)
{
    const struct {
        const char* templateName;
        const char* message;
    } cases[] = {
        { "test:array-no-tag", "Object tag not defined." },
        { "test:array-unknown-tag", "Run-time template 'test:nowhere' does not exist." },
        { "test:array-object-tag",
          "Object of invalid class created (child tag 'test:not-a-view', child name 'object0')." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateName);
        std::string made;
        EXPECT_EQ(holder(c.templateName, "holder", &made), nullptr);
        EXPECT_NE(made.find(c.message), std::string::npos) << made;
    }
}

} // namespace
} // namespace lumo::bridgetest
