// A switch button bound to an engine parameter through its handle ".ui-param-activity": a click
// (the press and release the window manager sends, with the release command that toggles
// "is-active") writes the parameter as one undo step that the engine stores; the engine's own
// changes are shown and never written back; a handle that cannot be used disables the button.
#include "CButton.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "GestureFixture.h"

namespace lumo::gesturetest {
namespace {

class ButtonParamTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        reg(CButton::Tag, &CButton::create, &CButton::registerHandlers);
        reg(CViewCommand::Tag, &CViewCommand::create, &CObject::registerHandlers);
        reg(CViewState::Tag, &CViewState::create, &CObject::registerHandlers);
    }

    // A switch under the panel whose handle follows bridge; toggles "is-active" on release.
    CButton* makeSwitch(const char* name, const char* bridgePath)
    {
        auto* made = dynamic_cast<CButton*>(addInitialised(panel, CButton::Tag, name, {{"has-borders", "false"}}));
        if (made == nullptr)
            return nullptr;
        addInitialised(made, CViewState::Tag, "state-active",
                       {{"state-name", "active"}, {"state-attrs", "color-state"}, {"color-state", "Active"}});
        addInitialised(made, CViewCommand::Tag, "toggle", {{"on-event", "mouse-release"}, {"toggle-attr", "is-active"}});
        activity = handle(made, "ui-param-activity", {{"bridge", bridgePath}});
        drain();
        return made;
    }

    static void click(CButton* b)
    {
        CObject::CAttributeMap params;
        params[CString("x")] = 5.0;
        params[CString("y")] = 5.0;
        EXPECT_EQ(b->runEvent(CString("mouse-press"), params), 0);
        EXPECT_EQ(b->runEvent(CString("mouse-release"), params), 0);
    }

    CUIParam* activity = nullptr;
};

TEST_F(ButtonParamTest, EachClickWritesTheParameterAsOneUndoStep)
{
    CButton* sw = makeSwitch("switch", "ui.mode");
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(activity, nullptr);
    // The engine's default of 2 shows as on, without a write.
    EXPECT_TRUE(sw->getIsActive());
    EXPECT_TRUE(sw->getBoolAttribute(CString("is-active")));
    EXPECT_TRUE(sw->getIsStateSet(CString("active")));
    EXPECT_EQ(stored(mode, 0), (std::vector<std::string>{"2"}));
    const size_t steps = history().size();

    struct Step {
        bool active;
        const char* stored;
    };
    const Step clicks[] = {{false, "0"}, {true, "1"}, {false, "0"}};
    size_t expectedSteps = steps;
    for (const Step& step : clicks) {
        SCOPED_TRACE(step.stored);
        click(sw);
        ++expectedSteps;
        EXPECT_EQ(sw->getIsActive(), step.active);
        EXPECT_EQ(sw->getIsStateSet(CString("active")), step.active);
        // The handle and its bridge have the value at once, the engine once it ran.
        EXPECT_EQ(activity->getRealValue(0, -1)[0], step.active ? 1.0 : 0.0);
        drain();
        EXPECT_EQ(stored(mode, 0), (std::vector<std::string>{step.stored}));
        const Strings names = history();
        ASSERT_EQ(names.size(), expectedSteps);
        EXPECT_EQ(names.back(), "Mode change");
        // The echo of the engine changes nothing and writes nothing.
        drain();
        EXPECT_EQ(history().size(), expectedSteps);
        EXPECT_EQ(sw->getIsActive(), step.active);
    }
    EXPECT_TRUE(console.take().empty());
}

// A value from the engine is read rounded half away from zero: 0.5 is on, 0.49 off; the button
// follows without writing back, so the engine keeps the exact value and no undo step appears.
TEST_F(ButtonParamTest, EngineChangesAreShownAndNeverWrittenBack)
{
    CButton* sw = makeSwitch("gain-switch", "ui.gain");
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->getIsActive()) << "the default of 1 is on";
    const size_t steps = history().size();
    const struct {
        double value;
        bool active;
    } cases[] = {{0.49, false}, {0.5, true}, {0.0, false}, {10.0, true}, {0.4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        gainBridge->setRealValue(0, 0, CSubDouble(c.value));
        drain();
        EXPECT_EQ(sw->getIsActive(), c.active);
        EXPECT_EQ(sw->getBoolAttribute(CString("is-active")), c.active);
        EXPECT_EQ(sw->getIsStateSet(CString("active")), c.active);
        drain();
        EXPECT_EQ(gainOf(0).at(0), c.value);
    }
    EXPECT_EQ(history().size(), steps);
}

// An activity handle that cannot reach a value disables the button; without one it stays usable.
TEST_F(ButtonParamTest, AnUnusableHandleDisablesTheButton)
{
    // A bridge on a parameter the engine does not have.
    ASSERT_NE(bridge("ghost", "plugin.modMain.ghost"), nullptr);
    console.take();
    CButton* broken = makeSwitch("broken", "ui.ghost");
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(activity, nullptr);
    EXPECT_FALSE(activity->isActive());
    EXPECT_TRUE(broken->getIsDisabled());
    // "is-disabled" going off does not lift it.
    ASSERT_EQ(broken->setAttribute(CString("is-disabled"), 0, true), 0);
    EXPECT_TRUE(broken->getIsDisabled());
    console.take();

    auto* free = dynamic_cast<CButton*>(addInitialised(panel, CButton::Tag, "free", {{"has-borders", "false"}}));
    ASSERT_NE(free, nullptr);
    EXPECT_FALSE(free->getIsDisabled());
    // Without a handle, switching writes nothing and fails nothing.
    const size_t steps = history().size();
    ASSERT_EQ(free->setAttribute(CString("is-active"), 1, true), 0);
    EXPECT_TRUE(free->getIsActive());
    drain();
    EXPECT_EQ(history().size(), steps);
}

} // namespace
} // namespace lumo::gesturetest
