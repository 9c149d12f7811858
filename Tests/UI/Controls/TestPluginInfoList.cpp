// The product information list: stepping through three entries and through one, an entry
// without an address (published empty, refused when opened), and the two set-up errors, after
// which the steps change nothing.
#include "EditorHelpersFixture.h"

namespace lumo::helperstest {
namespace {

// Steps a product information list with events and compares the text, title and address it
// publishes, joined into one string. Each test opens a template from the fixture, finds the list
// inside it and sends "sel-next" or "sel-prev"; an opener in the same template then acts on the
// published address. Failed set-up is checked as well, through the error lines and through
// whatever objects remain.
class PluginInfoListTest : public EditorHelpersTest {
protected:
    // Gives null if the template fails to open, has no ".list" child or has one of another type,
    // so callers assert the result.
    CPluginInfoList* openList(const char* tmpl, const char* name)
    {
        CView* root = open(ui, tmpl, name);
        EXPECT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        return root != nullptr ? dynamic_cast<CPluginInfoList*>(root->findObject(CString(".list"))) : nullptr;
    }

    // The separators stay when a part is empty, so an entry without an address ends in " | ".
    static std::string shown(CPluginInfoList* list)
    {
        return attr(list, "current-text") + " | " + attr(list, "current-title") + " | " + attr(list, "current-url");
    }

    static std::string entry(int i)
    {
        const std::string n = std::to_string(i);
        return "Text " + n + " | Title " + n + " | https://x.test/" + n;
    }
};

TEST_F(PluginInfoListTest, ThreeEntriesWrapAroundBothWays)
{
    CPluginInfoList* list = openList("test:infolist-three", "three");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getEntryCount(), 3);
    EXPECT_EQ(shown(list), entry(0));

    const struct {
        const char* event;
        int index;
    } steps[] = {{"sel-prev", 2}, {"sel-next", 0}, {"sel-next", 1}, {"sel-next", 2}, {"sel-prev", 1}, {"sel-prev", 0}};
    // Each step starts from where the one before ended: from 0 back to 2, forward to 0, and so on,
    // ending at 0 again.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.event);
        EXPECT_EQ(list->runEvent(CString(s.event)), 0);
        EXPECT_EQ(list->getCurrentIndex(), s.index);
        EXPECT_EQ(shown(list), entry(s.index));
    }

    // The opener follows "current-url", as the product's button does.
    EXPECT_EQ(list->runEvent(CString("sel-prev")), 0);
    // The step back from 0 has just wrapped to 2, so the opener must use the third entry's address
    // and not the one published at opening.
    EXPECT_EQ(list->findObject(CString(".opener"))->runEvent(CString("open-url")), 0);
    EXPECT_EQ(takeOpened(), std::vector<std::string>{"https://x.test/2"});
}

TEST_F(PluginInfoListTest, OneEntryIsPublishedAgainByEitherStep)
{
    CPluginInfoList* list = openList("test:infolist-one", "one");
    ASSERT_NE(list, nullptr);
    const std::string only = "Only text | Only title | https://x.test/only";
    EXPECT_EQ(shown(list), only);
    for (const char* event : {"sel-next", "sel-prev", "sel-prev"}) {
        // Cleared between steps, so that the step is seen to publish.
        for (const char* name : {"current-text", "current-title", "current-url"})
            ASSERT_EQ(list->setAttribute(CString(name), CString(), true), 0);
        EXPECT_EQ(list->runEvent(CString(event)), 0);
        // With a single entry, next and previous both wrap to the entry itself.
        EXPECT_EQ(list->getCurrentIndex(), 0);
        EXPECT_EQ(shown(list), only) << event;
    }
}

TEST_F(PluginInfoListTest, AnEntryWithoutAddressPublishesAnEmptyOneThatIsRefused)
{
    CPluginInfoList* list = openList("test:infolist-no-url", "nourl");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->runEvent(CString("sel-next")), 0);
    EXPECT_EQ(shown(list), "Unlinked | Without address | ");
    // Emptied so that the single refusal counted below can only come from this opening.
    console.take();
    // A refused address is logged, yet the event still returns 0.
    EXPECT_EQ(list->findObject(CString(".opener"))->runEvent(CString("open-url")), 0);
    EXPECT_EQ(takeOpened(), std::vector<std::string>{});
    EXPECT_EQ(logged("Not an http or https address, not opened: ''").size(), 1u);
}

TEST_F(PluginInfoListTest, WithoutEntriesOrWithoutPluginsSetUpFailsAndStepsChangeNothing)
{
    const struct {
        const char* tmpl;
        const char* message;
    } cases[] = {
        {"test:infolist-empty", "No plugins on the plugin info list."},
        {"test:infolist-missing", "Unable to find object '.plugins'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl);
        CView* root = nullptr;
        // Created directly instead of through openList, because the error itself is what the test
        // examines.
        const long error = ui->createChild(root, CString(c.tmpl), CString("failing"), true, nullptr, nullptr);
        const Lines lines = errorLines(error);
        bool named = false;
        // The expected message may stand on any line of the error, so all of them are searched.
        for (const std::string& line : lines)
            named = named || line.find(c.message) != std::string::npos;
        EXPECT_TRUE(named) << ::testing::PrintToString(lines);

        // What the failed set-up left keeps the attributes the description gave; steps read no entry.
        if (auto* list = dynamic_cast<CPluginInfoList*>(ui->findObject(CString(".failing.list")))) {
            EXPECT_EQ(list->getEntryCount(), 0);
            for (const char* event : {"sel-next", "sel-prev"})
                EXPECT_EQ(list->runEvent(CString(event)), 0);
            EXPECT_EQ(list->getCurrentIndex(), 0);
            // Only this template is checked for the attributes it gave: the failed set-up must not
            // have overwritten them with blanks.
            if (std::string(c.tmpl) == "test:infolist-empty") {
                EXPECT_EQ(shown(list), "xml text | xml title | xml url");
            }
        }
        // Both cases use the name "failing", so what is left of the first must go before the
        // second is created.
        if (CObject* left = ui->findObject(CString(".failing")))
            left->release();
    }

    // A list that never found entries steps nowhere.
    CPluginInfoList alone;
    // Built without a parent or set-up, the list has no entries to wrap around, and a step either
    // way must return 0 and leave the index at 0.
    EXPECT_EQ(alone.selectNextPlugin(1), 0);
    EXPECT_EQ(alone.selectNextPlugin(-1), 0);
    EXPECT_EQ(alone.getCurrentIndex(), 0);
}

} // namespace
} // namespace lumo::helperstest
