// Linked knobs and the multi-change overlay on the real engine side: which gestures move the
// linked knobs and in which direction, the list of linked knobs, the Alt overlay with one item
// per active group, the multi-group change it arms, and where the overlay is placed.
#include "TestKnobFixture.h"

#include "CViewArea.h"

namespace lumo::knobtest {
namespace {

class KnobLinkingTest : public KnobTest {
protected:
    // Knob "a" on element 0 linked to knob "b" on element 1, both at 0.5.
    void makePair(const char* inversed = "false")
    {
        a = knob("a", 100, 100, {{"linked-knob", "^b"}, {"is-link-inversed", inversed}});
        b = knob("b", 200, 100, {{"element", "1"}});
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        setGain(0, {5, 5, 5});
    }

    // The items of a knob's overlay as "group-name=value".
    static std::vector<std::string> items(CKnob* k)
    {
        std::vector<std::string> out;
        CObject* list = k->findObject(CString(".knob-multichange.items"));
        if (list == nullptr)
            return out;
        for (CObject* item : list->getChilds())
            out.push_back(str(item->getStringAttribute(CString("group-name"))) + "=" +
                          str(item->getStringAttribute(CString("value"))));
        return out;
    }

    static CView* overlay(CKnob* k) { return dynamic_cast<CView*>(k->findObject(CString(".knob-multichange"))); }

    CKnob* a = nullptr;
    CKnob* b = nullptr;
};

// A right drag, a Ctrl drag and the inversion rules: b moves by the same amount as a, or by the
// opposite one; a plain left drag leaves it alone. The whole gesture is one undo step.
TEST_F(KnobLinkingTest, LinkedKnobsFollowInTheDirectionTheButtonsAndCtrlGive)
{
    const double d = 50.0 * defaultDragFactor();
    const struct {
        const char* name;
        const char* inversed;
        bool right;
        std::vector<std::pair<const char*, int>> flags;
        double bMoves;
    } cases[] = {
        {"left", "false", false, {}, 0.0},
        {"left with ctrl", "false", false, {{"is-ctrl", 1}}, d},
        {"right", "false", true, {}, d},
        {"right with ctrl", "false", true, {{"is-ctrl", 1}}, -d},
        {"right, inversed link", "true", true, {}, -d},
        {"right with ctrl, inversed link", "true", true, {{"is-ctrl", 1}}, d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePair(c.inversed);
        const size_t steps = history().size();
        ASSERT_NO_FATAL_FAILURE(pressAndMove(a, -50.0, c.flags, c.right));
        EXPECT_NEAR(value(0), 0.5 + d, 1e-9);
        EXPECT_NEAR(value(1), 0.5 + c.bMoves, 1e-9);
        EXPECT_EQ(value(2), 0.5);
        EXPECT_EQ(a->getLinkedKnobCount(), 1);
        EXPECT_EQ(b->getDragMode(), c.bMoves != 0.0 ? CKnob::DragRelative : CKnob::DragNone);
        releaseKnob(a, c.right);
        drain();
        EXPECT_EQ(b->getDragMode(), CKnob::DragNone);
        EXPECT_FALSE(a->getIsLinkedDragActive());
        EXPECT_EQ(history().size(), steps + 1);
        a->getParent()->release();
        b->getParent()->release();
    }
}

// Letting go of Ctrl in the middle of a right drag restarts b from where it is, in the other
// direction.
TEST_F(KnobLinkingTest, ReleasingCtrlMidDragTurnsTheLinkedKnobBack)
{
    makePair();
    ASSERT_NO_FATAL_FAILURE(pressAndMove(a, -50.0, {{"is-ctrl", 1}}, true));
    EXPECT_TRUE(a->getIsCurrentInversion());
    const double bAfterCtrl = value(1);
    EXPECT_LT(bAfterCtrl, 0.5);
    pointerAt(100.0, 300.0 - 80.0);
    CObject::CAttributeMap move = event(a->getCenterX(), a->getCenterY() - 80.0, {{"button", 'R'}});
    ASSERT_EQ(firstLine(a->onMouseMove(move)), "");
    EXPECT_FALSE(a->getIsCurrentInversion());
    EXPECT_NEAR(value(0), 0.5 + 80.0 * defaultDragFactor(), 1e-9);
    EXPECT_NEAR(value(1), bAfterCtrl + 30.0 * defaultDragFactor(), 1e-9);
    releaseKnob(a, true);
}

// No linked knobs: a right drag behaves as a plain one, but the linked drag counts as active; a
// name that comes back to the knob itself adds nothing.
TEST_F(KnobLinkingTest, ALinkToNothingOrToItselfAddsNoKnob)
{
    const struct {
        const char* name;
        const char* linked;
    } cases[] = {{"empty", ""}, {"itself", "^solo"}, {"an empty piece", " "}, {"a missing knob", "^nothing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKnob* k = knob("solo", 100, 100, {{"linked-knob", c.linked}});
        ASSERT_NE(k, nullptr);
        setGain(0, {5, 5, 5});
        ASSERT_NO_FATAL_FAILURE(pressAndMove(k, -50.0, {}, true));
        EXPECT_TRUE(k->getIsLinkedDragActive());
        EXPECT_NEAR(value(0), 0.5 + 50.0 * defaultDragFactor(), 1e-9);
        EXPECT_EQ(value(1), 0.5);
        EXPECT_EQ(k->getLinkedKnobCount(), std::string(c.name) == "a missing knob" ? 1 : 0);
        releaseKnob(k, true);
        k->getParent()->release();
    }
}

// A Ctrl wheel step makes each linked knob's controller take the same step on the element of the
// knob that took the wheel: here b's handle is on the same gain, so element 0 moves twice and b's
// own element 1 not at all.
TEST_F(KnobLinkingTest, ACtrlWheelStepMovesTheLinkedKnobs)
{
    makePair();
    CObject::CAttributeMap plain = event(a->getCenterX(), a->getCenterY(), {{"delta", 1}});
    ASSERT_EQ(firstLine(a->onMouseWheel(plain)), "");
    drain();
    const double step = value(0) - 0.5;
    EXPECT_GT(step, 0.0);
    EXPECT_EQ(value(1), 0.5);
    CObject::CAttributeMap ctrl = event(a->getCenterX(), a->getCenterY(), {{"delta", 1}, {"is-ctrl", 1}});
    ASSERT_EQ(firstLine(a->onMouseWheel(ctrl)), "");
    drain();
    EXPECT_NEAR(value(0), 0.5 + 3 * step, 1e-12);
    EXPECT_EQ(value(1), 0.5);
}

// An Alt press shows the overlay with the knob's value in every active group and arms the
// controller, so that the drag moves every group by the same amount in one step; the release
// hides it again.
TEST_F(KnobLinkingTest, TheAltOverlayListsTheGroupsAndTheDragMovesThemAlike)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    setGain(0, {2, 0, 0});
    setGain(1, {4, 0, 0});
    setGain(2, {6, 0, 0});
    const size_t steps = history().size();
    ASSERT_NO_FATAL_FAILURE(pressAndMove(k, -50.0, {{"is-alt", 1}}));
    EXPECT_TRUE(k->getIsMultiChangeShown());
    EXPECT_TRUE(k->getController()->isMultiGroupArmed);
    EXPECT_TRUE(overlay(k)->getIsStateSet(CString("show")));
    std::vector<std::string> expected;
    const char* names[] = {"Main", "Aux", "Side"};
    for (int g = 0; g < 3; ++g) {
        CString text;
        param->getStringValue(0, text, -1, g, 0);
        expected.push_back(std::string(names[g]) + "=" + str(text));
    }
    EXPECT_EQ(items(k), expected);
    const double d = 50.0 * defaultDragFactor();
    EXPECT_NEAR(value(0, 0), 0.2 + d, 1e-9);
    EXPECT_NEAR(value(0, 1), 0.4 + d, 1e-9);
    EXPECT_NEAR(value(0, 2), 0.6 + d, 1e-9);
    releaseKnob(k);
    drain();
    EXPECT_FALSE(k->getIsMultiChangeShown());
    EXPECT_FALSE(k->getController()->isMultiGroupArmed);
    EXPECT_FALSE(overlay(k)->getIsStateSet(CString("show")));
    EXPECT_EQ(history().size(), steps + 1);
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(gainOf(g)[0], 2.0 * (g + 1) + 10.0 * d, 1e-6) << g;
}

// Only entries of exactly two pieces make items; a number that is no integer shows the current
// group; the items follow the list on the next move; a press without Alt hides the overlay.
TEST_F(KnobLinkingTest, TheItemsFollowTheGroupList)
{
    CKnob* k = knob("g", 100, 100);
    ASSERT_NE(k, nullptr);
    setGain(0, {2, 0, 0});
    setGain(1, {4, 0, 0});
    setItems(groups, {"Main;1", "Bad", "x;y;z", ";;Aux;;2;", "Cur;q"});
    ASSERT_NO_FATAL_FAILURE(pressAndMove(k, 0.0, {{"is-alt", 1}}));
    CString main, aux, current;
    param->getStringValue(0, main, -1, 0, 0);
    param->getStringValue(0, aux, -1, 1, 0);
    param->getStringValue(0, current, -1, -1, 0);
    EXPECT_EQ(items(k), (std::vector<std::string>{"Main=" + str(main), "Aux=" + str(aux), "Cur=" + str(current)}));
    setItems(groups, {"Aux;2"});
    CObject::CAttributeMap move = event(k->getCenterX(), k->getCenterY(), {{"button", 'L'}});
    ASSERT_EQ(firstLine(k->onMouseMove(move)), "");
    drain();
    drain();
    EXPECT_EQ(items(k), (std::vector<std::string>{"Aux=" + str(aux)}));
    CObject::CAttributeMap plain = event(k->getCenterX(), k->getCenterY());
    ASSERT_EQ(firstLine(k->onMousePress(plain)), "");
    EXPECT_FALSE(k->getIsMultiChangeShown());
    releaseKnob(k);
}

// The overlay sits centred above the knob, moved inside the window at either edge (the right
// edge winning when both cannot hold), 62 units up with the labels shown and 50 without.
TEST_F(KnobLinkingTest, TheOverlayStaysInsideTheWindow)
{
    const struct {
        const char* name;
        int left;
        bool labels;
        double x, y;
    } cases[] = {
        {"centred", 100, true, 100 + (74 - 150) / 2.0, 100 - 62},
        {"left edge", 10, true, 0, 100 - 62},
        {"right edge", 320, false, 400 - 150, 100 - 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->isShowKnobLabels = c.labels;
        CKnob* k = knob("g", c.left, 100);
        ASSERT_NE(k, nullptr);
        CObject::CAttributeMap down = event(k->getCenterX(), k->getCenterY(), {{"is-alt", 1}});
        ASSERT_EQ(firstLine(k->onMousePress(down)), "");
        ASSERT_EQ(firstLine(knobs->updateDelayedOperations()), "");
        EXPECT_DOUBLE_EQ(overlay(k)->getLayoutRect().x, c.x);
        EXPECT_DOUBLE_EQ(overlay(k)->getLayoutRect().y, c.y);
        releaseKnob(k);
        k->getParent()->release();
    }
}

} // namespace
} // namespace lumo::knobtest
