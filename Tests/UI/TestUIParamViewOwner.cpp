// A view that owns handles in slot mode, on real bridges and the real engine side: activity from
// its required slots, its disabled state following them (and its own "is-disabled"), and changes
// reaching it only while it is active.
#include "ThemedLayerTest.h"
#include "ViewTestSupport.h"

#include <algorithm>

// Puts a real CView between real handles and a bridge and logs what the view hears. Handles are
// added below the view after its init() has registered the slots, and their bridge and "element"
// attributes decide whether they are active. From that the view's activity and disabled state
// follow, and take() splits the log into stages, so each step of a test is compared on its own.
LUMO_SOURCE_FILE("Tests/UI/TestUIParamViewOwner")

namespace lumo::bridgetest {
namespace {

// A knob-like view with two required slots and an optional one.
class KnobView : public CView, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new KnobView; }

    long init() override
    {
        // The slots come before the base init, so the view is already in slot mode when the first
        // handle registers.
        slotA = registerUIParam(CString(".ui-param-a"), true);
        slotB = registerUIParam(CString(".ui-param-b"), true);
        slotOptional = registerUIParam(CString(".ui-param-opt"), false);
        return CView::init();
    }
    long handleUIParam(const CUIParamChangeData& c) override
    {
        heard.push_back("change " + std::to_string(c.slot) + " " + std::to_string(c.elementOffset) + " " +
                        std::to_string(c.elementCount));
        return 0;
    }
    long handleUIParamActivity(bool on) override
    {
        heard.push_back(on ? "active" : "inactive");
        return 0;
    }
    // Swaps the log out, so each call returns what was heard since the one before and leaves the
    // log empty.
    Strings take()
    {
        Strings out;
        out.swap(heard);
        return out;
    }

    int slotA = -1, slotB = -1, slotOptional = -1;
    Strings heard;
};

class ViewOwnerTest : public ThemedLayerTest {
protected:
    // Static because the creators for the plain view and the knob view both keep its address.
    static CObjectHandlers& viewHandlers()
    {
        static CObjectHandlers table;
        return table;
    }

    void SetUp() override
    {
        ParamLayerTest::SetUp();
        CView::registerHandlers(viewHandlers());
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &layerHandlers(2));
        creator(CView::Tag, &CView::create, &viewHandlers());
        creator("test:knob-view", &KnobView::create, &viewHandlers());
        creator("test:palette-object", &viewtest::CTestPaletteObject::create, &layerHandlers(2));
        addThemedRoot("200", "100");
        // A fatal assertion inside addThemedRoot returns from that function alone, so SetUp has to
        // check for it before going on without a root view.
        if (HasFatalFailure())
            return;
        gainBridge = bridge("gain", Gain);
        console.take();
    }
    void TearDown() override
    {
        ParamLayerTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("plt/test-theme"));
        for (const char* tag : { CWindowSharedData::Tag, CView::Tag, "test:knob-view", "test:palette-object" })
            CObject::Creators.erase(CString(tag));
    }

    KnobView* knob(std::initializer_list<std::pair<const char*, const char*>> attrs = {})
    {
        return dynamic_cast<KnobView*>(addInitialised(rootView, "test:knob-view", "knob", attrs));
    }

    CParamBridge* gainBridge = nullptr;
};

TEST_F(ViewOwnerTest, AnInactiveRequiredHandleDisablesTheViewUntilItActivates)
{
    KnobView* view = knob();
    ASSERT_NE(view, nullptr);
    CUIParam* a = handle(view, "ui-param-a", { { "bridge", "ui.gain" } });
    // The bridge is ready, so "element" at -1 is what keeps this handle inactive. Setting it to 0
    // further down activates it without touching the bridge.
    CUIParam* b = handle(view, "ui-param-b", { { "bridge", "ui.gain" }, { "element", "-1" } });
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(view->isUIParamActive());
    EXPECT_TRUE(view->getIsOwnDisabled());
    EXPECT_EQ(view->getUIParam(view->slotA), nullptr);
    EXPECT_EQ(view->getUIParam(view->slotB), nullptr);
    a->setRealValue(0, CSubDouble(4.0), -1);
    EXPECT_EQ(view->take(), Strings{}); // inactive owners hear no values

    EXPECT_EQ(firstLine(b->setAttribute(CString("element"), 0, true)), "");
    EXPECT_TRUE(view->isUIParamActive());
    EXPECT_FALSE(view->getIsOwnDisabled());
    EXPECT_EQ(view->getUIParam(view->slotA), a);
    EXPECT_EQ(view->getUIParam(view->slotB), b);
    // The activity report comes first, followed by the value of the handle that has just become
    // active. The earlier write through a is not replayed.
    EXPECT_EQ(view->take(), (Strings{ "active", "change 1 0 0" }));
    a->setRealValue(1, CSubDouble(4.0), -1);
    // The echo, then the engine's update; the two handles of one bridge in no promised order.
    Strings heard = view->take();
    std::sort(heard.begin(), heard.end());
    // One write to element 1 gives four entries: two handles share the bridge, and each reports
    // both the echo and the engine's update. Sorting removes the order between the handles from
    // the comparison.
    EXPECT_EQ(heard, (Strings{ "change 0 1 1", "change 0 1 1", "change 1 1 1", "change 1 1 1" }));

    // Losing the description deactivates and disables it again, once.
    const unsigned char none[4] = { 0, 0, 0, 0 };
    CMemoryReader reader(none, 4);
    EXPECT_EQ(firstLine(gainBridge->onParamInfoChange(reader)), "");
    EXPECT_EQ(firstLine(view->checkUIParamActivity()), "");
    // The second check finds the state unchanged, which is why a single "inactive" is expected.
    EXPECT_EQ(firstLine(view->checkUIParamActivity()), "");
    EXPECT_FALSE(view->isUIParamActive());
    EXPECT_TRUE(view->getIsOwnDisabled());
    EXPECT_EQ(view->take(), (Strings{ "inactive" }));
}

TEST_F(ViewOwnerTest, TheViewWaitsForTheDescription)
{
    // Made without a drain, so this bridge has no description yet and its handle stays inactive,
    // while the gain bridge from SetUp is ready. The drain below delivers the description, and the
    // view becomes active with no further call from the test.
    addInitialised(ui, CParamBridge::Tag, "late", { { "interface-client", "ui.interface-client" }, { "param", Pan } });
    KnobView* view = knob();
    handle(view, "ui-param-a", { { "bridge", "ui.late" } });
    handle(view, "ui-param-b", { { "bridge", "ui.gain" } });
    EXPECT_TRUE(view->getIsOwnDisabled());
    EXPECT_TRUE(view->take().empty());
    drain();
    EXPECT_FALSE(view->getIsOwnDisabled());
    const Strings heard = view->take();
    ASSERT_FALSE(heard.empty());
    // Value reports may follow, so just the first entry is fixed: the view must hear that it is
    // active before it hears a value.
    EXPECT_EQ(heard[0], "active");
}

TEST_F(ViewOwnerTest, OptionalAndUnmatchedHandlesNeverCount)
{
    KnobView* view = knob();
    // The optional handle is inactive and is registered ahead of the required ones, so neither its
    // state nor its place in the order may hold the view back.
    CUIParam* opt = handle(view, "ui-param-opt", { { "bridge", "ui.gain" }, { "element", "-1" } });
    handle(view, "ui-param-a", { { "bridge", "ui.gain" } });
    CUIParam* stray = handle(view, "ui-param-stray", { { "bridge", "ui.gain" }, { "is-update-on-any-group", "true" } });
    handle(view, "ui-param-b", { { "bridge", "ui.gain" } });
    ASSERT_TRUE(opt && stray);
    EXPECT_TRUE(view->isUIParamActive());
    EXPECT_FALSE(view->getIsOwnDisabled());
    EXPECT_FALSE(opt->isActive());
    EXPECT_EQ(view->getUIParam(view->slotOptional), opt);
    view->take();
    // The stray handle reacts to this change because of "is-update-on-any-group", but it fills no
    // slot, so the view hears nothing from it.
    gainBridge->onParamChange(change(gainInfo.storageInfo, 2, 0, { 5 }));
    EXPECT_TRUE(view->take().empty()); // only the stray handle follows group 2
}

TEST_F(ViewOwnerTest, AViewDisabledByItsOwnAttributeStaysDisabled)
{
    KnobView* view = knob({ { "is-disabled", "true" } });
    handle(view, "ui-param-a", { { "bridge", "ui.gain" } });
    handle(view, "ui-param-b", { { "bridge", "ui.gain" } });
    // Both required slots are active, so the view is active, yet its own attribute keeps it
    // disabled. Once the attribute is cleared, the same activity leaves it enabled.
    EXPECT_TRUE(view->isUIParamActive());
    EXPECT_TRUE(view->getIsOwnDisabled());
    EXPECT_EQ(firstLine(view->setAttribute(CString("is-disabled"), CString("false"), true)), "");
    EXPECT_EQ(firstLine(view->checkUIParamActivity()), "");
    EXPECT_FALSE(view->getIsOwnDisabled());
}

} // namespace
} // namespace lumo::bridgetest
