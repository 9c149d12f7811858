// Text views reached by input injected through the headless window: the window layer translates
// the device's press and release into the view's maps, so a list click delivers "popup-result";
// the wheel over a scrollable list reaches its scroller's bar, which moves the view.
#include "TextViewSupport.h"

#include "CViewArea.h"
#include "CWindowRenderer.h"

namespace lumo::textviewtest {
namespace {

// The bar of a scroller as the text view finds it (".scroller-v.bar"): each wheel step moves the
// scrolled view (the scroller's parent) by a tenth, down for a negative delta.
class CWheelBar : public CView {
public:
    static CObject* create() { return new CWheelBar; }
    long onMouseWheel(CAttributeMap& params) override
    {
        CObject* scrolled = getParent() != nullptr ? getParent()->getParent() : nullptr;
        if (scrolled == nullptr)
            return 0;
        const double delta = params[CString("delta")].getDouble(0);
        ++steps;
        return scrolled->setAttribute(CString("offset-y"),
                                      scrolled->getDoubleAttribute(CString("offset-y")) - 0.1 * delta, true);
    }
    int steps = 0;
};

class TextViewInjected : public TextViewTest {
protected:
    void SetUp() override
    {
        TextViewTest::SetUp();
        registerCreator("test:wheel-bar", &CWheelBar::create, &CView::registerHandlers);
        ASSERT_NE(openWindow(), nullptr);
        renderer = rendererOf(window);
        ASSERT_NE(renderer, nullptr);
        inject.moveTo(900.0, 900.0);
    }

    // Window points to screen points.
    double sx(double x) const { return renderer->getActualX() + x; }
    double sy(double y) const { return renderer->getActualY() + y; }

    CWindowRenderer* renderer = nullptr;
};

TEST_F(TextViewInjected, PressOnAListItemDeliversThePopupResult)
{
    CFixtureDynList* source = makeDynList();
    source->lists[0] = {{"Clean", false, -1, {{"kind", "amp"}}}, {"Crunch"}, {"Gone", true}};
    CObject* popup = makeObject(ui, "core:object", "popup", {{"opener", "ui.recorder"}});
    ASSERT_NE(popup, nullptr);
    CRecordingTextView* view = makeTextView(
        "test:tv-list", "list",
        {{"text-source", "ui.list"}, {"result-target", "ui.popup"}, {"result-target-redirect-attr", "opener"}});
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    takeEvents();

    // Lines are 13 high: the second item's middle.
    inject.click(sx(20), sy(13 + 6));
    EXPECT_EQ(view->getSelectedParagraph(), 1);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"selected-paragraph-changed",
                                                      "popup-result index=1 list-id=0 text=Crunch"}));
    // The disabled item takes no release.
    inject.click(sx(20), sy(26 + 6));
    EXPECT_EQ(view->getSelectedParagraph(), 1);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(TextViewInjected, WheelOnAScrollableListMovesIt)
{
    CFixtureDynList* source = makeDynList();
    for (int i = 0; i < 60; ++i)
        source->lists[0].emplace_back("Item " + std::to_string(i));
    CRecordingTextView* view =
        makeTextView("test:tv-list", "list", {{"text-source", "ui.list"}, {"is-scrollable", "true"}, {"height", "100"}});
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    CObject* scroller = makeObject(view, "test:input-view", "scroller-v",
                                   {{"placement", "overlay"}, {"width", "8"}, {"height", "full"}});
    ASSERT_NE(scroller, nullptr) << ::testing::PrintToString(lastError);
    auto* bar = dynamic_cast<CWheelBar*>(makeObject(scroller, "test:wheel-bar", "bar",
                                                       {{"placement", "overlay"}, {"width", "full"}, {"height", "10"}}));
    ASSERT_NE(bar, nullptr) << ::testing::PrintToString(lastError);
    layout();
    ASSERT_LT(view->getViewArea()->getValue(CViewArea::VirtualRatioY), 1.0);
    ASSERT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-y")), 0.0);

    inject.moveTo(sx(60), sy(50));
    inject.wheel(-1.0);
    inject.wheel(-1.0);
    EXPECT_EQ(bar->steps, 2);
    EXPECT_NEAR(view->getDoubleAttribute(CString("offset-y")), 0.2, 1e-9);
    // A step up moves it back.
    inject.wheel(1.0);
    EXPECT_EQ(bar->steps, 3);
    EXPECT_NEAR(view->getDoubleAttribute(CString("offset-y")), 0.1, 1e-9);
}

} // namespace
} // namespace lumo::textviewtest
