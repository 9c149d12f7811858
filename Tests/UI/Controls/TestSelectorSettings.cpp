// The selectors of stored editor settings: the frame-rate row follows the stored rate and stores
// only a user's click; the scale drop-down shows the stored scale as a percentage and stores a
// pick with four decimals. Both store through shared attributes in temporary preference folders.
#include "ButtonFixture.h"
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CSelectorFPS.h"
#include "CSelectorScale.h"
#include "CSharedAttribute.h"
#include "TempPrefsFolders.h"

LUMO_SOURCE_FILE("Tests/UI/Controls/TestSelectorSettings")

namespace lumo::buttontest {
namespace {

using Journal = std::vector<std::string>;
using testsupport::str;

// A frame-rate selector that journals each choice.
class CJournalSelectorFPS : public CSelectorFPS {
public:
    static CObject* create() { return new CJournalSelectorFPS; }
    long setActiveButton(int index, bool notify) override
    {
        journal.push_back("choose " + std::to_string(index) + (notify ? " user" : ""));
        return CSelectorFPS::setActiveButton(index, notify);
    }
    Journal take()
    {
        Journal out;
        out.swap(journal);
        return out;
    }
    Journal journal;
};

// A shared attribute that counts the store's notifications it hears.
class CCountingSharedAttribute : public CSharedAttribute {
public:
    static CObject* create() { return new CCountingSharedAttribute; }
    long onUpdate() override
    {
        ++updates;
        return CSharedAttribute::onUpdate();
    }
    int updates = 0;
};

class SettingsSelectorTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        ASSERT_TRUE(prefs.make("lumo-selectors"));
        AppDataGlobal.reset();
        AppDataLocal.reset();
        reg("core:shared-attribute", &CCountingSharedAttribute::create, &CSharedAttribute::registerHandlers);
        reg(CSelectorFPS::Tag, &CJournalSelectorFPS::create, &CSelectorFPS::registerHandlers);
        reg(CSelectorScale::Tag, &CSelectorScale::create, &CSelectorScale::registerHandlers);
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->release();
        // Latest first: a store may live below an object made before it.
        for (auto it = stores.rbegin(); it != stores.rend(); ++it)
            (*it)->release();
        AppDataGlobal.reset();
        AppDataLocal.reset();
        prefs.remove();
        ButtonTest::TearDown();
    }

    // The key is the object's name: another instance's attribute has the same name elsewhere.
    CCountingSharedAttribute* store(const char* name, const char* storage, const char* attribute, const char* def,
                                    CObject* parent = nullptr)
    {
        auto* made = dynamic_cast<CCountingSharedAttribute*>(
            makeObject(parent != nullptr ? parent : ui, "core:shared-attribute", name,
                       {{"storage-type", storage}, {"attribute", attribute}, {"data-name", ""}, {"def-value", def}}));
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        if (made != nullptr)
            stores.push_back(made);
        return made;
    }

    // The rate selector as the settings window has it, over the rates given.
    CJournalSelectorFPS* rates(std::initializer_list<const char*> values, bool withStore = true)
    {
        window = openButtons();
        if (window == nullptr)
            return nullptr;
        auto* made = dynamic_cast<CJournalSelectorFPS*>(makeObject(
            window, CSelectorFPS::Tag, "selector-fps",
            {{"placement", "overlay"}, {"outer-border", "L10 T100"}, {"width", "280"}, {"height", "24"},
             {"button-title-list", ".fps-values"}, {"separator-char", ""}, {"button-count", "0"},
             {"button-tag", CButton::Tag}, {"button-width", "40"}, {"button-height", "20"},
             {"run-event-params-tag", "core:object"}, {"param-data-tag", "ui:param-data"},
             {"view-command-tag", CViewCommand::Tag}, {"active-button", "-1"},
             {"shared-attribute", withStore ? "ui.frames-per-second" : ""},
             {"value", withStore ? "{*/ui.frames-per-second frames-per-second}" : ""}}));
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        if (made == nullptr)
            return nullptr;
        auto* list = dynamic_cast<CValueList*>(makeObject(made, "ui:value-list-manual", "fps-values", {}));
        EXPECT_NE(list, nullptr);
        CValueList::Strings entries;
        for (const char* value : values)
            entries.add(CString(value));
        EXPECT_EQ(list->setValues(entries), 0);
        loop.pump();
        drain(window);
        // The list was filled after the selector: the rate is looked up again as at start-up.
        EXPECT_EQ(made->setActiveButtonFromFPS(), 0);
        made->take();
        return made;
    }

    static CButton* buttonOf(CSelector* s, int i) { return dynamic_cast<CButton*>(s->getButton(i)); }

    testsupport::TempPrefsFolders prefs;
    std::vector<CObject*> stores;
    CView* window = nullptr;
};

// The stored rate picks its button: the default 40 the third, also written "40.0"; a rate not in
// the list, none; a title that is no number stands for 0.
TEST_F(SettingsSelectorTest, TheStoredRateChoosesItsButton)
{
    const struct {
        const char* name;
        const char* stored;
        std::initializer_list<const char*> titles;
        int active;
    } cases[] = {
        {"the default", nullptr, {"20", "30", "40", "50", "60"}, 2},
        {"not in the list", "45", {"20", "30", "40", "50", "60"}, -1},
        {"damaged", "abc", {"20", "30", "40", "50", "60"}, -1},
        {"a whole rate written with decimals", "40.0", {"20", "30", "40", "50", "60"}, 2},
        {"a rate between two buttons", "30.5", {"20", "30", "40", "50", "60"}, -1},
        {"a title that is no number", "0", {"fast", "30"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCountingSharedAttribute* rate = store("frames-per-second", "global", "frames-per-second", "40");
        ASSERT_NE(rate, nullptr);
        if (c.stored != nullptr) {
            ASSERT_EQ(rate->setValue(CString(c.stored)), 0);
            loop.pump();
        }
        CJournalSelectorFPS* s = rates(c.titles);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getActiveIndex(), c.active);
        for (int i = 0; i < s->getButtonCount(); ++i)
            EXPECT_EQ(s->getButton(i)->getBoolAttribute(CString("is-active")), i == c.active) << i;
        window->release();
        window = nullptr;
        rate->release();
        stores.clear();
        AppDataGlobal.reset();
    }
}

// A click stores the button's title once; the link brings it back without another write; the
// active button clicked again stores nothing; a rate outside the list can be left by a click.
TEST_F(SettingsSelectorTest, AClickStoresTheRateOnce)
{
    CCountingSharedAttribute* rate = store("frames-per-second", "global", "frames-per-second", "40");
    ASSERT_NE(rate, nullptr);
    ASSERT_EQ(rate->setValue(CString("45")), 0);
    loop.pump();
    CJournalSelectorFPS* s = rates({"20", "30", "40", "50", "60"});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getActiveIndex(), -1);
    rate->updates = 0;

    clickOn(buttonOf(s, 3));
    loop.pump();
    EXPECT_EQ(str(rate->getStringAttribute(CString("frames-per-second"))), "50");
    EXPECT_EQ(rate->updates, 1) << "one write, and no write-back";
    EXPECT_EQ(s->getActiveIndex(), 3);
    EXPECT_EQ(s->take(), (Journal{"choose 3 user", "choose 3"}));

    clickOn(buttonOf(s, 3));
    loop.pump();
    EXPECT_EQ(rate->updates, 1) << "the active button stores nothing";
    EXPECT_EQ(s->take(), (Journal{"choose 3 user"}));
}

// Another instance's write moves the active button here without a write from this editor.
TEST_F(SettingsSelectorTest, AnotherWriterMovesTheButtonWithoutAWriteBack)
{
    CCountingSharedAttribute* rate = store("frames-per-second", "global", "frames-per-second", "40");
    CObject* instance = makeObject(ui, "core:object", "other-instance", {});
    ASSERT_NE(instance, nullptr);
    stores.push_back(instance);
    CCountingSharedAttribute* other = store("frames-per-second", "global", "frames-per-second", "40", instance);
    ASSERT_TRUE(rate != nullptr && other != nullptr);
    CJournalSelectorFPS* s = rates({"20", "30", "40", "50", "60"});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getActiveIndex(), 2);
    rate->updates = 0;
    ASSERT_EQ(other->setValue(CString("60")), 0);
    loop.pump();
    EXPECT_EQ(s->getActiveIndex(), 4);
    EXPECT_EQ(s->take(), (Journal{"choose 4"}));
    EXPECT_EQ(rate->updates, 1);
    ASSERT_EQ(other->setValue(CString("25")), 0);
    loop.pump();
    EXPECT_EQ(s->getActiveIndex(), -1);
    EXPECT_EQ(rate->updates, 2);
}

// Without its shared attribute the row still chooses on a click and stores nothing.
TEST_F(SettingsSelectorTest, WithoutAStoreTheRowOnlyChooses)
{
    CJournalSelectorFPS* s = rates({"20", "30"}, false);
    ASSERT_NE(s, nullptr);
    clickOn(buttonOf(s, 1));
    loop.pump();
    EXPECT_EQ(s->getActiveIndex(), 1);
    EXPECT_TRUE(console.take().empty());
}

TEST(ScaleSelectorText, TitlesAndStoredTextsRoundTheScale)
{
    const struct {
        double scale;
        const char* title;
        const char* stored;
    } cases[] = {
        {1.25, "125%", "1.2500"}, {0.999, "100%", "0.9990"}, {1.1, "110%", "1.1000"}, {0.8, "80%", "0.8000"},
        {1.5, "150%", "1.5000"},  {0.0, "0%", "0.0000"},      {-0.5, "-50%", "-0.5000"}, {1.00005, "100%", "1.0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(str(CSelectorScale::scaleTitle(c.scale)), c.title);
        EXPECT_EQ(str(CSelectorScale::scaleText(c.scale)), c.stored);
    }
}

// The drop-down button follows the stored scale; a pick of "<text>;<scale>" stores the scale
// with four decimals and the button follows, reading a scale the editor cannot open at as the
// 100 % it opens at instead; other entries are ignored.
TEST_F(SettingsSelectorTest, AScalePickIsStoredAndRetitlesTheButton)
{
    CCountingSharedAttribute* scale = store("ui-scale", "local", "scale", "1.0");
    ASSERT_NE(scale, nullptr);
    window = openButtons();
    ASSERT_NE(window, nullptr);
    auto* s = dynamic_cast<CSelectorScale*>(makeObject(
        window, CSelectorScale::Tag, "ui-scale-selector2",
        {{"placement", "overlay"}, {"outer-border", "L10 T100"}, {"width", "60"}, {"height", "24"},
         {"shared-attribute", "ui.ui-scale"}, {"scale", "{*/ui.ui-scale scale}"},
         {"dropdown-button-path", ".button"}}));
    ASSERT_NE(s, nullptr) << ::testing::PrintToString(lastError);
    auto* dropdown = dynamic_cast<CButton*>(
        makeObject(s, CButton::Tag, "button", {{"placement", "overlay"}, {"width", "46"}, {"height", "20"}}));
    ASSERT_NE(dropdown, nullptr);
    ASSERT_EQ(s->setAttribute(CString("scale"), scale->getStringAttribute(CString("scale")), true), 0);
    EXPECT_EQ(str(dropdown->getStringAttribute(CString("title"))), "100%") << "nothing stored";

    const struct {
        const char* text;
        const char* stored;
        const char* title;
    } picks[] = {
        {"110%;1.1", "1.1000", "110%"}, {"x;abc", "0.0000", "100%"}, {"150%;1.5", "1.5000", "150%"},
        {"a;1;2", "1.5000", "150%"},    {"150%;1.5;", "1.5000", "150%"}, {"1.25", "1.5000", "150%"},
        {"125%;1.25", "1.2500", "125%"},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.text);
        CObject::CAttributeMap params;
        params[CString("text")] = CString(pick.text);
        params[CString("index")] = 0;
        ASSERT_EQ(s->runEvent(CString("select-scale"), params), 0);
        loop.pump();
        EXPECT_EQ(str(scale->getStringAttribute(CString("scale"))), pick.stored);
        EXPECT_EQ(str(dropdown->getStringAttribute(CString("title"))), pick.title);
    }
    // Without the store a pick stores nothing and only the reference's lines are written.
    ASSERT_EQ(s->setAttribute(CString("shared-attribute"), CString("ui.nowhere"), true), 0);
    CObject::CAttributeMap params;
    params[CString("text")] = CString("80%;0.8");
    ASSERT_EQ(s->runEvent(CString("select-scale"), params), 0);
    loop.pump();
    EXPECT_EQ(str(scale->getStringAttribute(CString("scale"))), "1.2500");
}

} // namespace
} // namespace lumo::buttontest
