/*
 * Opens, closes and positions popup windows for a view, carries their results back, shows errors
 * and handles the mouse cursor. A toggle first closes the popup already open, found through this
 * view's own path or the main root's map of tags, and opens a new one only if nothing was closed
 * or the caller insists. A result runs the view's command, moves on to a target view, then closes
 * the popup's window. Error messages take the same toggle path, redirected to the main window's
 * root view when their own window is going away.
 */
#include "CView.h"

#include "CConsole.h"
#include "CHIDInfo.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ErrorWindowRequest.h"
#include "EventParams.h"
#include "ShownName.h"
#include "WindowSystem.h"

#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CViewPopups")

namespace lumo {

namespace {

// The names a popup result has passed through, one per line, so that a forwarding cycle of any
// length ends at the first view met twice.
const char* const ResultHopsKey = "popup-result-hops";

// Names are compared whole, line by line, so a view called "a.b" is not mistaken for a hop through
// "a.bc".
bool hopsContain(const CString& hops, const CString& name)
{
    CStructArray<CString, 32> names;
    hops.split(names, '\n', true, true);
    for (int i = 0; i < names.getCount(); ++i)
        if (names[i] == name)
            return true;
    return false;
}

} // namespace

long CView::onCloseWindow()
{
    CWindowRenderer* window = getWindowRenderer();
    if (window == nullptr)
        return 0;
    if (const long error = window->runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Agrees at once, without asking. The answer goes unbridged, so an error in the closer comes back
// to the caller.
long CView::onPreCloseWindow(CAttributeMap& params)
{
    if (const long error = confirmCloseWindow(params, true, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onPopupClosed()
{
    return 0;
}

// Records where the new popup lives so that the next toggle can find and close it: a local popup
// on this view, any other on the main root under its tag, where a later popup with the same tag
// replaces the entry.
long CView::onPopupCreated(CAttributeMap& params)
{
    if (paramBool(params, "is-local-popup")) {
        const CString window = paramString(params, "window");
        if (window.isEmpty())
            localPopupWindow = nullptr;
        else
            localPopupWindow = new CString(window);
        isPopupOpen = true;
        return 0;
    }
    CView* mainRoot = getMainWindowRootView();
    if (mainRoot == nullptr)
        return 0;
    mainRoot->popupWindowsByTag[paramString(params, "window-tag")] = paramString(params, "window");
    return 0;
}

long CView::onPopupToggle(CAttributeMap& params)
{
    // An error message is shown by the view getMessageView picks, and that view alone asks the
    // window manager to admit it. A message already marked as admitted skips both steps.
    if (paramBool(params, "is-error-message") && !paramBool(params, "is-error-message-admitted")) {
        if (CView* teller = getMessageView(); teller != this) {
            CAttributeMap moved(params);
            // The message now belongs to the teller's window, so the owner must be changed along
            // with the view that runs the toggle.
            moved[CString("owner-window")] = teller->getFullName();
            if (const long error = teller->runEvent(CString("popup-toggle"), moved))
                return LUMO_ERROR_PASS(error, getFullName());
            return 0;
        }
        if (windowManager != nullptr && !windowManager->admitErrorMessage(getFullName(), params))
            return 0;
    }
    const bool alwaysCreate = paramBool(params, "is-popup-toggle-always-create");
    const CString popupTag = paramString(params, "popup-tag");
    CString closedName;

    if (localPopupWindow.get() != nullptr) {
        CObject* local = findObject(*localPopupWindow.get());
        if (local != nullptr) {
            closedName = local->getFullName();
            if (const long error = local->runEvent(CString("close-window")))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        // A path that no longer finds a window is forgotten and the call goes on to open a new
        // one. If a window was found and closed, a plain toggle is complete and ends here.
        if (local == nullptr || !alwaysCreate) {
            localPopupWindow = nullptr;
            isPopupOpen = false;
            if (local != nullptr)
                return 0;
        }
    }

    CView* mainRoot = getMainWindowRootView();
    if (mainRoot != nullptr) {
        if (const CString* path = valueOf(mainRoot->popupWindowsByTag, popupTag)) {
            if (auto* shared = dynamic_cast<CWindowRenderer*>(findObject(*path))) {
                closedName = shared->getFullName();
                if (const long error = shared->runEvent(CString("close-window")))
                    return LUMO_ERROR_PASS(error, getFullName());
                if (!alwaysCreate)
                    return 0;
            }
        }
    }

    // Without a tag the call can only close: there is nothing to open.
    if (popupTag.isEmpty())
        return 0;
    CWindowRenderer* window = getWindowRenderer();
    if (window == nullptr || windowManager == nullptr)
        return 0;
    const double ax = window->getDoubleAttribute(CString("actual-x"));
    const double ay = window->getDoubleAttribute(CString("actual-y"));
    const bool showErrors = paramBool(params, "do-showerror");

    // A copy, so the flags erased below can still be read from params.
    CAttributeMap attrs(params);
    // An error report is text made by code, names and paths in it: none of it is mark-up.
    if (paramBool(params, "is-error-message"))
        attrs[CString("title-message")] = shownname::plainMessage(paramString(params, "title-message"));
    for (const char* key : {"do-showerror", "is-error-message", "is-error-message-admitted", "is-manual-coords", "is-same-width", "shift-x", "shift-y", "tag",
                            "width-modif"})
        attrs.erase(CString(key));
    // Stays this view even when the main root is made the owner below.
    attrs[CString("opener")] = getFullName();
    const double scale = getViewArea() != nullptr ? getViewArea()->getUIScale() : 1.0;
    const CRectangle& area = getLayoutRect();
    const double shiftX = paramDouble(params, "shift-x") * scale;
    const double shiftY = paramDouble(params, "shift-y") * scale;
    if (paramBool(params, "is-manual-coords")) {
        attrs[CString("window-x")] = ax + shiftX;
        attrs[CString("window-y")] = ay + shiftY;
        attrs[CString("is-manual-coords")] = 1;
    } else {
        // Places the popup at the view's lower left corner. With the window at (100, 50) and the
        // view at (10, 20), 30 high and unshifted, it opens at (110, 100).
        attrs[CString("window-x")] = ax + area.x + shiftX;
        attrs[CString("window-y")] = ay + area.y + area.height + shiftY;
    }
    // The width is handed over unscaled. A view 300 pixels wide at scale 1.5 with a width-modif of
    // 10 gives (15 + 300) / 1.5 = 210. The test for zero guards the division.
    if (paramBool(params, "is-same-width") && scale != 0.0)
        attrs[CString("popup-width")] = (paramDouble(params, "width-modif") * scale + area.width) / scale;
    else
        attrs[CString("popup-width")] = "compact";
    attrs[CString("window-tag")] = popupTag;

    char number[32];
    std::snprintf(number, sizeof number, "popup-%d", windowManager->nextPopupSerial());
    CObject* owner = this;
    if (popupTag == "ui:spectrum-editor" && mainRoot != nullptr)
        owner = mainRoot;
    if (const long error = windowManager->openWindowDelayed(owner->getFullName(), popupTag, CString(number), attrs,
                                                            closedName, showErrors))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Each forwarding view adds its name to the hops. If A sends to B and B back to A, A receives "A"
// and "B", finds itself and stops, before running its command or closing its window again.
long CView::onPopupResult(CAttributeMap& params)
{
    const CString hops = paramString(params, ResultHopsKey);
    if (paramString(params, "source") == getFullName() || hopsContain(hops, getFullName())) {
        CConsole::log(getFullName(), "Infinite loop caused by popup-result-target");
        return 0;
    }
    if (const long error = runCommand(CString("popup-result"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& targetPath = getStringAttribute(CString("popup-result-target"));
    if (!targetPath.isEmpty()) {
        if (CObject* target = findObject(targetPath)) {
            // Copied after the command has run, so whatever it changed in params travels on to the
            // target.
            CAttributeMap forwarded(params);
            forwarded[CString("source")] = getFullName();
            CString chain = hops;
            if (!chain.isEmpty())
                chain += '\n';
            chain += getFullName();
            forwarded[CString(ResultHopsKey)] = chain;
            if (const long error = target->runEvent(CString("popup-result"), forwarded))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    // Closing comes last: an error from the command or the target returns earlier and leaves the
    // window open.
    if (CWindowRenderer* window = getWindowRenderer())
        if (const long error = window->runEvent(CString("popup-close")))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Sends the answer to the object named by "window-closer", which must exist. The queue id is
// handed back unchanged, or as 0 if absent, with this object's name as the window.
long CView::confirmCloseWindow(CAttributeMap& params, bool answer, bool bridged)
{
    const CString closerPath = paramString(params, "window-closer");
    CObject* closer = findObject(closerPath);
    if (closer == nullptr)
        return LUMO_ERROR(0, getFullName(), "Unable to find object '%1' ('%2')", closerPath,
                          buildObjectName(closerPath));
    CAttributeMap answerParams;
    CAttribute* queueId = valueOf(params, CString("queue-id"));
    answerParams[CString("queue-id")] = queueId != nullptr ? queueId->getInt(0) : 0;
    answerParams[CString("window")] = getFullName();
    const CString event(answer ? "confirm-close-window" : "deny-close-window");
    // The bridged call yields no result here, so this path reports success whatever the closer
    // does.
    if (bridged) {
        closer->runEventBridged(getFullName(), event, answerParams);
        return 0;
    }
    if (const long error = closer->runEvent(event, answerParams))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Picks this view while its window is not closing, otherwise the main window's root. It also stays
// with this view when there is no main root or both share one window, as no better place exists.
CView* CView::getMessageView()
{
    CWindowRenderer* own = getWindowRenderer();
    CView* mainView = getMainWindowRootView();
    if (own != nullptr && !own->getIsClosePending())
        return this;
    if (mainView == nullptr || mainView->getWindowRenderer() == own)
        return this;
    return mainView;
}

void CView::showError(const CString& message, const CString& title, bool allowCopy)
{
    CAttributeMap params = errorWindowRequest(title.trim(), message.trim(),
        getRootView() != nullptr ? getRootView()->getFullName() : getFullName(), allowCopy);
    // Reaches openWindowDelayed as showErrors = false.
    params[CString("do-showerror")] = 0;
    if (const CString& tag = getStringAttribute(CString("win-error-message-tag")); !tag.isEmpty())
        params[CString("popup-tag")] = tag;
    // A failure to open the error window is only echoed, since calling showError again would lead
    // back to the same toggle.
    if (const long error = runEvent(CString("popup-toggle"), params))
        echoErrorChain(error);
}

// Returns whether error held an error, not whether its window could be opened.
bool CView::showError(long error, const CString& title, bool allowCopy)
{
    CString text;
    if (!isError(error, text, CConsole::LogFileName[0] != 0))
        return false;
    showError(text, title, allowCopy);
    return true;
}

long CView::resendWheelEventToScroller(CAttributeMap& params)
{
    if (!getIsScrollable())
        return 0;
    auto* bar = dynamic_cast<CView*>(findObject(CString(".scroller-v.bar")));
    if (bar == nullptr)
        return 0;
    if (const long error = bar->runEvent(CString("mouse-wheel"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CView::removePopupWindow(const CString& rendererPath)
{
    for (auto it = popupWindowsByTag.begin(); it != popupWindowsByTag.end();) {
        // Taken before the erase, because an erased iterator cannot be advanced. The loop runs to
        // the end, so a window listed under several tags loses every entry.
        auto next = it;
        ++next;
        if (it.value() == rendererPath)
            popupWindowsByTag.erase(it);
        it = next;
    }
}

// Gives the cursor relative to the view's whole or visible area, and returns whether it lies
// inside. Outside the area, out still holds the real offset; (-1, -1) stands for a missing window
// or input state.
bool CView::getCursorCoords(CPoint& out, bool visibleArea)
{
    CWindowRenderer* renderer = getWindowRenderer();
    const CHIDInfo* hid = getHIDInfo();
    if (renderer == nullptr || hid == nullptr || !renderer->getIsWindowCreated()) {
        out = CPoint(-1.0, -1.0);
        return false;
    }
    // The origin is subtracted below, so it is refreshed first in case the window has moved. A
    // failure is echoed and the origin already held is used.
    if (long error = renderer->updateWindowOrigin(true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    const CRectangle& area = visibleArea ? clipArea : totalArea;
    out = CPoint(hid->x - renderer->getActualX() - area.x, hid->y - renderer->getActualY() - area.y);
    // Lets rounding at the edges count as inside: in an area 200 wide, 200.005 passes and 200.02
    // does not.
    constexpr double Tolerance = 0.01;
    return out.x > -Tolerance && out.y > -Tolerance && out.x < area.width + Tolerance &&
           out.y < area.height + Tolerance;
}

namespace {

void warpTo(CObject* renderer, const CString& viewName, double x, double y)
{
    CObject::CAttributeMap params;
    params[CString("x")] = x;
    params[CString("y")] = y;
    if (long error = renderer->runEvent(CString("move-mouse-cursor"), params))
        echoErrorChain(LUMO_ERROR_PASS(error, viewName));
}

} // namespace

// The reverse of getCursorCoords for the whole area: adds the view's offset and the window's
// origin, which must be updated before it is read.
void CView::moveCursorInView(const CPoint& position)
{
    CObject* renderer = getWindowObject();
    if (renderer == nullptr)
        return;
    if (long error = renderer->runEvent(CString("update-window-origin")))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    warpTo(renderer, getFullName(), renderer->getDoubleAttribute(CString("actual-x")) + position.x + totalArea.x,
           renderer->getDoubleAttribute(CString("actual-y")) + position.y + totalArea.y);
}

// Passes the position on as it is, so the caller must already have included the window's origin.
void CView::moveCursor(const CPoint& position)
{
    if (CObject* renderer = getWindowObject())
        warpTo(renderer, getFullName(), position.x, position.y);
}

// Hides are counted, so nested calls must balance: after two hides, one show leaves the count at 1
// and the cursor hidden.
void CView::showCursor(bool show)
{
    CHIDInfo* hid = getHIDInfo();
    if (hid == nullptr)
        return;
    hid->cursorHideCount += show ? -1 : 1;
    if (hid->cursorHideCount < 0) {
        // A surplus show would leave the next hide unable to hide: counted as nothing.
        CConsole::log(getFullName(), "ERROR: Number of cursor hide/show calls mismatch");
        hid->cursorHideCount = 0;
    }
    WindowSystem* system = WindowSystem::current();
    // The system is called only when the state changes between shown and hidden. The flag follows
    // the count even when there is no window system.
    if (hid->cursorHideCount == 0 && hid->cursorHidden) {
        if (system != nullptr)
            system->pointer().showCursor();
        hid->cursorHidden = false;
    } else if (hid->cursorHideCount > 0 && !hid->cursorHidden) {
        if (system != nullptr)
            system->pointer().hideCursor();
        hid->cursorHidden = true;
    }
}

} // namespace lumo
