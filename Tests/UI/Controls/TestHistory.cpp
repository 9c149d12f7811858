// The undo history control on the real engine side: the buttons' enable table as the engine's
// history grows and moves, the requests of undo, redo and picks (a pick without "index" asks
// for the start, an undo at the start asks for -1, which changes nothing), the select button
// following the position, and a control without an interface client.
#include "CHistory.h"
#include "TestPresetManagerFixture.h"

namespace lumo::listtest {
namespace {

// Builds on the preset manager's fixture and adds what a history control needs: a creator for its
// tag, a parameter whose writes make undo steps, and helpers that build the control and read its
// buttons back as text.
class HistoryTest : public presetmanagertest::PresetManagerTest {
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        CHistory::registerHandlers(historyHandlers);
        // The creator is given the address of the fixture's own handler table, so the table is
        // filled first and has to live as long as the creator can be used.
        creator(CHistory::Tag, &CHistory::create, &historyHandlers);
        bridge("gain", Gain);
        // The handle names its bridge by path, so the bridge is made first.
        level = handle(owner, "level", {{"bridge", "ui.gain"}});
        ASSERT_NE(level, nullptr);
    }

    void TearDown() override
    {
        PresetManagerTest::TearDown();
        // The creator table is static and outlives the fixture. An entry left in it would still
        // refer to this test's handler table.
        CObject::Creators.erase(CString(CHistory::Tag));
    }

    // The control with its children made before its own initChilds looks for them.
    CHistory* control(const char* name, const char* client, bool log)
    {
        CObject::CAttributeMap attrs;
        attrs[CString("interface-client")] = CString(client);
        attrs[CString("is-log-enabled")] = CString(log ? "true" : "false");
        CHistory* made = nullptr;
        CObject* child = nullptr;
        EXPECT_EQ(rootView->addChild(child, CString(CHistory::Tag), CString(name), false), 0);
        made = dynamic_cast<CHistory*>(child);
        // The expectations in this helper don't stop the test, so callers have to check the result
        // for null.
        if (made == nullptr)
            return nullptr;
        EXPECT_EQ(firstLine(made->setAttributes(attrs, false)), "");
        EXPECT_EQ(firstLine(made->init()), "");
        EXPECT_EQ(firstLine(made->initAttrs()), "");
        // The select button is made only with the log enabled. Without it initChilds must still
        // succeed, which the tests passing false for log rely on.
        for (const char* button : {"button-undo", "button-redo", "button-select"})
            if (log || std::string(button) != "button-select")
                addInitialised(made, CView::Tag, button, {});
        addInitialised(made, "ui:value-list-manual", "history-list", {{"mode", "manual"}});
        EXPECT_EQ(firstLine(made->initChilds()), "");
        return made;
    }

    // One undo step on the engine: a bracketed write of the gain.
    void edit(double value)
    {
        level->startChange(false, -1, nullptr);
        level->setRealValue(0, CSubDouble(value), -1);
        level->finishChange();
        // Draining lets the engine answer, so the caller finds the new step in the history and the
        // position moved onto it.
        drain();
    }

    // Gives both states as one string, so a failed comparison shows the pair. Both buttons must
    // exist, because the lookups are used unchecked.
    static std::string buttons(CHistory* h)
    {
        auto state = [&](const char* path) {
            return h->findObject(CString(path))->getBoolAttribute(CString("is-disabled")) ? "off" : "on";
        };
        return std::string("undo ") + state(".button-undo") + ", redo " + state(".button-redo");
    }

    CObjectHandlers historyHandlers;
    CUIParam* level = nullptr;
};

TEST_F(HistoryTest, TheButtonsFollowTheEnginesHistoryAndPosition)
{
    CHistory* h = control("history", "ui.interface-client", true);
    ASSERT_NE(h, nullptr);
    // Only the start entry: nothing to undo or redo.
    EXPECT_EQ(itemsOf(h->getHistoryList()->getValues(true)), (Items{"Undo history start"}));
    EXPECT_EQ(buttons(h), "undo off, redo off");

    edit(4.0);
    edit(6.0);
    EXPECT_EQ(itemsOf(h->getHistoryList()->getValues(false)),
              (Items{"Undo history start", "Gain change (Main)", "Gain change (Main)"}));
    // Positions count from 0 at the start entry, so after two edits the newest of the three
    // entries is 2.
    EXPECT_EQ(h->findObject(CString(".button-select"))->getIntAttribute(CString("selected-item")), 2);

    // Position -> buttons, moved by the control's own requests.
    const struct {
        const char* event;
        int position;
        const char* gain;
        const char* state;
    } steps[] = {
        {nullptr, 2, "6", "undo on, redo off"},        {"undo-clicked", 1, "4", "undo on, redo on"},
        {"undo-clicked", 0, "1", "undo off, redo on"}, {"undo-clicked", 0, "1", "undo off, redo on"},
        {"redo-clicked", 1, "4", "undo on, redo on"},  {"redo-clicked", 2, "6", "undo on, redo off"},
        {"redo-clicked", 2, "6", "undo on, redo off"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.event != nullptr ? s.event : "start");
        if (s.event != nullptr) {
            ASSERT_EQ(firstLine(h->runEvent(CString(s.event))), "");
            // Nothing moves before the engine answers.
            drain();
        }
        EXPECT_EQ(client->getUndoHistoryPos(), s.position);
        EXPECT_EQ(stored(gain, 0)[0], s.gain);
        EXPECT_EQ(buttons(h), s.state);
        EXPECT_EQ(h->findObject(CString(".button-select"))->getIntAttribute(CString("selected-item")), s.position);
    }
}

TEST_F(HistoryTest, APickAsksForItsIndexAndWithoutOneForTheStart)
{
    CHistory* h = control("history", "ui.interface-client", false);
    ASSERT_NE(h, nullptr);
    edit(3.0);
    edit(5.0);
    edit(7.0);
    CObject::CAttributeMap pick;
    // Three edits leave the position at 3. Picking 1 goes back two steps in one request, to the
    // gain of the first edit.
    pick[CString("index")] = 1;
    ASSERT_EQ(firstLine(h->runEvent(CString("popup-result"), pick)), "");
    drain();
    EXPECT_EQ(client->getUndoHistoryPos(), 1);
    EXPECT_EQ(stored(gain, 0)[0], "3");

    CObject::CAttributeMap none;
    ASSERT_EQ(firstLine(h->runEvent(CString("popup-result"), none)), "");
    drain();
    EXPECT_EQ(client->getUndoHistoryPos(), 0);
    EXPECT_EQ(stored(gain, 0)[0], "1");
    EXPECT_EQ(buttons(h), "undo off, redo on");
}

TEST_F(HistoryTest, WithoutAnInterfaceClientBothButtonsStayOffAndClicksDoNothing)
{
    // The edit puts the engine at position 1, where an undo or a pick of 0 would visibly move it.
    // Without this step, unchanged values would prove nothing.
    edit(2.0);
    CHistory* h = control("orphan", "ui.no-such-client", false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(buttons(h), "undo off, redo off");
    // The list lacks even the start entry.
    EXPECT_EQ(h->getHistoryList()->getValues(true).getCount(), 0);
    console.take();
    for (const char* event : {"undo-clicked", "redo-clicked"})
        EXPECT_EQ(firstLine(h->runEvent(CString(event))), "") << event;
    CObject::CAttributeMap pick;
    pick[CString("index")] = 0;
    EXPECT_EQ(firstLine(h->runEvent(CString("popup-result"), pick)), "");
    drain();
    // The engine was asked nothing.
    EXPECT_EQ(client->getUndoHistoryPos(), 1);
    EXPECT_EQ(stored(gain, 0)[0], "2");
    EXPECT_EQ(buttons(h), "undo off, redo off");
}

TEST_F(HistoryTest, MissingChildrenAreReportedByPath)
{
    CObject* child = nullptr;
    ASSERT_EQ(rootView->addChild(child, CString(CHistory::Tag), CString("bare"), false), 0);
    auto* h = dynamic_cast<CHistory*>(child);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(firstLine(h->init()), "");
    ASSERT_EQ(firstLine(h->initAttrs()), "");
    // The history list is missing as well, but the error names only the undo button, first by its
    // relative path and then by its full one.
    addInitialised(h, CView::Tag, "button-redo", {});
    EXPECT_EQ(firstLine(h->initChilds()), "Unable to find object '.button-undo' ('ui.main.bare.button-undo')");
}

} // namespace
} // namespace lumo::listtest
