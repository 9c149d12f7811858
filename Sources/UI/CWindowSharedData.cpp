/*
 * Holds the state that several windows share: the window list, popup, focus, hover, hint, waiting
 * messages, clock and timer groups. Windows and views are kept as full names and looked up at each
 * use, so one that has gone resolves to null instead of leaving a dangling pointer. Registering or
 * unregistering a window recomputes which windows a modal one blocks, and that may clear hover and
 * hint in turn. Hover and focus changes run event handlers that can call back in, so each has its
 * own guard flag. Timer groups are kept as pointers and must leave their map before they are
 * released.
 */
#include "CWindowSharedData.h"

#include "CAppDataLocal.h"
#include "CAudioWrapper.h"
#include "CConsole.h"
#include "CKeyboardHook.h"
#include "EventParams.h"
#include "CViewStateInterface.h"
#include "CLocalSettings.h"
#include "CSectorMap.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CView.h"
#include "CViewInterface.h"
#include "CWindowRenderer.h"
#include "MainLoop.h"
#include "UIClock.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CWindowSharedData")

namespace lumo {

CObject* CWindowSharedData::create()
{
    return new CWindowSharedData;
}

long CWindowSharedData::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Other software may write the stored scale: one the editor cannot use is said once, with
    // the scale it opens at instead.
    const CString stored = CLocalSettings::getScaleTextFrom(AppDataLocal);
    bool asStored = true;
    // The stored scale is judged first but used only when the tree root gives none; a nonzero
    // "VisualScale" from the root wins.
    const double usable = CLocalSettings::usableScale(stored, &asStored);
    if (!asStored)
        CConsole::log(getFullName(), "Stored editor scale '%s' cannot be used: the editor opens at %g %%",
                      stored.convertToASCII().getASCIIPtr(), usable * 100.0);
    // The host's editor gives the scale it sized the host's view for.
    double scale = 0.0;
    if (const CObject* treeRoot = getRoot())
        scale = treeRoot->getDoubleAttribute(CString("VisualScale"));
    // Exactly zero counts as no scale given. NaN is not equal to zero, so it passes this test and
    // is caught by the finiteness check below.
    if (scale == 0.0) {
        visualScale = usable;
        return 0;
    }
    // Views divide and multiply by it: a scale that is no positive number would spread NaN or
    // infinities through every layout, and one beyond the host view's bounds would ask for
    // windows no memory holds.
    if (!std::isfinite(scale) || scale <= 0.0)
        scale = 1.0;
    // The clamp compares its arguments, so NaN has to be replaced before this point.
    const double clamped = std::clamp(scale, CAudioWrapper::MinVisualScale, CAudioWrapper::MaxVisualScale);
    if (clamped != scale)
        CConsole::log(getFullName(), "Editor scale %g lies outside %g ... %g: using %g", scale,
                      CAudioWrapper::MinVisualScale, CAudioWrapper::MaxVisualScale, clamped);
    visualScale = clamped;
    return 0;
}

long CWindowSharedData::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // prepareCloseWindow works through the first binding and openWindowDelayed through the second.
    windowCloser.bindRequired(this, CString(".window-closer"), CString(), this, CString());
    windowOpener.bindRequired(this, CString(".window-opener"), CString(), this, CString());
    return 0;
}

void CWindowSharedData::releaseListeners()
{
    // The groups, made while the editor ran, go before the described children whose timers
    // may still be in them: once detached, a timer leaving finds no group to reach.
    for (auto it = timerGroups.begin(); it != timerGroups.end(); ++it)
        it.value()->detachTimers();
    timerGroups.clear();
    CObject::releaseListeners();
}

// ---- Names ----

CString CWindowSharedData::nameOf(const CObject* object)
{
    // Null becomes an empty name, which the resolve methods turn back into null. This is why the
    // setters can be called with null to clear what they hold.
    return object != nullptr ? object->getFullName() : CString();
}

// The cast makes the result null also when the name belongs to an object that is no window.
CWindowRenderer* CWindowSharedData::resolveWindow(const CString& fullName) const
{
    if (fullName.isEmpty())
        return nullptr;
    return dynamic_cast<CWindowRenderer*>(findObjectInternal(fullName));
}

CViewInterface* CWindowSharedData::resolveView(const CString& fullName) const
{
    if (fullName.isEmpty())
        return nullptr;
    return dynamic_cast<CViewInterface*>(findObjectInternal(fullName));
}

// ---- Window registry ----

long CWindowSharedData::registerWindow(CWindowRenderer* window)
{
    // The name must be in the list before the blocking is computed: a new modal window then blocks
    // the others at once, and a plain one opened beside a modal window starts out blocked. The
    // list runs from oldest to newest, which topModalWindow and prepareCloseWindow rely on.
    windowList.add(nameOf(window));
    if (const long error = updateModalWindowBlocking())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowSharedData::unregisterWindow(CWindowRenderer* window)
{
    const CString name = nameOf(window);
    // Taken out before the blocking is recomputed, so that a closing modal window no longer counts
    // and the windows it blocked are freed.
    windowList.remove(name);
    isPlaceCursorAfterDrag = false;
    if (const long error = updateModalWindowBlocking())
        return LUMO_ERROR_PASS(error, getFullName());
    // The main window is recognised by resolving its stored name, so this has to run while the
    // window can still be found in the object tree. Closing it ends the application unless it is
    // embedded, where the process is the host's to end.
    if (window != nullptr && resolveWindow(mainAppWindow) == window) {
        mainAppWindow = CString();
        if (!window->getIsEmbedded()) {
            if (WindowSystem* system = WindowSystem::current())
                system->requestTermination();
        }
    }
    return 0;
}

CWindowRenderer* CWindowSharedData::findWindow(const CString& name)
{
    for (int i = 0; i < windowList.getCount(); ++i) {
        CWindowRenderer* window = resolveWindow(windowList[i]);
        // The unique name is compared here, not the full name the list holds; among equal names
        // the earliest registered window wins.
        if (window != nullptr && window->getUniqueName() == name)
            return window;
    }
    return nullptr;
}

void CWindowSharedData::setMainAppWindow(CWindowRenderer* window)
{
    mainAppWindow = nameOf(window);
}

CWindowRenderer* CWindowSharedData::getMainAppWindow()
{
    return resolveWindow(mainAppWindow);
}

void CWindowSharedData::setPopupWindow(CObject* opener, CWindowRenderer* window)
{
    // Both names are replaced together, so a null argument clears its half instead of leaving the
    // opener of an earlier popup behind.
    popupOpener = nameOf(opener);
    popupWindow = nameOf(window);
}

CWindowRenderer* CWindowSharedData::getPopupWindow()
{
    return resolveWindow(popupWindow);
}

CObject* CWindowSharedData::getPopupOpener()
{
    // The opener may be any kind of object, so it is returned without a cast, and a caller that
    // needs a view has to check for one.
    return popupOpener.isEmpty() ? nullptr : findObjectInternal(popupOpener);
}

CViewInterface* CWindowSharedData::getPopupView()
{
    CWindowRenderer* window = getPopupWindow();
    return window != nullptr ? window->getRootView() : nullptr;
}

void CWindowSharedData::setRealFocusedWindow(CWindowRenderer* window)
{
    realFocusedWindow = nameOf(window);
}

CWindowRenderer* CWindowSharedData::getRealFocusedWindow()
{
    return resolveWindow(realFocusedWindow);
}

CWindowRenderer* CWindowSharedData::topModalWindow() const
{
    // Walked from the newest entry back, so that of two nested modal windows the one opened last
    // does the blocking.
    for (int i = windowList.getCount() - 1; i >= 0; --i) {
        CWindowRenderer* window = resolveWindow(windowList[i]);
        CObject* root = window != nullptr ? window->getRootViewObject() : nullptr;
        if (root != nullptr && root->getBoolAttribute(CString("is-modal-window")))
            return window;
    }
    return nullptr;
}

CWindowRenderer* CWindowSharedData::getModalWindowFor(const CWindowRenderer* window) const
{
    CWindowRenderer* modal = topModalWindow();
    if (modal == nullptr)
        return nullptr;
    // As the blocking has it: what was opened from inside the modal window is not blocked.
    const CObject* own = window != nullptr ? window->getRootViewObject() : nullptr;
    if (modal != window && own != nullptr && own->descendsFrom(modal->getRootViewObject()))
        return nullptr;
    // Asked about the modal window itself, this returns that same window, so a caller must compare
    // the two before treating the answer as a block.
    return modal;
}

// Drops names that no longer resolve, finds the one modal window that counts, then writes
// "is-blocked" to the root view of each listed window. Writing 0 as well as 1 is what lifts the
// blocks a former modal window left.
long CWindowSharedData::updateModalWindowBlocking()
{
    // A name that no longer resolves belongs to a window gone without unregistering: left in
    // the list it would fail every later registration, so it is dropped.
    CInitArray<cptr<CWindowRenderer*>, 8> windows;
    for (int i = 0; i < windowList.getCount();) {
        CWindowRenderer* window = resolveWindow(windowList[i]);
        if (window == nullptr) {
            // The index stays where it is, since the next name moves into the freed place.
            windowList.erase(i);
            continue;
        }
        windows.add(cptr<CWindowRenderer*>(window));
        ++i;
    }
    CWindowRenderer* modal = topModalWindow();
    CObject* modalRoot = modal != nullptr ? modal->getRootViewObject() : nullptr;
    for (int i = 0; i < windows.getCount(); ++i) {
        CObject* root = windows[i]->getRootViewObject();
        if (root == nullptr)
            continue;
        // With a main window, a modal dialog and a list opened from inside the dialog, only the
        // main window gets 1. The dialog is the modal root itself and the list descends from it.
        // Without a modal window all get 0.
        const bool blocked = modalRoot != nullptr && root != modalRoot && !root->descendsFrom(modalRoot);
        if (const long error = root->setAttribute(CString("is-blocked"), blocked ? 1 : 0, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (modalRoot == nullptr)
        return 0;
    // Hover and hint may belong to a window that has just been blocked, so both are cleared. With
    // no window given, setHintView falls back to the last hint window and empties the status text
    // there.
    if (const long error = setHintView(nullptr, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setHoverView(nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Hit test across windows ----

namespace {

bool isFinitePoint(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

// Finds the topmost unblocked window under the point, then asks that window's sector map for the
// view. The point is in the same coordinates as the windows' actual origins and is made relative
// to the chosen window before the map is asked.
CViewInterface* CWindowSharedData::getViewAt(double x, double y, bool hintLookup)
{
    if (windowList.isEmpty() || !isFinitePoint(x, y))
        return nullptr;
    CWindowRenderer* candidate = nullptr;
    double width = 0.0, height = 0.0;
    // Entries may go while a window refreshes its origin: walk a copy.
    const CStructArray<CString, 8> names(windowList);
    for (int i = 0; i < names.getCount(); ++i) {
        CWindowRenderer* window = resolveWindow(names[i]);
        if (window == nullptr || window->getIsBlocked())
            continue;
        // The window may have moved since its origin was last read. A failure is only logged, and
        // the test goes on with the origin at hand.
        if (const long error = window->updateWindowOrigin(true))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        double w = 0.0, h = 0.0;
        window->getWindowSize(w, h);
        const double ox = window->getActualX(), oy = window->getActualY();
        // The right and bottom edges are exclusive: of two windows meeting at x = 100, a point at
        // 100 belongs to the right one only.
        if (!(ox <= x && x < ox + w && oy <= y && y < oy + h))
            continue;
        // The candidate gives way only to a window above it, so after the loop it is the topmost
        // hit, whatever the order of the list.
        if (candidate == nullptr || candidate->isBelowWindow(window)) {
            candidate = window;
            width = w;
            height = h;
        }
    }
    if (candidate == nullptr)
        return nullptr;
    const CViewInterface* root = candidate->getRootView();
    CSectorMap* map = candidate->getSectorMap();
    if (root == nullptr || map == nullptr)
        return nullptr;
    const double dx = x - candidate->getActualX();
    const double dy = y - candidate->getActualY();
    double bottom = 0.0, left = 0.0, right = 0.0, top = 0.0;
    root->getInnerBorders(bottom, left, right, top);
    // One unit inside each border still counts as border. With width 200 and side borders of 4, dx
    // from 5 to 195 passes. A hit on the border gives null; the windows underneath are not tried.
    if (dx < left + 1.0 || dy < top + 1.0 || dx > width - right - 1.0 || dy > height - bottom - 1.0)
        return nullptr;
    return map->getViewAt(dx, dy, hintLookup);
}

// ---- Nested event pump ----

bool CWindowSharedData::processApplicationEvents(bool waitForFirst, int maxEvents)
{
    // A handler dispatched from here may pump again. The inner call dispatches nothing and answers
    // true, so its caller carries on as if windows were still open.
    if (isPumpingEvents)
        return true;
    MainLoop* loop = MainLoop::current();
    for (int i = 0; loop != nullptr && i < maxEvents; ++i) {
        // Only the first event may be waited for; the rest just drain what is queued, up to
        // maxEvents. If the wait itself ends without an event, the answer is false whatever
        // windows are open.
        const bool wait = waitForFirst && i == 0;
        isPumpingEvents = true;
        const bool dispatched = loop->dispatchOne(wait);
        isPumpingEvents = false;
        if (!dispatched) {
            if (wait)
                return false;
            break;
        }
    }
    // The result tells whether a window that is not about to close is left. The dispatched events
    // may have changed the list, so it is read afresh.
    for (int i = 0; i < windowList.getCount(); ++i) {
        const CWindowRenderer* window = resolveWindow(windowList[i]);
        if (window != nullptr && !window->getIsClosePending())
            return true;
    }
    return false;
}

// ---- Hover, focus, hint, clicked and intercepting views ----

namespace {

// A view without the state interface counts as enabled, and so does null, because the cast then
// yields null.
bool isViewDisabled(CViewInterface* view)
{
    const auto* state = dynamic_cast<const CViewStateInterface*>(view);
    return state != nullptr && state->getIsDisabled();
}

CString viewName(CViewInterface* view)
{
    CObject* object = view != nullptr ? view->getViewObject() : nullptr;
    return object != nullptr ? object->getFullName() : CString();
}

bool holdsName(const CStructArray<CString, 8>& list, const CString& name)
{
    for (int i = 0; i < list.getCount(); ++i)
        if (list[i] == name)
            return true;
    return false;
}

} // namespace

// Event handlers run by changeHoverView may ask for another hover while the first is still being
// delivered. Such a request is stored by name, a later one replacing an earlier one, and carried
// out by the loop of the outermost call.
long CWindowSharedData::setHoverView(CViewInterface* view)
{
    if (isHoverUpdating) {
        isHoverPending = true;
        pendingHoverView = viewName(view);
        return 0;
    }
    CViewInterface* next = view;
    for (int delivered = 0;; ++delivered) {
        if (const long error = changeHoverView(next)) {
            isHoverPending = false;
            pendingHoverView = CString();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        if (!isHoverPending)
            return 0;
        isHoverPending = false;
        // Two handlers that keep passing the hover to each other would loop forever. With a limit
        // of 3, the first change and three more are delivered, and the next request is dropped.
        if (delivered == MaxPendingHoverChanges) {
            CConsole::log(getFullName(), "Hover changes keep asking for more: '%s' dropped after %d",
                          pendingHoverView.convertToASCII().getASCIIPtr(), MaxPendingHoverChanges);
            pendingHoverView = CString();
            return 0;
        }
        // If the requested view has gone in the meantime, this yields null and the hover is
        // cleared.
        next = resolveView(pendingHoverView);
        pendingHoverView = CString();
    }
}

// Compares the old chain of hovered views with the new one and tells each view what changed. Going
// from a to b inside the same panel, the chains are a, panel, root and b, panel, root. Then a gets
// "mouse-exit", b "mouse-enter", panel and root "mouse-top-exit", a "mouse-exit-top" and b
// "mouse-enter-top", in that order.
long CWindowSharedData::changeHoverView(CViewInterface* view)
{
    if (hoverChain.isEmpty() && view == nullptr)
        return 0;
    // The chain starts with the hovered view itself and continues with its parents up to the root.
    CViewInterface* oldHovered = hoverChain.isEmpty() ? nullptr : resolveView(hoverChain[0]);
    if (!hoverChain.isEmpty() && oldHovered == view)
        return 0;
    isHoverUpdating = true;

    CStructArray<CString, 8> oldChain(hoverChain);
    CStructArray<CString, 8> newChain;
    CStructArray<CString, 8> enters;
    // Ancestors found in both chains are struck from the copy of the old one, so that what is left
    // there are the views the pointer has left.
    for (CViewInterface* walk = view; walk != nullptr; walk = walk->getParentView()) {
        const CString name = viewName(walk);
        newChain.add(name);
        bool kept = false;
        for (int i = 0; i < oldChain.getCount(); ++i)
            if (oldChain[i] == name) {
                oldChain.erase(i);
                kept = true;
                break;
            }
        // A disabled view gets no "mouse-enter" but still joins the chain.
        if (!kept && !isViewDisabled(walk))
            enters.add(name);
    }
    CStructArray<CString, 8> exits;
    for (int i = 0; i < oldChain.getCount(); ++i) {
        if (resolveView(oldChain[i]) == nullptr)
            continue;
        if (holdsName(enters, oldChain[i])) {
            enters.remove(oldChain[i]);
            continue;
        }
        exits.add(oldChain[i]);
    }
    // Stored before the events go out, so the shared state already names the new chain while the
    // handlers run, and an error on the way does not bring the old one back.
    hoverChain = newChain;

    // Each receiver is looked up again when its turn comes: an earlier handler may have
    // released it.
    const auto send = [this](const CString& name, const char* event) -> long {
        CViewInterface* target = resolveView(name);
        CObject* object = target != nullptr ? target->getViewObject() : nullptr;
        if (object == nullptr)
            return 0;
        if (const long error = object->runEvent(CString(event)))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    };
    // The first error skips the remaining events but does not return early: the guard flag must be
    // reset below, or later hover changes would only be stored and never delivered.
    long error = 0;
    for (int i = 0; error == 0 && i < exits.getCount(); ++i)
        error = send(exits[i], "mouse-exit");
    for (int i = 0; error == 0 && i < enters.getCount(); ++i)
        error = send(enters[i], "mouse-enter");
    const CString given = viewName(view);
    for (int i = 0; error == 0 && i < newChain.getCount(); ++i)
        if (newChain[i] != given)
            error = send(newChain[i], "mouse-top-exit");
    if (error == 0 && view != oldHovered) {
        if (oldHovered != nullptr)
            error = send(viewName(oldHovered), "mouse-exit-top");
        if (error == 0 && view != nullptr)
            error = send(given, "mouse-enter-top");
    }
    isHoverUpdating = false;
    return error;
}

long CWindowSharedData::setFocusedView(CWindowRenderer* window, CViewInterface* view, bool isTab)
{
    // A focus change asked for by a "blur" or "focus" handler is dropped, unlike a hover change,
    // which is kept for later.
    if (isFocusUpdating)
        return 0;
    isFocusUpdating = true;
    CWindowRenderer* oldWindow = resolveWindow(focusedWindow);
    CViewInterface* oldView = resolveView(focusedView);
    // Only the view is compared, so asking for the same view again sends no events and leaves the
    // stored window as it was.
    if (oldView == view) {
        isFocusUpdating = false;
        return 0;
    }
    // "blur" goes out only while the old window is still registered. A disabled view is not told,
    // but its window's keyboard hook is released all the same.
    if (oldView != nullptr && oldWindow != nullptr && holdsName(windowList, focusedWindow)) {
        if (!isViewDisabled(oldView))
            if (const long error = oldView->getViewObject()->runEvent(CString("blur"))) {
                isFocusUpdating = false;
                return LUMO_ERROR_PASS(error, getFullName());
            }
        KeyboardHook.releaseHook(oldWindow);
    }
    // Cleared before the new view is examined, so a null, disabled or unfocusable view leaves
    // nothing focused. The window is recorded further down even then.
    focusedView = CString();
    CObject* object = view != nullptr ? view->getViewObject() : nullptr;
    if (object != nullptr && object->getBoolAttribute(CString("is-focusable")) && !isViewDisabled(view)) {
        focusedView = object->getFullName();
        KeyboardHook.setHook(window);
        CAttributeMap params;
        params[CString("is-tab")] = isTab ? 1 : 0;
        if (const long error = object->runEvent(CString("focus"), params)) {
            isFocusUpdating = false;
            return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    focusedWindow = nameOf(window);
    isFocusUpdating = false;
    return 0;
}

long CWindowSharedData::setHintView(CViewInterface* view, CWindowRenderer* window)
{
    if (resolveView(hintView) == view)
        return 0;
    hintView = viewName(view);
    // The window is chosen in three steps: the one given, the one named by the view's topmost
    // parent, then the last one that showed a hint. The last step lets a null view with a null
    // window clear the old text.
    CWindowRenderer* chosen = window;
    if (chosen == nullptr && view != nullptr) {
        CViewInterface* root = view;
        while (root->getParentView() != nullptr)
            root = root->getParentView();
        if (CObject* rootObject = root->getViewObject())
            chosen = resolveWindow(rootObject->getStringAttribute(CString("window")));
    }
    if (chosen == nullptr)
        chosen = resolveWindow(hintWindow);
    if (chosen == nullptr)
        return 0;
    hintWindow = nameOf(chosen);
    if (const long error = updateWinStatus())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowSharedData::updateWinStatus()
{
    CWindowRenderer* window = resolveWindow(hintWindow);
    CObject* root = window != nullptr ? window->getRootViewObject() : nullptr;
    if (root == nullptr)
        return 0;
    // The attribute holds a path below the root view, and the leading dot makes the lookup start
    // there.
    CObject* status = root->findObjectInternal(CString(".") + root->getStringAttribute(CString("window-status-path")));
    if (status == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWindowSharedData_setHintView_NoWinStatus Unable to find window status object.");
    CString text;
    // The innermost hint wins: a button without one shows that of the nearest parent that has one.
    // With no hint on the way up, the empty text clears the title.
    for (CViewInterface* walk = resolveView(hintView); walk != nullptr; walk = walk->getParentView()) {
        const CString hint = walk->getHint();
        if (!hint.isEmpty()) {
            text = hint;
            break;
        }
    }
    if (const long error = status->setAttribute(CString("title"), text, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// True means the caller may show the message now. False means either that it repeats the last one
// of this gesture or that it has been queued until the button is up.
bool CWindowSharedData::admitErrorMessage(const CString& viewName, const CAttributeMap& params)
{
    CAttributeMap request(params);
    const CString message = paramString(request, "title") + "\n" + paramString(request, "title-message");
    // Only the latest message is remembered: in one gesture, A, A, B lets the second A drop, while
    // A, B, A admits all three.
    if (toldSerial == gestureSerial && toldMessage == message)
        return false;
    toldSerial = gestureSerial;
    toldMessage = message;
    // While a button is held the message waits; CWindowRenderer::render calls
    // tellWaitingErrorMessages once no button is pressed.
    if (pressedButton == NoButton)
        return true;
    CWaitingMessage& waiting = waitingMessages.add();
    waiting.view = viewName;
    waiting.params = params;
    return false;
}

long CWindowSharedData::tellWaitingErrorMessages()
{
    CStructArray<CWaitingMessage, 2> due;
    // Swapped out first, so a message queued by a handler during the loop lands in the emptied
    // member and waits for the next call instead of growing the list being walked.
    std::swap(due, waitingMessages);
    long first = 0;
    for (int i = 0; i < due.getCount(); ++i) {
        // The view's window may have gone, or be closing, with the gesture: the main window tells.
        auto* asked = dynamic_cast<CView*>(findObjectInternal(due[i].view));
        CView* view = asked != nullptr ? asked->getMessageView() : nullptr;
        if (view == nullptr)
            if (CWindowRenderer* main = resolveWindow(mainAppWindow))
                view = main->getRootViewTyped();
        if (view == nullptr) {
            CConsole::log(getFullName(), "A message could not be shown: its window is gone.");
            continue;
        }
        // Marks the request as one that has already been through admitErrorMessage.
        due[i].params[CString("is-error-message-admitted")] = 1;
        due[i].params[CString("owner-window")] = view->getRootView() != nullptr ? view->getRootView()->getFullName()
                                                                                : view->getFullName();
        // One failure does not silence the messages after it: the first error is returned at the
        // end and later ones are only logged.
        if (const long error = view->runEvent(CString("popup-toggle"), due[i].params); error != 0 && first == 0)
            first = error;
        else if (error != 0)
            echoErrorChain(error);
    }
    if (first != 0)
        return LUMO_ERROR_PASS(first, getFullName());
    return 0;
}

void CWindowSharedData::setClickedView(CViewInterface* view)
{
    clickedView = viewName(view);
}

void CWindowSharedData::setInterceptingView(CViewInterface* view)
{
    interceptingView = viewName(view);
}

CViewInterface* CWindowSharedData::getInterceptingView()
{
    return resolveView(interceptingView);
}

CViewInterface* CWindowSharedData::getFocusedView()
{
    return resolveView(focusedView);
}

long CWindowSharedData::openWindowDelayed(const CString& ownerName, const CString& tag, const CString& name,
                                          CAttributeMap& params, const CString& waitForName, bool showErrors)
{
    CWindowOpener* opener = nullptr;
    if (const long error = windowOpener.use(opener))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = opener->openWindowDelayed(ownerName, tag, name, params, waitForName, showErrors))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Queues the windows whose root view is the closing root or lies below it, then runs the queue.
// For main, A, modal M and B, opened in that order with all inside main, closing main queues M, B,
// A, main.
long CWindowSharedData::prepareCloseWindow(CWindowRenderer* window)
{
    CWindowCloser* closer = nullptr;
    if (const long error = windowCloser.use(closer))
        return LUMO_ERROR_PASS(error, getFullName());
    const int queueId = closer->startNewQueue(window->getFullName());
    const CObject* closingRoot = window->getRootViewObject();
    // Modal windows inside the closing one are asked first, then the others; newest first in
    // each group. The list is copied: a window may go while it is looked at.
    const CStructArray<CString, 8> names(windowList);
    for (const bool modal : {true, false}) {
        for (int i = names.getCount() - 1; i >= 0; --i) {
            cptr<CWindowRenderer*> renderer;
            if (const long error = findObjectChecked(renderer, names[i]))
                return LUMO_ERROR_PASS(error, getFullName());
            CObject* root = renderer->getRootViewObject();
            if (root == nullptr || closingRoot == nullptr || !root->descendsFromOrEqual(closingRoot))
                continue;
            // Each pass takes only the windows whose modal state matches it, so none is queued
            // twice. The queue gets the root view's name, while the queue itself was started with
            // the window's name.
            if (root->getBoolAttribute(CString("is-modal-window")) == modal)
                closer->addWindow(queueId, root->getFullName());
        }
    }
    if (const long error = closer->runQueue(queueId))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Input state ----

void CWindowSharedData::addHIDInfoUpdateHandler(CHIDInfoUpdateHandler* handler)
{
    // Adding a handler twice keeps one entry, so a single removal is enough.
    hidHandlers.addUnique(handler);
}

void CWindowSharedData::removeHIDInfoUpdateHandler(CHIDInfoUpdateHandler* handler)
{
    hidHandlers.remove(handler);
}

// ---- Clock ----

long CWindowSharedData::updateTime()
{
    const double now = uiClockSeconds();
    // The first call sets the origin, so elapsed time starts at 0. Between calls it stands still,
    // which gives everything drawn after one update the same time.
    if (!isOriginTaken) {
        timeOrigin = now;
        isOriginTaken = true;
    }
    elapsedTime = now - timeOrigin;
    return 0;
}

// ---- Update-timer groups ----

CUpdateTimerGroup* CWindowSharedData::findGroup(int interval) const
{
    // Looked up without inserting, so asking for an unknown interval leaves no empty entry in the
    // map.
    CUpdateTimerGroup* const* group = valueOf(timerGroups, interval);
    return group != nullptr ? *group : nullptr;
}

long CWindowSharedData::addUpdateTimer(CUpdateTimer* timer)
{
    // Timers with equal intervals share one group, made when the first of them arrives. The
    // interval is the key, so it must not change while the timer is in a group, or
    // removeUpdateTimer would look in the wrong one.
    const int interval = timer->getInterval();
    CUpdateTimerGroup* group = findGroup(interval);
    if (group == nullptr) {
        CAttributeMap attrs;
        attrs[CString("interval")] = interval;
        if (const long error = createChild(group, CString(CUpdateTimerGroup::Tag), CString("group-timer"), false,
                                           &attrs, nullptr)) {
            // A half-made group must not stay among the children with no map entry.
            if (group != nullptr)
                group->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        timerGroups[interval] = group;
    }
    if (const long error = group->addUpdateTimer(timer))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CWindowSharedData::removeUpdateTimer(CUpdateTimer* timer)
{
    CUpdateTimerGroup* group = findGroup(timer->getInterval());
    if (group == nullptr)
        return;
    group->removeUpdateTimer(timer);
    // The last timer takes its group with it. The map entry goes first, so no lookup can return
    // the group while it is being released.
    if (group->getTimerCount() == 0) {
        timerGroups.erase(timer->getInterval());
        group->release();
    }
}

void CWindowSharedData::forgetGroup(CUpdateTimerGroup* group)
{
    // Searched by pointer, so it needs nothing from the group itself. The loop ends right after
    // the erase because the iterator is no longer valid, and the group is not released here.
    for (auto it = timerGroups.begin(); it != timerGroups.end(); ++it) {
        if (it.value() == group) {
            timerGroups.erase(it);
            return;
        }
    }
}

} // namespace lumo
