// The button row: titles cut at the last separator, the parameter record and seven commands each
// button carries, clicks and the other wired input reaching the selector with the button's
// index, and which button stays active when the row is rebuilt.
#include "ButtonFixture.h"
#include "CSelector.h"

LUMO_SOURCE_FILE("Tests/UI/Controls/TestSelector")

namespace lumo::buttontest {
namespace {

using Journal = std::vector<std::string>;
using testsupport::str;

// A selector that journals each choice and the input its buttons send it.
class CJournalSelector : public CSelector {
public:
    static CObject* create() { return new CJournalSelector; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CView::registerHandlers(handlers);
        registerSelectorHandlers<LUMO_SOURCE_FILE_NAME>(handlers);
    }

    long setActiveButton(int index, bool notify) override
    {
        journal.push_back("choose " + std::to_string(index) + (notify ? " user" : ""));
        return CSelector::setActiveButton(index, notify);
    }
    long onButtonEnter(CAttributeMap& params) override { return note("enter", params); }
    long onButtonExit(CAttributeMap& params) override { return note("exit", params); }
    long onButtonPressedR(CAttributeMap& params) override { return note("pressed-r", params); }
    long onButtonReleasedR(CAttributeMap& params) override { return note("released-r", params); }
    long onButtonCancelledR(CAttributeMap& params) override { return note("cancelled-r", params); }
    long onButtonXButton(CAttributeMap& params) override { return note("xbutton", params); }

    Journal take()
    {
        Journal out;
        out.swap(journal);
        return out;
    }

private:
    long note(const char* what, CAttributeMap& params)
    {
        std::string entry = what;
        for (const char* key : {"index", "xbutton"})
            if (const CAttribute* value = valueOf(params, CString(key))) {
                CString text;
                value->getStringConst(text, CString());
                entry += std::string(" ") + key + "=" + testsupport::str(text);
            }
        journal.push_back(entry);
        return 0;
    }

    Journal journal;
};

class SelectorTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        reg("test:selector", &CJournalSelector::create, &CJournalSelector::registerHandlers);
        window = openButtons();
        ASSERT_NE(window, nullptr);
    }

    // A selector below the buttons of the window, its title list "titles" (no separator of
    // its own) holding the entries.
    CJournalSelector* makeSelector(const std::vector<const char*>& entries, const char* separator,
                                   const char* activeButton = "-1", const char* count = "0", bool withList = true)
    {
        const std::string name = "selector" + std::to_string(serial++);
        auto* made = dynamic_cast<CJournalSelector*>(makeObject(
            window, "test:selector", name.c_str(),
            {{"placement", "overlay"}, {"outer-border", "L10 T100"}, {"width", "280"}, {"height", "24"},
             {"button-title-list", withList ? ".titles" : ""}, {"separator-char", separator},
             {"button-count", count}, {"button-tag", CButton::Tag}, {"button-width", "40"},
             {"button-height", "20"}, {"is-right-click-allowed", "true"}, {"run-event-params-tag", "core:object"},
             {"param-data-tag", "ui:param-data"}, {"view-command-tag", CViewCommand::Tag}}));
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        if (made == nullptr)
            return nullptr;
        titles = dynamic_cast<CValueList*>(makeObject(made, "ui:value-list-manual", "titles", {}));
        EXPECT_NE(titles, nullptr);
        setTitles(entries);
        EXPECT_EQ(made->setAttribute(CString("active-button"), CString(activeButton), true), 0);
        settle(made);
        made->take();
        return made;
    }

    void setTitles(const std::vector<const char*>& entries)
    {
        CValueList::Strings values;
        for (const char* entry : entries)
            values.add(CString(entry));
        ASSERT_EQ(titles->setValues(values), 0);
    }

    // Lets the released buttons go and lays the new ones out.
    void settle(CSelector* s)
    {
        loop.pump();
        drain(s);
        drain(window);
    }

    static std::vector<std::string> attrs(CSelector* s, const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < s->getButtonCount(); ++i)
            out.push_back(text(s->getButton(i), name));
        return out;
    }

    static std::string activeFlags(CSelector* s)
    {
        std::string out;
        for (int i = 0; i < s->getButtonCount(); ++i)
            out += s->getButton(i)->getBoolAttribute(CString("is-active")) ? '1' : '0';
        return out;
    }

    CView* window = nullptr;
    CValueList* titles = nullptr;
    int serial = 0;
};

TEST(SelectorCreation, NothingIsChosenBeforeTheFirstApply)
{
    std::unique_ptr<CObject> made(CJournalSelector::create());
    auto* s = dynamic_cast<CSelector*>(made.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getActiveIndex(), -2);
    EXPECT_EQ(s->getButtonCount(), 0);
}

TEST(SelectorEntries, TitleAndValueAreCutAtTheLastSeparator)
{
    const struct {
        const char* entry;
        const char* separator;
        const char* title;
        const char* value;
    } cases[] = {
        {"a;1", ";", "a", "1"},       {"x;y;z", ";", "x;y", "z"}, {"plain", ";", "plain", "plain"},
        {"a;1", "", "a;1", "a;1"},    {"80% = 0.8", " = ", "80%", "0.8"}, {";", ";", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(str(CSelector::cutTitle(CString(c.entry), CString(c.separator))), c.title);
        EXPECT_EQ(str(CSelector::entryValue(CString(c.entry), CString(c.separator))), c.value);
    }
}

// One button per entry titled with the cut entry and carrying it whole; "?" buttons without a
// list; none for an empty list.
TEST_F(SelectorTest, ButtonsAreTitledFromTheList)
{
    const struct {
        const char* name;
        std::vector<const char*> entries;
        const char* separator;
        const char* count;
        bool withList;
        Journal titles;
        Journal realTitles;
    } cases[] = {
        {"separated", {"a;1", "b;2"}, ";", "0", true, {"a", "b"}, {"a;1", "b;2"}},
        {"last separator", {"x;y;z"}, ";", "0", true, {"x;y"}, {"x;y;z"}},
        {"no separator in the entry", {"plain", "c;3"}, ";", "0", true, {"plain", "c"}, {"plain", "c;3"}},
        {"empty separator", {"a;1", "b"}, "", "0", true, {"a;1", "b"}, {"a;1", "b"}},
        {"the list's count wins", {"one"}, "", "4", true, {"one"}, {"one"}},
        {"no list", {}, ";", "3", false, {"?", "?", "?"}, {"?", "?", "?"}},
        {"empty list", {}, ";", "3", true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CJournalSelector* s = makeSelector(c.entries, c.separator, "-1", c.count, c.withList);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(attrs(s, "title"), c.titles);
        EXPECT_EQ(attrs(s, "real-title"), c.realTitles);
        for (int i = 0; i < s->getButtonCount(); ++i) {
            EXPECT_EQ(s->getButton(i)->getParent(), s);
            EXPECT_EQ(text(s->getButton(i), "width"), "40");
            EXPECT_EQ(text(s->getButton(i), "placement"), "left");
        }
        EXPECT_EQ(s->getActiveIndex(), -1);
        // The buttons stand in a row from the selector's left side.
        if (s->getButtonCount() > 1) {
            EXPECT_DOUBLE_EQ(s->getButton(1)->getLayoutRect().x - s->getButton(0)->getLayoutRect().x, 40.0);
        }
    }
}

// Each button holds its index record and the seven commands, in order, aimed at the selector.
TEST_F(SelectorTest, EachButtonCarriesItsIndexAndSevenCommands)
{
    CJournalSelector* s = makeSelector({"a", "b", "c"}, "");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getButtonCount(), 3);
    const Journal expected = {
        "cmd-release mouse-release button-released ",       "cmd-cancel mouse-cancel-r button-cancelled-r ",
        "cmd-press-r mouse-press-r button-pressed-r ",      "cmd-release-r mouse-release-r button-released-r ",
        "cmd-enter mouse-enter button-enter ",              "cmd-exit mouse-exit button-exit ",
        "cmd-xbutton mouse-xbutton-release button-xbutton xbutton",
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CObject* button = s->getButton(i);
        CObject* holder = button->findObject(CString(".run-event-params"));
        ASSERT_NE(holder, nullptr);
        CObject* param = holder->findObject(CString(".param"));
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(text(param, "attr"), "index");
        EXPECT_EQ(text(param, "value"), std::to_string(i));
        Journal commands;
        for (CObject* child : button->getChilds()) {
            if (child->getTag() != CViewCommand::Tag)
                continue;
            commands.push_back(str(child->getName()) + " " + text(child, "on-event") + " " + text(child, "run-event") +
                               " " + text(child, "run-event-forward-params"));
            EXPECT_EQ(text(child, "run-event-target"), str(s->getFullName()));
            EXPECT_EQ(text(child, "run-event-params"), str(holder->getFullName()));
        }
        EXPECT_EQ(commands, expected);
    }
}

// A click makes its button the only active one, as the user's choice; the active button clicked
// again changes nothing; hover, right clicks and extra buttons reach the selector with the index.
TEST_F(SelectorTest, InjectedInputReachesTheSelectorWithTheIndex)
{
    CJournalSelector* s = makeSelector({"20", "30", "40"}, "", "0");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getActiveIndex(), 0);
    EXPECT_EQ(activeFlags(s), "100");

    auto* second = dynamic_cast<CButton*>(s->getButton(1));
    ASSERT_NE(second, nullptr);
    clickOn(second);
    EXPECT_EQ(s->getActiveIndex(), 1);
    EXPECT_EQ(activeFlags(s), "010");
    // A button runs its enter commands for the hover and again as the topmost view.
    EXPECT_EQ(s->take(), (Journal{"enter index=1", "enter index=1", "choose 1 user"}));
    clickOn(second);
    EXPECT_EQ(s->getActiveIndex(), 1);
    EXPECT_EQ(activeFlags(s), "010");
    EXPECT_EQ(s->take(), (Journal{"choose 1 user"}));

    auto* third = dynamic_cast<CButton*>(s->getButton(2));
    ASSERT_NE(third, nullptr);
    clickOn(third, 1);
    EXPECT_EQ(s->take(), (Journal{"exit index=1", "enter index=2", "exit index=1", "enter index=2", "pressed-r index=2",
                                   "released-r index=2"}));
    EXPECT_EQ(s->getActiveIndex(), 1) << "a right click chooses nothing";

    CObject::CAttributeMap extra;
    extra[CString("xbutton")] = 1;
    ASSERT_EQ(third->runEvent(CString("mouse-xbutton-release"), extra), 0);
    EXPECT_EQ(s->take(), (Journal{"xbutton index=2 xbutton=1"}));
}

// An index that is not a decimal number, or lies outside the row, leaves no button active.
TEST_F(SelectorTest, AReleaseWithABadIndexChoosesNothing)
{
    for (const char* index : {"abc", "0x1", "#1", "", "7", "-1"}) {
        SCOPED_TRACE(index);
        CJournalSelector* s = makeSelector({"a", "b"}, "", "1");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->getActiveIndex(), 1);
        CObject::CAttributeMap params;
        params[CString("index")] = CString(index);
        ASSERT_EQ(s->runEvent(CString("button-released"), params), 0);
        EXPECT_EQ(s->getActiveIndex(), -1);
        EXPECT_EQ(activeFlags(s), "00");
    }
}

// Which button is active after the list changes: the same value at the active index keeps it,
// another value, a row shorter than the index or an empty row does not.
TEST_F(SelectorTest, ARebuildKeepsTheActiveIndexOnlyForTheSameValue)
{
    const struct {
        const char* name;
        std::vector<const char*> before;
        const char* active;
        std::vector<const char*> after;
        int activeAfter;
        const char* flags;
    } cases[] = {
        {"same entries", {"a;1", "b;2", "c;3"}, "1", {"a;1", "b;2", "c;3"}, 1, "010"},
        {"display text changed", {"a;1", "b;2"}, "1", {"A;1", "B;2"}, 1, "01"},
        {"value changed", {"a;1", "b;2"}, "1", {"a;1", "b;9"}, 0, "10"},
        {"row shrank below the index", {"a;1", "b;2", "c;3"}, "2", {"a;1"}, 0, "1"},
        {"row emptied", {"a;1", "b;2"}, "1", {}, -1, ""},
        {"nothing active", {"a;1", "b;2"}, "-1", {"x;5"}, -1, "0"},
        {"a longer row", {"a;1", "b;2"}, "1", {"a;1", "b;2", "c;3"}, 1, "010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CJournalSelector* s = makeSelector(c.before, ";", c.active);
        ASSERT_NE(s, nullptr);
        setTitles(c.after);
        settle(s);
        EXPECT_EQ(s->getActiveIndex(), c.activeAfter);
        EXPECT_EQ(activeFlags(s), c.flags);
        EXPECT_EQ(static_cast<int>(s->getButtonCount()), static_cast<int>(c.after.size()));
        for (const std::string& line : s->take())
            EXPECT_EQ(line.find("user"), std::string::npos) << "a rebuild is no user's choice";
    }
}

// The released buttons leave the tree once the event is over; the new row replaces them.
TEST_F(SelectorTest, ARebuildReleasesTheOldButtons)
{
    CJournalSelector* s = makeSelector({"a", "b"}, "");
    ASSERT_NE(s, nullptr);
    auto buttonsUnder = [&] {
        int n = 0;
        for (CObject* child : s->getChilds())
            n += dynamic_cast<CButton*>(child) != nullptr ? 1 : 0;
        return n;
    };
    EXPECT_EQ(buttonsUnder(), 2);
    ASSERT_EQ(s->runEvent(CString("rebuild-buttons")), 0);
    EXPECT_EQ(s->getButtonCount(), 2);
    settle(s);
    EXPECT_EQ(buttonsUnder(), 2);
    EXPECT_EQ(attrs(s, "title"), (Journal{"a", "b"}));
}

} // namespace
} // namespace lumo::buttontest
