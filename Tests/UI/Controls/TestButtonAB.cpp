// The A/B compare button of data/buttons.xml on the real engine side: its side handle on "ui.rev"
// (default 0.25, which reads as A), a plug-in control that counts the exchanges it is asked for,
// the labels and the copy button made after it.
#include "CButtonAB.h"
#include "CDynListValueList.h"
#include "CPluginControl.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "GestureFixture.h"

extern "C" const unsigned char lumo_test_description_buttons[];
extern "C" const size_t lumo_test_description_buttons_size;

namespace lumo::gesturetest {
namespace {

// The plug-in control, counting "on-ab" and failing it on request.
class CCountingPluginControl : public CPluginControl {
public:
    static CObject* create() { return new CCountingPluginControl; }
    long onAB() override
    {
        ++exchanges;
        if (refuse)
            return createErrorCode(0, CString("Tests/UI/Controls/TestButtonAB"), __LINE__, getFullName(),
                                   CString("@test_refused Exchange refused."));
        return CPluginControl::onAB();
    }
    int exchanges = 0;
    bool refuse = false;
};

class ButtonABTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        reg(CButton::Tag, &CButton::create, &CButton::registerHandlers);
        reg(CButtonAB::Tag, &CButtonAB::create, &CButtonAB::registerHandlers);
        reg(CViewCommand::Tag, &CViewCommand::create, &CObject::registerHandlers);
        reg(CViewState::Tag, &CViewState::create, &CObject::registerHandlers);
        reg(CDynListValueList::Tag, &CDynListValueList::create, &CDynListValueList::registerHandlers);
        reg(CPluginControl::Tag, &CCountingPluginControl::create, &CPluginControl::registerHandlers);
        CResourceReader::addMemoryResource(CString("buttons.xml"), lumo_test_description_buttons,
                                           static_cast<int>(lumo_test_description_buttons_size));
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("buttons.xml"), true)), "");
        revBridge = bridge("rev", Rev);
        ASSERT_NE(revBridge, nullptr);
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("buttons.xml"));
        GestureTest::TearDown();
    }

    CCountingPluginControl* makeControl()
    {
        return dynamic_cast<CCountingPluginControl*>(
            addInitialised(ui, CPluginControl::Tag, "plugin-control", {{"interface-client", "ui.interface-client"}}));
    }

    // The pair under the panel; the error's first line in pairError when it fails.
    CObject* makePair()
    {
        CObject* made = nullptr;
        const long error = panel->createChild(made, CString("test:ab-pair"), CString("pair"), true, nullptr, nullptr);
        pairError = firstLine(error);
        if (error != 0) {
            if (CObject* left = panel->findObject(CString(".pair")))
                left->release();
            return nullptr;
        }
        drain();
        ab = dynamic_cast<CButtonAB*>(made->findObject(CString(".button-ab")));
        copy = dynamic_cast<CButton*>(made->findObject(CString(".ab-copy")));
        labelA = made->findObject(CString(".button-ab.labels.a"));
        labelB = made->findObject(CString(".button-ab.labels.b"));
        labels = made->findObject(CString(".button-ab.labels"));
        return made;
    }

    // The side as the button, both buttons' "b-state" and the labels show it.
    void expectSide(bool isA)
    {
        EXPECT_EQ(ab->getIsACurrent(), isA);
        EXPECT_EQ(ab->getIsStateSet(CString("b-state")), !isA);
        EXPECT_EQ(copy->getIsStateSet(CString("b-state")), !isA);
        EXPECT_EQ(str(labelA->getStringAttribute(CString("color"))), isA ? "Selection" : "ButtonAB");
        EXPECT_EQ(str(labelB->getStringAttribute(CString("color"))), isA ? "ButtonAB" : "Selection");
        EXPECT_EQ(str(labelA->getStringAttribute(CString("title"))), isA ? "[B]A[/B]" : "A");
        EXPECT_EQ(str(labelB->getStringAttribute(CString("title"))), isA ? "B" : "[B]B[/B]");
    }

    void click()
    {
        CObject::CAttributeMap params;
        EXPECT_EQ(firstLine(ab->runEvent(CString("mouse-press"), params)), "");
        EXPECT_EQ(str(labels->getStringAttribute(CString("inner-border"))), "LT1") << "labels move with the press";
        EXPECT_EQ(firstLine(ab->runEvent(CString("mouse-release"), params)), "");
        EXPECT_EQ(str(labels->getStringAttribute(CString("inner-border"))), "BR1");
    }

    CParamBridge* revBridge = nullptr;
    std::string pairError;
    CButtonAB* ab = nullptr;
    CButton* copy = nullptr;
    CObject* labelA = nullptr;
    CObject* labelB = nullptr;
    CObject* labels = nullptr;
};

TEST_F(ButtonABTest, AClickSwapsTheSideAsksTheEngineOnceAndShowsIt)
{
    CCountingPluginControl* control = makeControl();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(makePair(), nullptr) << pairError;
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(copy, nullptr);
    // The copy button came after the A/B button; it got its look when it was ready.
    expectSide(true);
    EXPECT_EQ(control->exchanges, 0);

    struct Step {
        bool isA;
        const char* stored;
    };
    const Step steps[] = {{false, "1"}, {true, "0"}, {false, "1"}};
    int exchanges = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stored);
        click();
        ++exchanges;
        EXPECT_EQ(control->exchanges, exchanges);
        expectSide(step.isA);
        drain();
        EXPECT_EQ(stored(rev, 0).at(0), step.stored);
        // The echo of the handle changes nothing and asks for no exchange.
        drain();
        EXPECT_EQ(control->exchanges, exchanges);
        expectSide(step.isA);
    }
}

// An update the button did not cause shows the side without asking the engine: 0.4 reads as A,
// 0.5 as B.
TEST_F(ButtonABTest, TheSideFollowsTheEngineWithoutExchanging)
{
    CCountingPluginControl* control = makeControl();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(makePair(), nullptr) << pairError;
    const struct {
        double value;
        bool isA;
    } cases[] = {{1.0, false}, {0.4, true}, {0.5, false}, {0.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        revBridge->setRealValue(0, 0, CSubDouble(c.value));
        drain();
        expectSide(c.isA);
    }
    EXPECT_EQ(control->exchanges, 0);
}

// A refused exchange ends the click before the release handling: the side and the handle have
// changed, the pushed look stays.
TEST_F(ButtonABTest, ARefusedExchangeEndsTheClick)
{
    CCountingPluginControl* control = makeControl();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(makePair(), nullptr) << pairError;
    control->refuse = true;
    CObject::CAttributeMap params;
    ASSERT_EQ(firstLine(ab->runEvent(CString("mouse-press"), params)), "");
    const long error = ab->runEvent(CString("mouse-release"), params);
    EXPECT_EQ(firstLine(error), "Exchange refused.");
    EXPECT_EQ(control->exchanges, 1);
    EXPECT_FALSE(ab->getIsACurrent());
    EXPECT_TRUE(ab->getIsStateSet(CString("pushed")));
    drain();
    EXPECT_EQ(stored(rev, 0).at(0), "1");
}

// Without the plug-in control the button cannot be made; the message names the path.
TEST_F(ButtonABTest, ThePluginControlIsRequired)
{
    EXPECT_EQ(makePair(), nullptr);
    EXPECT_EQ(pairError, "Unable to find object 'ui.plugin-control' ('ui.plugin-control')");
    console.take();

    ASSERT_NE(addInitialised(ui, "test:plain", "plugin-control", {}), nullptr);
    EXPECT_EQ(makePair(), nullptr);
    EXPECT_EQ(pairError, "Incompatible type of object 'ui.plugin-control' ('ui.plugin-control')");
}

} // namespace
} // namespace lumo::gesturetest
