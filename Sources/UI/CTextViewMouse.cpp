#include "CTextView.h"

#include "CIntervalTimer.h"
#include "CViewArea.h"
#include "CWindowRenderer.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CTextViewMouse")

namespace lumo {

// ---------------------------------------------------------------------------------------------
// Mouse, selection and lists
// ---------------------------------------------------------------------------------------------

void CTextView::clearHover()
{
    if (editor)
        editor->handleMouseMove(-1, -1, false);
}

void CTextView::cancelClickEdit()
{
    if (clickEditTimer == nullptr)
        return;
    unlistenObject(clickEditTimer->getFullName(), CString("tick"));
    clickEditTimer->releaseBridged();
    clickEditTimer = nullptr;
}

long CTextView::onMouseEnter()
{
    if (const long error = setState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = runCommand(CString("mouse-enter"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseExit()
{
    if (const long error = unsetState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = runCommand(CString("mouse-exit"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    clearHover();
    return 0;
}

long CTextView::onMouseTopExit()
{
    clearHover();
    return 0;
}

long CTextView::onMouseMove(CAttributeMap& params)
{
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");
    CTextEditor& e = *editor.get();
    if (e.hoveredParagraph >= e.getParagraphCount())
        e.hoveredParagraph = -1;
    const int before = e.hoveredParagraph;
    e.handleMouseMove(x, y, isPressed && paramBool(params, "is-button-l"));
    if (e.hoveredParagraph != before)
        if (CWindowRenderer* renderer = findRenderer())
            if (const long error = renderer->runEvent(CString("reset-auto-click")))
                return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = runCommand(CString("mouse-move"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMousePress(CAttributeMap& params)
{
    const bool doubleClick = paramBool(params, "is-double-click");
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");
    isPressed = true;
    CTextEditor& e = *editor.get();
    if (e.isReadOnly) {
        if (isEditBoxOnSingleClick && !doubleClick) {
            if (const long error = showEditBox(0, true))
                return LUMO_ERROR_PASS(error, getFullName());
        } else if (doubleClick && !e.isPositionDisabled(x, y)) {
            if (isEditBoxOnDblClick) {
                if (const long error = showEditBox(0, true))
                    return LUMO_ERROR_PASS(error, getFullName());
            } else {
                isDoubleClickHandled = true;
                if (const long error = sendEvent(CString("paragraph-dbl-clicked"), false))
                    return LUMO_ERROR_PASS(error, getFullName());
            }
        }
    }
    e.handleMousePress(x, y, doubleClick);
    if (const long error = runCommand(CString("mouse-press"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseRelease(CAttributeMap& params)
{
    isPressed = false;
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");
    CTextEditor& e = *editor.get();
    if (e.isPositionDisabled(x, y))
        return 0;
    const int s0 = e.selectedParagraph;
    e.handleMouseRelease(x, y);
    const int s1 = e.selectedParagraph;
    const int hovered = e.getHoveredParagraph();
    const bool onSelected = s1 == s0 && s1 >= 0 && hovered >= 0 && !paragraphAt(hovered).isDisabled;
    CDynList* list = dynamicList.get();

    if (s1 != s0 || doSendSameResult) {
        if (const long error = sendEvent(CString("selected-paragraph-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
        const CString targetPath = getStringAttribute(CString("result-target"));
        CObject* target = targetPath.isEmpty() ? nullptr : findObjectInternal(targetPath);
        bool opened = false;
        if (const long error = openDynamicSubList(s1, opened))
            return LUMO_ERROR_PASS(error, getFullName());
        list = dynamicList.get();
        if (!opened && target != nullptr) {
            const CString indexAttr = getStringAttribute(CString("result-target-index-attr"));
            if (!indexAttr.isEmpty())
                if (const long error = target->setAttribute(indexAttr, s1, true))
                    return LUMO_ERROR_PASS(error, getFullName());
            const CString redirect = getStringAttribute(CString("result-target-redirect-attr"));
            if (!redirect.isEmpty()) {
                const CString receiverPath = target->getStringAttribute(redirect);
                CObject* receiver = receiverPath.isEmpty() ? nullptr : findObjectInternal(receiverPath);
                if (receiver != nullptr) {
                    CAttributeMap result;
                    if (list != nullptr) {
                        CMap<CString, CString> itemAttrs;
                        if (const long error = list->getListItemAttrs(listId, s1, itemAttrs))
                            return LUMO_ERROR_PASS(error, getFullName());
                        for (auto it = itemAttrs.begin(); it != itemAttrs.end(); ++it)
                            result[it.key()].assignOptimal(it.value());
                    }
                    result[CString("list-id")] = list != nullptr ? listId : -1;
                    result[CString("index")] = s1;
                    result[CString("text")].assignString(s1 >= 0 && s1 < items.getCount() ? items[s1]
                                                                                        : paragraphText(s1));
                    if (const long error = receiver->runEvent(CString("popup-result"), result))
                        return LUMO_ERROR_PASS(error, getFullName());
                }
            }
        }
    }
    if (onSelected && getBoolAttribute(CString("is-selected-paragraph-click-cancels")) &&
        !(list != nullptr && list->getSubListId(listId, s1) != -1))
        if (const long error = runEvent(CString("close-window")))
            return LUMO_ERROR_PASS(error, getFullName());
    cancelClickEdit();
    if (isDoubleClickHandled)
        isDoubleClickHandled = false;
    else if (onSelected && isEditBoxOnClick) {
        CAttributeMap create;
        create[CString("interval")] = getDoubleAttribute(CString("paragraph-click-edit-delay"));
        CIntervalTimer* timer = nullptr;
        // A creation attribute, applied over the template's own interval.
        if (const long error = createChild(timer, getStringAttribute(CString("interval-timer-tag")),
                                           CString("editbox-timer"), true, &create, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        clickEditTimer = timer;
        listenObject(timer->getFullName(), CString("tick"), CString("editbox-timer"));
    }
    if (const long error = runCommand(CString("mouse-release"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseReleaseR(CAttributeMap& params)
{
    if (getBoolAttribute(CString("is-right-click-selects")))
        return onMouseRelease(params);
    if (const long error = runCommand(CString("mouse-release-r"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseWheel(CAttributeMap& params)
{
    if (CWindowRenderer* renderer = findRenderer())
        renderer->setFocusTime(0);
    if (const long error = resetFocus())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!getIsScrollable() || getInitState() < 3)
        return 0;
    if (const long error = resendWheelEventToScroller(params))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    CPoint at;
    getCursorCoords(at, false);
    if (at.x >= 0 && at.y >= 0 && at.x < totalArea.width && at.y < totalArea.height)
        editor->handleMouseMove(at.x, at.y, false);
    return 0;
}

long CTextView::onAutoClick(CAttributeMap& params)
{
    CTextEditor& e = *editor.get();
    const int s0 = e.selectedParagraph;
    e.handleMouseRelease(paramDouble(params, "x"), paramDouble(params, "y"));
    const int s1 = e.selectedParagraph;
    if (s1 != s0) {
        bool opened = false;
        if (const long error = openDynamicSubList(s1, opened))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CTextView::openDynamicSubList(int item, bool& opened)
{
    opened = false;
    CDynList* list = dynamicList.get();
    if (list == nullptr)
        return 0;
    CAttributeMap none;
    if (const long error = runEvent(CString("popup-toggle"), none))
        return LUMO_ERROR_PASS(error, getFullName());
    if (list->getSubListId(listId, editor->selectedParagraph) == -1)
        return 0;
    opened = true;
    CAttributeMap params;
    params[CString("popup-tag")].assignString(CString("ui:window-app-popup-list"));
    params[CString("is-local-popup")] = 1;
    params[CString("is-popup-window")] = 0;
    params[CString("is-same-width")] = 0;
    params[CString("original-opener")].assignString(CString("{original-opener}"));
    params[CString("popup-dynamic-list-parent-id")] = listId;
    params[CString("popup-dynamic-list-parent-item")] = item;
    params[CString("popup-inner-border")].assignString(CString("LR6"));
    // No wider than this list may be, nor than the room the screen leaves beside this window on
    // its roomier side: the sub-list then opens beside it there, never over its rows. Where
    // there is no room at all, it opens below the row, which stays readable with its arrow.
    const bool beside = limitSubListWidth(params);
    // As many rows as this list shows, the rest scrolled: a sub-list of thousands of rows would
    // ask for a window taller than any screen.
    if (const int rows = getIntAttribute(CString("max-item-count")); rows > 0)
        params[CString("popup-max-item-count")] = rows;
    params[CString("popup-result-target-redirect-attr")].assignString(CString("original-opener"));
    params[CString("popup-text-alignment")].assignString(CString("left"));
    params[CString("shift-x")] = -SubListOverlap;
    const CParagraph& row = paragraphAt(item);
    // Where the row stands in its window: a list scrolled down draws it higher than its place.
    const double rowTop = totalArea.y + row.top;
    // Below it, from the first whole pixel under the row: never over its last line of pixels.
    params[CString("shift-y")] = (beside ? rowTop : std::ceil(rowTop + row.height)) / scale();
    fitSubListHeight(params, item, list->getListItemCount(list->getSubListId(listId, item)), beside);
    params[CString("window-alignment")].assignString(CString("right"));
    if (const long error = runEvent(CString("popup-toggle"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CTextView::limitSubListWidth(CAttributeMap& params) const
{
    const CViewArea* area = getViewArea();
    CWindowRenderer* window = getWindowRenderer();
    CRectangle desktop, shown;
    if (area == nullptr || window == nullptr || !window->getWindowAndDesktopRect(desktop, shown))
        return true;
    const double uiScale = area->getUIScale() > 0 ? area->getUIScale() : 1.0;
    const double room = std::max(desktop.x + desktop.width - (shown.x + shown.width), shown.x - desktop.x);
    // Whole units, rounded down: a window a fraction wider than the room is pushed back over
    // the rows by the screen's edge.
    const double most = std::floor(room / uiScale) - 2 * SubListMargin + SubListOverlap;
    // This list's own bound, in units (its area holds it in pixels at the window's scale).
    double widest = getDoubleAttribute(CString("max-width"));
    if (!(widest > 0))
        widest = area->getValue(CViewArea::MaxSizeX) / uiScale;
    // Below the pressed row it may be as wide as this list, or as the screen allows.
    if (most < SubListLeastWidth) {
        params[CString("popup-max-width")] = widest;
        return false;
    }
    params[CString("popup-max-width")] = std::min(most, widest);
    return true;
}

void CTextView::fitSubListHeight(CAttributeMap& params, int item, int count, bool beside) const
{
    CWindowRenderer* window = getWindowRenderer();
    CRectangle desktop, shown;
    const CParagraph& row = paragraphAt(item);
    if (window == nullptr || !window->getWindowAndDesktopRect(desktop, shown) || !(row.height >= 1) || count < 1)
        return;
    const int asked = getIntAttribute(CString("max-item-count"));
    const int rows = asked > 0 ? std::min(count, asked) : count;
    // Rows of this list's height that fit a room of so many pixels; a scrolled list of k rows
    // is as tall as k + 1 of them.
    const auto rowsIn = [&](double room) { return static_cast<int>(std::floor((room - 1.0) / row.height)); };
    const auto limit = [&](int fit) {
        if (rows > fit)
            params[CString("popup-max-item-count")] = std::max(fit - 1, 1);
        return std::min(rows, fit);
    };
    if (beside) {
        // Beside its parent it may move up or down the screen, never past its height.
        limit(rowsIn(desktop.height));
        return;
    }
    // Below the pressed row, or above it where the screen leaves more room there: a list the
    // screen pushed back up would cover the row and its arrow.
    const double rowTop = shown.y + totalArea.y + row.top;
    const int below = rowsIn(desktop.y + desktop.height - (rowTop + row.height));
    const int above = rowsIn(rowTop - desktop.y);
    if (below >= rows || below >= above) {
        limit(below);
        return;
    }
    const int shownRows = limit(above);
    const double height = rows > shownRows ? (std::max(shownRows - 1, 1) + 1) * row.height : shownRows * row.height;
    params[CString("shift-y")] = std::floor(totalArea.y + row.top - height - 1.0) / scale();
}

bool CTextView::popupScreen(CRectangle& desktop, double& uiScale) const
{
    const CView* root = getRootView();
    if (root == nullptr || !root->getBoolAttribute(CString("is-popup-window")))
        return false;
    // The screen the window opens on, found from where its opener placed it: its own window may
    // not stand anywhere yet when its rows are first measured.
    const CPoint at(root->getDoubleAttribute(CString("window-x")), root->getDoubleAttribute(CString("window-y")));
    if (!CWindowRenderer::desktopRectAt(WindowSystem::current(), at, desktop) &&
        !CWindowRenderer::mainDesktopRect(desktop))
        return false;
    const CViewArea* area = getViewArea();
    uiScale = area != nullptr && area->getUIScale() > 0 ? area->getUIScale() : scale();
    return true;
}

double CTextView::popupRoomWidth() const
{
    CRectangle desktop;
    double uiScale = 1.0;
    if (!popupScreen(desktop, uiScale))
        return -1.0;
    // Whole units, as beside a list: the list and its margins inside the screen, or its least
    // width, which the screen's left edge then keeps in view.
    return std::max(std::floor(desktop.width / uiScale) - 2 * SubListMargin, SubListLeastWidth);
}

double CTextView::popupRoomHeight() const
{
    CRectangle desktop;
    double uiScale = 1.0;
    if (!getIsScrollable() || !popupScreen(desktop, uiScale))
        return -1.0;
    double room = desktop.height;
    // A drop-down opens below its opener, or above it where that leaves more room; either way
    // clear of the screen's edge by the margin its window keeps, and never over its opener.
    const CView* root = getRootView();
    const CString& openerPath = root->getStringAttribute(CString("opener"));
    const CView* opener = openerPath.isEmpty() ? nullptr : dynamic_cast<CView*>(findObjectInternal(openerPath));
    if (opener != nullptr && root->getStringAttribute(CString("window-alignment")) == "bottom" &&
        !root->getBoolAttribute(CString("is-manual-coords"))) {
        const double at = root->getDoubleAttribute(CString("window-y"));
        const double below = desktop.y + desktop.height - CWindowRenderer::FlipMargin - at;
        const double above = at - opener->getLayoutRect().height - CWindowRenderer::FlipMargin - desktop.y;
        // Where neither leaves room for a few rows, the whole screen: it then covers its opener.
        if (std::max(below, above) >= MinDropDownRoom * uiScale)
            room = std::max(below, above);
    }
    return std::floor(room / uiScale) - 1.0;
}

} // namespace lumo
