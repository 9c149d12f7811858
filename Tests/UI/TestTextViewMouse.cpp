// The mouse side of text views run with the maps the window layer builds ("x", "y",
// "is-double-click", "is-button-l"): selection, "selected-paragraph-changed", the result target
// and "popup-result" with the item's attributes, closing on the selected item, sub-list popups
// with their parameters, double clicks, click-to-edit on the manual clock, right clicks, the
// wheel and the auto-click.
#include "TextViewSupport.h"

#include "CWindowRenderer.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace lumo::textviewtest {
namespace {

// Paragraph i of a list has its middle at this y (lines 13 high, no spacing).
double rowY(int i)
{
    return 13.0 * i + 6.0;
}

class TextViewMouse : public TextViewTest {
protected:
    // A popup list: results go to the popup's "opener" (the recorder), item 1 opens list 1,
    // item 3 is disabled, item 4 is the separator line.
    CRecordingTextView* popupList(const viewtest::Attrs& more = {})
    {
        source = makeDynList();
        source->lists[0] = {{"Clean|1", false, -1, {{"slot", "1"}, {"kind", "amp"}}},
                            {"Crunch", false, 1},
                            {"Lead"},
                            {"Gone", true},
                            {"[IMG=is.button#HR:Action]"}};
        source->lists[1] = {{"Sub A"}, {"Sub B"}};
        CObject* popupWindow = makeObject(ui, "core:object", "popup", {{"opener", "ui.recorder"}});
        EXPECT_NE(popupWindow, nullptr);
        viewtest::Attrs attrs = {{"text-source", "ui.list"},          {"separator-char", "|"},
                                 {"result-target", "ui.popup"},       {"result-target-redirect-attr", "opener"},
                                 {"result-target-index-attr", "chosen"}, {"is-right-click-selects", "true"},
                                 {"is-selected-paragraph-click-cancels", "true"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        CRecordingTextView* view = makeTextView("test:tv-list", "list", attrs);
        takeEvents();
        return view;
    }

    CFixtureDynList* source = nullptr;
};

TEST_F(TextViewMouse, ClickSelectsAndDeliversTheResult)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList();
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_EQ(click(view, 10, rowY(0)), 0);
    EXPECT_EQ(view->getSelectedParagraph(), 0);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"selected-paragraph-changed",
                                                      "popup-result index=0 kind=amp list-id=0 slot=1 text=Clean|1"}));
    EXPECT_EQ(ui->findObject(CString("ui.popup"))->getIntAttribute(CString("chosen")), 0);
    // The selected item again: no result, the popup closes.
    ASSERT_EQ(click(view, 10, rowY(0)), 0);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(view->closes, 1);
    // A right-button release with "is-right-click-selects" acts as a release.
    CObject::CAttributeMap right = params({{"x", 10}, {"y", rowY(2)}});
    ASSERT_EQ(view->onMouseReleaseR(right), 0);
    EXPECT_EQ(view->getSelectedParagraph(), 2);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"selected-paragraph-changed",
                                                      "popup-result index=2 list-id=0 text=Lead"}));
}

TEST_F(TextViewMouse, SameResultIsSentAgainWhenAsked)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList({{"do-send-same-result", "true"}, {"is-selected-paragraph-click-cancels", "false"}});
    ASSERT_NE(view, nullptr);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(click(view, 10, rowY(2)), 0);
        EXPECT_EQ(takeEvents(), (std::vector<std::string>{"selected-paragraph-changed",
                                                          "popup-result index=2 list-id=0 text=Lead"}))
            << round;
    }
}

TEST_F(TextViewMouse, DisabledItemsAndSeparatorsTakeNoRelease)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList();
    ASSERT_NE(view, nullptr);
    for (int row : {3, 4, 9}) {
        ASSERT_EQ(click(view, 10, rowY(row)), 0);
        EXPECT_EQ(view->getSelectedParagraph(), -1) << row;
        EXPECT_TRUE(takeEvents().empty()) << row;
    }
}

TEST_F(TextViewMouse, SubListOpensANestedPopupInsteadOfAResult)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(click(view, 10, rowY(1)), 0);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"selected-paragraph-changed"});
    EXPECT_EQ(attr(ui->findObject(CString("ui.popup")), "chosen"), "");
    ASSERT_EQ(view->toggles.size(), 2u);
    EXPECT_EQ(view->toggles[0], "-");
    // No wider than the room the screen leaves beside the list's window on its roomier side, less
    // the sub-list's margins, with the part that overlaps the list.
    CRectangle desktop, shown;
    ASSERT_NE(view->getWindowRenderer(), nullptr);
    ASSERT_TRUE(view->getWindowRenderer()->getWindowAndDesktopRect(desktop, shown));
    const double room = std::max(desktop.x + desktop.width - (shown.x + shown.width), shown.x - desktop.x);
    char most[32];
    std::snprintf(most, sizeof most, "%.2f", room - 2 * CTextView::SubListMargin + CTextView::SubListOverlap);
    EXPECT_EQ(view->toggles[1],
              "is-local-popup=1 is-popup-window=0 is-same-width=0 original-opener={original-opener} "
              "popup-dynamic-list-parent-id=0 popup-dynamic-list-parent-item=1 popup-inner-border=LR6 "
              "popup-max-width=" + std::string(most) + " "
              "popup-result-target-redirect-attr=original-opener popup-tag=ui:window-app-popup-list "
              "popup-text-alignment=left shift-x=-5 shift-y=13.00 window-alignment=right");
    // The selected item with a sub-list does not close the popup.
    ASSERT_EQ(click(view, 10, rowY(1)), 0);
    EXPECT_EQ(view->closes, 0);

    // A view showing that sub-list.
    CRecordingTextView* nested = makeTextView("test:tv-list", "nested", {{"text-source", "ui.list"},
                                                                         {"dynamic-list-parent-id", "0"},
                                                                         {"dynamic-list-parent-item", "1"}});
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getListId(), 1);
    EXPECT_EQ(texts(nested), (std::vector<std::string>{"Sub A", "Sub B"}));
}

TEST_F(TextViewMouse, AutoClickSelectsAndOpensSubListsOnly)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList();
    ASSERT_NE(view, nullptr);
    CObject::CAttributeMap leaf = params({{"x", 10}, {"y", rowY(2)}});
    ASSERT_EQ(view->runEvent(CString("auto-click"), leaf), 0);
    EXPECT_EQ(view->getSelectedParagraph(), 2);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(view->toggles, std::vector<std::string>{"-"});
    CObject::CAttributeMap branch = params({{"x", 10}, {"y", rowY(1)}});
    ASSERT_EQ(view->runEvent(CString("auto-click"), branch), 0);
    EXPECT_EQ(view->toggles.size(), 3u);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(TextViewMouse, HoverChangesRestartTheAutoClickWait)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList();
    ASSERT_NE(view, nullptr);
    inputtest::CRecordingRenderer::take();
    CObject::CAttributeMap a = params({{"x", 10}, {"y", rowY(0)}});
    ASSERT_EQ(view->onMouseMove(a), 0);
    EXPECT_EQ(view->getEditor()->hoveredParagraph, 0);
    CObject::CAttributeMap b = params({{"x", 20}, {"y", rowY(0) + 2}});
    ASSERT_EQ(view->onMouseMove(b), 0);
    EXPECT_EQ(view->getEditor()->hoveredParagraph, 0);
    CObject::CAttributeMap c = params({{"x", 20}, {"y", rowY(2)}});
    ASSERT_EQ(view->onMouseMove(c), 0);
    EXPECT_EQ(view->getEditor()->hoveredParagraph, 2);
    ASSERT_EQ(view->onMouseExit(), 0);
    EXPECT_EQ(view->getEditor()->hoveredParagraph, -1);
}

TEST_F(TextViewMouse, DoubleClickSendsOnceAndStartsNoEdit)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* view = popupList({{"is-editbox-on-click", "true"}, {"is-selected-paragraph-click-cancels", "false"}});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(click(view, 10, rowY(2)), 0);
    takeEvents();
    ASSERT_EQ(click(view, 10, rowY(2), true), 0);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"paragraph-dbl-clicked"});
    EXPECT_EQ(view->getClickEditTimer(), nullptr);
    EXPECT_FALSE(view->getIsDoubleClickHandled());
}

TEST_F(TextViewMouse, ClickToEditWaitsAndASecondReleaseCancels)
{
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"Preset A", "Preset B"});
    CRecordingTextView* view = makeTextView("test:tv-list", "presets",
                                            {{"text-source", "ui.values"}, {"is-editbox-on-click", "true"},
                                             {"editbox-popup-tag", "test:tv-editbox"}, {"editbox-placement", "overlay"}});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(click(view, 10, rowY(1)), 0);
    EXPECT_EQ(view->getClickEditTimer(), nullptr); // the selection changed: no edit
    ASSERT_EQ(click(view, 10, rowY(1)), 0);
    ASSERT_NE(view->getClickEditTimer(), nullptr);
    ASSERT_EQ(click(view, 10, rowY(1)), 0); // a second release within the delay cancels ...
    ASSERT_NE(view->getClickEditTimer(), nullptr); // ... and, on the selected item, starts anew
    tick(300);
    EXPECT_FALSE(view->getIsEditBoxPending());
    tick(250);
    tick(25);
    EXPECT_EQ(view->getClickEditTimer(), nullptr);
    layout();
    EXPECT_EQ(view->getEditedParagraph(), 1);
}

TEST_F(TextViewMouse, WheelOverAViewThatDoesNotScrollOnlyDropsTheFocus)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* field = makeTextView("test:tv-field", "field", {{"title", "x"}});
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->changeFocus(field->getFullName(), false), 0);
    ASSERT_TRUE(field->getIsFocused());
    advanceClock(0.1); // past the start, where a focus loss is never taken
    CObject::CAttributeMap wheel = params({{"x", 3}, {"y", 3}, {"delta", 1}});
    ASSERT_EQ(field->onMouseWheel(wheel), 0);
    EXPECT_FALSE(field->getIsFocused());
    EXPECT_EQ(manager->getFocusedView(), nullptr);
}

} // namespace
} // namespace lumo::textviewtest
