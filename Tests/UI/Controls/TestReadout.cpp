// The read-out on the real engine side: the handle it makes from its attributes, the element it
// shows (none and disabled for -1), typed text written back trimmed in one change bracket only
// when it differs, text the converter cannot read written nowhere and leaving no undo step,
// "text-changed" after every edit, and the optional gesture controller.
#include "CReadOut.h"
#include "GestureFixture.h"

namespace lumo::gesturetest {
namespace {

class ReadOutTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        reg(CReadOut::Tag, &CReadOut::create, &CReadOut::registerHandlers);
        reg(CUIParam::Tag, &CUIParam::create, &CUIParam::registerHandlers);
    }

    // A read-out on "ui.gain" under the panel with the attributes given (which replace the
    // product's usual ones).
    CReadOut* readout(std::vector<std::pair<const char*, const char*>> more = {}, const char* name = "readout")
    {
        CObject::CAttributeMap attrs;
        attrs[CString("bridge")] = CString("ui.gain");
        attrs[CString("ui-param-tag")] = CString(CUIParam::Tag);
        attrs[CString("ui-param-controller-tag")] = CString(CUIParamController::Tag);
        attrs[CString("needs-ui-param-controller")] = CString("false");
        attrs[CString("is-vertical-controller")] = CString("true");
        attrs[CString("update-fps")] = CString("0");
        attrs[CString("is-read-only")] = CString("false");
        for (const auto& [key, value] : more)
            attrs[CString(key)] = CString(value);
        CObject* made = nullptr;
        const long error = panel->createChild(made, CString(CReadOut::Tag), CString(name), false, nullptr, &attrs);
        EXPECT_EQ(firstLine(error), "");
        drain();
        return dynamic_cast<CReadOut*>(made);
    }

    // The read-out's handle's own text of an element, as the converter makes it.
    std::string textOf(CReadOut* r, int element)
    {
        CString text;
        r->getParam()->getStringValue(element, text, -1, -1, 0);
        return str(text);
    }

    // The user's edit as the text view reports it: the box holds the text, then the change.
    static long typeText(CReadOut* r, const char* text)
    {
        EXPECT_EQ(r->setAttribute(CString("title"), CString(text), true), 0);
        return r->handleTextChange();
    }

    void watchTextChanged(CReadOut* r)
    {
        watcher->listenObject(r->getFullName(), CString("text-changed"), CString("on-event"));
        watcher->calls = 0;
    }
};

// The handle is the read-out's own child on the bridge; without "element" it shows element 0,
// and "element" picks another; -1 disables it and shows "default-value".
TEST_F(ReadOutTest, ShowsTheChosenElementOrTheDefaultText)
{
    CReadOut* r = readout({{"default-value", "--"}});
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->getParam(), nullptr);
    EXPECT_EQ(r->getParam(), r->findObject(CString(".ui-param")));
    EXPECT_EQ(str(r->getParam()->getStringAttribute(CString("bridge"))), "ui.gain");
    EXPECT_EQ(r->getController(), nullptr);
    EXPECT_EQ(r->getElement(), 0);
    EXPECT_FALSE(r->getIsDisabled());
    EXPECT_EQ(str(r->getStringAttribute(CString("title"))), textOf(r, 0));
    EXPECT_NE(textOf(r, 0), textOf(r, 2));

    ASSERT_EQ(r->setAttribute(CString("element"), 2, true), 0);
    EXPECT_EQ(r->getElement(), 2);
    EXPECT_EQ(str(r->getStringAttribute(CString("title"))), textOf(r, 2));

    ASSERT_EQ(r->setAttribute(CString("element"), -1, true), 0);
    EXPECT_TRUE(r->getIsDisabled());
    EXPECT_EQ(str(r->getStringAttribute(CString("title"))), "--");
    EXPECT_EQ(str(r->getValueText()), "--");
}

// Typed text: a readable value different from the current one is written, trimmed, as one
// "… change" step; text the converter cannot read, or equal to the current text, writes
// nothing and leaves no step; "text-changed" follows every edit.
TEST_F(ReadOutTest, TypedTextIsWrittenOnceWhenItDiffersAndReads)
{
    CReadOut* r = readout();
    ASSERT_NE(r, nullptr);
    watchTextChanged(r);
    const struct {
        const char* name;
        const char* typed;
        bool writes;
        double stored; // gain of element 0 afterwards
    } cases[] = {
        {"a number", "3", true, 3.0},
        {"blanks around it", "  4.5 \t", true, 4.5},
        {"not a number", "abc", false, 4.5},
        {"the current text again", "", false, 4.5},
    };
    int edits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t steps = history().size();
        // An empty case types the current text back, with blanks.
        const std::string typed = c.typed[0] != 0 ? c.typed : " " + textOf(r, 0) + " ";
        ASSERT_EQ(typeText(r, typed.c_str()), 0);
        EXPECT_EQ(watcher->calls, ++edits);
        drain();
        EXPECT_EQ(history().size(), steps + (c.writes ? 1 : 0));
        if (c.writes) {
            EXPECT_EQ(history().back(), "Gain change (Main)");
        }
        EXPECT_DOUBLE_EQ(gainOf(0)[0], c.stored);
        // The box shows the parameter's text, whatever was typed.
        EXPECT_EQ(str(r->getStringAttribute(CString("title"))), textOf(r, 0));
    }
}

// An emptied box writes "default-value" when that differs from the current text; with no
// default, an empty box writes nothing.
TEST_F(ReadOutTest, AnEmptyBoxWritesTheDefaultValue)
{
    CReadOut* r = readout({{"default-value", "2"}});
    ASSERT_NE(r, nullptr);
    const size_t steps = history().size();
    ASSERT_EQ(typeText(r, "   "), 0);
    drain();
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_DOUBLE_EQ(gainOf(0)[0], 2.0);

    CReadOut* plain = readout({}, "plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(typeText(plain, ""), 0);
    drain();
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_DOUBLE_EQ(gainOf(0)[0], 2.0);
}

// A change of another element of the same handle still refreshes the shown text.
TEST_F(ReadOutTest, AnyChangeOfTheHandleRefreshesTheText)
{
    CReadOut* r = readout();
    ASSERT_NE(r, nullptr);
    gainBridge->setRealValue(0, 1, CSubDouble(7.0));
    gainBridge->setRealValue(0, 0, CSubDouble(6.0));
    drain();
    EXPECT_EQ(str(r->getStringAttribute(CString("title"))), textOf(r, 0));
    EXPECT_DOUBLE_EQ(r->getParam()->getRealValue(0, -1)[0], 6.0);
}

// Without a bridge it is a plain text box: the typed text, trimmed, becomes its title and the
// owner hears "text-changed".
TEST_F(ReadOutTest, WithoutABridgeTheTypedTextBecomesTheTitle)
{
    CReadOut* r = readout({{"bridge", ""}});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getParam(), nullptr);
    EXPECT_EQ(r->findObject(CString(".ui-param")), nullptr);
    watchTextChanged(r);
    ASSERT_EQ(typeText(r, "  ff8000 "), 0);
    EXPECT_EQ(str(r->getStringAttribute(CString("title"))), "ff8000");
    EXPECT_EQ(watcher->calls, 1);
}

// With a controller, a vertical drag over the text adjusts the chosen element (up is more) as one
// step, and Shift makes it finer.
TEST_F(ReadOutTest, WithAControllerADragAdjustsTheElement)
{
    CReadOut* r = readout({{"needs-ui-param-controller", "true"}, {"element", "1"}});
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->getController(), nullptr);
    EXPECT_EQ(r->getController()->getIsVertical(), true);
    const size_t steps = history().size();
    const double before = r->getParam()->getAutomationValue(1, -1)[0];
    CObject::CAttributeMap params;
    params[CString("x")] = 5.0;
    params[CString("y")] = 5.0;
    pointerAt(100.0, 300.0);
    ASSERT_EQ(r->runEvent(CString("mouse-press"), params), 0);
    ASSERT_TRUE(r->getController()->getIsDragging());
    // The fixture has no controller template to give a sensitivity: the factor is set here.
    r->getController()->setPrecision(0.01);
    pointerAt(100.0, 250.0);
    ASSERT_EQ(r->runEvent(CString("mouse-move"), params), 0);
    EXPECT_NEAR(r->getParam()->getAutomationValue(1, -1)[0] - before, 0.5, 1e-12);
    params[CString("is-shift")] = true;
    pointerAt(100.0, 200.0);
    ASSERT_EQ(r->runEvent(CString("mouse-move"), params), 0);
    EXPECT_NEAR(r->getParam()->getAutomationValue(1, -1)[0] - before, 0.5 + 0.5 * settings->shiftKeyPrecision, 1e-12);
    ASSERT_EQ(r->runEvent(CString("mouse-release"), params), 0);
    drain();
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_DOUBLE_EQ(r->getParam()->getAutomationValue(0, -1)[0], 0.1) << "element 0 untouched";
}

} // namespace
} // namespace lumo::gesturetest
