/*
 * Opens, fills and closes the native window behind a renderer, or a view inside a host's window
 * when the tree root hands one over. onContentReady drives the opening: createWindow settles size
 * and place and builds the native side, then the content is rendered, the window shown, held on
 * the screen and given a pointer position. contentView doubles as the sign of success: while it is
 * null, a failed build counts as a refused size. isWindowCreated guards both ends, so a repeated
 * createWindow just updates the bounds and destroyWindow without a finished window does nothing.
 */
#include "CWindowRenderer.h"

#include "CConsole.h"
#include "CEditorContentView.h"
#include "CEditorWindow.h"
#include "CHIDInfoUpdateHandler.h"
#include "CIntervalTimer.h"
#include "CKeyboardHook.h"
#include "CSectorMap.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "ErrorWindowRequest.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowRendererNative")

namespace lumo {

// ---- Native side ----

long CWindowRenderer::onContentReady()
{
    // Success does not mean that a window exists: createWindow also returns 0 when it is too
    // early, the size is too small or the size was refused. Hence the test of editorWindow below.
    if (const long error = createWindow())
        return LUMO_ERROR_PASS(error, getFullName());
    // Rendering comes before the window is ordered front, so that it does not show up without its
    // content.
    if (const long error = render())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!isEmbedded && editorWindow) {
        if (isPopupWindow) {
            ownWindow->orderFrontAndMakeKey();
        } else if (rootView->getBoolAttribute(CString("is-modal-window"))) {
            // A message or question takes the keyboard while it is open, and gives it back to
            // the window that had it when it closes.
            if (NativeWindow* key = ownWindow->system() ? ownWindow->system()->keyWindow() : nullptr)
                keyWindowBefore = key->weak_from_this();
            ownWindow->orderFrontAndMakeKey();
        } else {
            // Comes to the front without asking for the keyboard.
            ownWindow->orderFront();
        }
    }
    if (const long error = constrainWindowToScreen(true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The pointer may already rest over the new window without moving, so its last known position
    // is handed in as a move. Without shared window data the move is at 0, 0.
    CAttributeMap params;
    if (CWindowSharedData* manager = windowManager.get()) {
        params[CString("x")] = manager->getHIDInfo().x;
        params[CString("y")] = manager->getHIDInfo().y;
    } else {
        params[CString("x")] = 0.0;
        params[CString("y")] = 0.0;
    }
    if (const long error = onMouseMove(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Returns 0 without a window until the renderer is initialised far enough and has a root view, a
// sector map and a size of at least 1 x 1, so it can be called again once these are there.
long CWindowRenderer::createWindow()
{
    if (getInitState() <= 3 || rootView == nullptr || sectorMap == nullptr || isSizeRefused)
        return 0;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    // Written as a negated test so that a NaN size is turned away too.
    if (!(width >= 1.0 && height >= 1.0))
        return 0;
    if (isWindowCreated) {
        if (const long error = updateWindowBounds(false))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (isPopupWindow)
        if (CWindowSharedData* manager = windowManager.get())
            if (const long error = manager->setFocusedView(nullptr, nullptr, false))
                return LUMO_ERROR_PASS(error, getFullName());
    // The alignment goes first and the stored position second: a usable stored position replaces
    // the aligned one, and without one the alignment stands.
    if (const long error = updateWindowAlignment())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = restoreWindowPosition())
        return LUMO_ERROR_PASS(error, getFullName());
    // The sector map takes the size before the native window is made, so a failure here leaves no
    // native window to tear down.
    if (const long error = sectorMap->resize(rootView, width, height))
        return refuseWindowSize(LUMO_ERROR_PASS(error, getFullName()));
    // A null contentView means that no native side was kept, which is treated as a refused size.
    // With contentView set the window is there and a later step failed, such as the position
    // timer, so the error is passed on.
    if (const long error = createWindowMacCocoa(width, height))
        return contentView ? LUMO_ERROR_PASS(error, getFullName())
                           : refuseWindowSize(LUMO_ERROR_PASS(error, getFullName()));
    if (rootView->getBoolAttribute(CString("is-modal-window")) && editorWindow)
        editorWindow->makeModalLumoWindow();
    listenTimer(autoClickTimer, "auto-click-timer");
    listenTimer(deactivateTimer, "deactivate-timer");
    listenTimer(renderTimer, "render-timer");
    listenTimer(actualPosTimer, "update-actual-pos-timer");
    isWindowCreated = true;
    return 0;
}

// Subscribes by the timer's full name; a null timer is skipped, so callers need not test the
// optional ones.
void CWindowRenderer::listenTimer(CObject* timer, const char* eventName)
{
    if (timer != nullptr)
        listenObject(timer->getFullName(), CString("tick"), CString(eventName));
}

// Finds the subscription by timer name and "tick"; the event name given to listenTimer is not
// needed.
void CWindowRenderer::unlistenTimer(CObject* timer)
{
    if (timer != nullptr)
        unlistenObject(timer->getFullName(), CString("tick"));
}

// Picks between a view inside the host's window and a window of its own, depending on hostView.
// Popups and helpers also get a timer that keeps their position up to date.
long CWindowRenderer::createWindowMacCocoa(double width, double height)
{
    if (isMainWindow) {
        // The attribute has to hold a NativeView pointer, since the cast takes it as one without a
        // check. Without the attribute hostView stays as it was.
        if (const CObject* treeRoot = getRoot())
            if (const CAttribute* parentWindow = treeRoot->findAttribute(CString("ParentWindow")))
                hostView = static_cast<NativeView*>(parentWindow->getPointer());
    }
    if (hostView != nullptr) {
        isEmbedded = true;
        if (const long error = createWindowMacCocoaVST64(width, height))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (const long error = createWindowMacCocoaAU(width, height))
        return LUMO_ERROR_PASS(error, getFullName());

    if (isPopupWindow || isHelperWindow) {
        CAttributeMap attrs;
        attrs[CString("fps")] = CString("{*/^ fps}");
        CObject* timer = nullptr;
        if (const long error = createChild(timer, getStringAttribute(CString("timer-tag")),
                                           CString("popup-position-timer"), false, &attrs, nullptr)) {
            // A failed createChild can still have handed out a timer, which is then given up here.
            if (timer != nullptr)
                timer->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        listenTimer(timer, "popup-position-timer");
        // Places the window at once instead of waiting for the first tick.
        if (const long error = onPopupPositionTimer())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// Turns a failure to size the window into its closing. The main window has nothing to fall back
// on, so its error goes to the caller; for other windows the error is reported here and 0
// returned. isSizeRefused then makes createWindow and updateWindowBounds return early, and a
// further refusal sends no second close or message.
long CWindowRenderer::refuseWindowSize(long error)
{
    if (isMainWindow)
        return error;
    if (isSizeRefused) {
        isError(error);
        return 0;
    }
    isSizeRefused = true;
    CString text;
    isError(error, text, false);
    text = text.trim() + " It was closed.";
    CConsole::logText(getFullName(), text.convertToASCII().getASCIIPtr());
    // A window that cannot be drawn would be asked for again at every frame: it goes, once its
    // making is over, and the main window tells why.
    CAttributeMap none;
    runEventBridged(getFullName(), CString("close-window"), none);
    CView* root = rootViewOf();
    CView* mainRoot = root != nullptr ? root->getMainWindowRootView() : nullptr;
    if (mainRoot != nullptr && mainRoot != root) {
        CAttributeMap params = errorWindowRequest(CString("Window"), text, mainRoot->getFullName());
        mainRoot->runEventBridged(mainRoot->getFullName(), CString("popup-toggle"), params);
    }
    return 0;
}

long CWindowRenderer::noPixels(double width, double height) const
{
    return LUMO_ERROR(0, getFullName(),
                      "@lumostr_CWindow_createWindow_NoPixels No memory for a window of %1 x %2 pixels.",
                      CString::ftos(width, 0), CString::ftos(height, 0));
}

long CWindowRenderer::createWindowMacCocoaVST64(double width, double height)
{
    auto view = std::make_shared<CEditorContentView>(NativeRect{0.0, 0.0, width, height});
    // Tested before the view is attached, so on failure the host's view is untouched and
    // contentView stays null.
    if (!view->hasPixels())
        return noPixels(width, height);
    view->initLumoWindow(this);
    hostView->addSubview(view, NativePoint{0.0, 0.0});
    view->viewDidMoveToWindow();
    contentView = std::move(view);
    return 0;
}

long CWindowRenderer::createWindowMacCocoaAU(double width, double height)
{
    WindowSystem* system = getWindowSystem();
    if (system == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_createWindow_NoWindowSystem No window system to open "
                                            "the window in.");
    // windowY is the top edge counted downward, while a native frame starts at its bottom edge
    // counted upward. With windowY 100 and height 300 the bottom edge is at 400, and that is the
    // value to flip.
    const NativeRect frame{windowX, flipY(windowY + height), width, height};
    auto window = std::make_unique<CEditorWindow>(system->createWindow(frame));
    if (!isMainWindow)
        window->native()->setLevel(WindowLevel::ModalPanel);
    // A helper (the on-screen keyboard) stays in front of the window it serves, also when a
    // click there brings that window to the front.
    if (isHelperWindow)
        if (const CView* opener = findOpener())
            if (const CWindowRenderer* served = opener->getWindowRenderer())
                if (served->contentView)
                    window->native()->setParentWindow(served->contentView->window());
    window->initLumoWindow(this, isPopupWindow || isLocalPopup);
    // The window is already initialised here, so it has to be destroyed explicitly. The members
    // are set further down, which keeps contentView null for createWindow.
    if (!window->content()->hasPixels()) {
        window->destroyLumoWindow();
        return noPixels(width, height);
    }
    ownWindow = window->native();
    contentView = window->content();
    editorWindow = std::move(window);
    contentView->viewDidMoveToWindow();
    return 0;
}

// Takes the native side down and hands the keyboard on. With stopTimers false the timer
// subscriptions and pointers stay as they are.
long CWindowRenderer::destroyWindow(bool stopTimers)
{
    if (!isWindowCreated)
        return 0;
    if (CWindowSharedData* manager = windowManager.get()) {
        // The cursor has to come back before the window goes, and the counters are cleared with
        // it, or it would stay hidden with no window left to show it.
        CHIDInfo& hid = manager->getHIDInfo();
        if (hid.cursorHideCount > 0) {
            CConsole::log(getFullName(), "Cursor is hidden at destroyWindow()");
            if (WindowSystem* system = getWindowSystem())
                system->pointer().showCursor();
            hid.cursorHideCount = 0;
            hid.cursorHidden = false;
        }
        manager->onWindowDestroyed();
    }
    // The keys of a helper window (an on-screen keyboard) go to the window it types into.
    if (!isHelperWindow)
        KeyboardHook.releaseHook(this);
    if (contentView)
        contentView->setDontNeedDestroyLumoWindow();
    if (stopTimers) {
        unlistenTimer(autoClickTimer);
        unlistenTimer(deactivateTimer);
        unlistenTimer(renderTimer);
        autoClickTimer = nullptr;
        deactivateTimer = nullptr;
        renderTimer = nullptr;
    }
    // Read before the window is destroyed, since a closed window can no longer tell whether it had
    // the keyboard.
    const bool wasKey = ownWindow && ownWindow->isKey();
    WindowSystem* windows = ownWindow ? ownWindow->system() : nullptr;
    const NativeWindow* closing = ownWindow.get();
    if (editorWindow)
        editorWindow->destroyLumoWindow();
    else if (contentView && hostView != nullptr)
        contentView->removeFromSuperview();
    // Empty and not merely expired: no window had the keyboard (the host had it).
    const bool hadKeyBefore = keyWindowBefore.owner_before(std::weak_ptr<NativeWindow>()) ||
                              std::weak_ptr<NativeWindow>().owner_before(keyWindowBefore);
    // Passes the keyboard on if this window held it and had taken it from another one. Otherwise
    // the keyboard is left alone.
    if (wasKey && hadKeyBefore) {
        if (const std::shared_ptr<NativeWindow> before = keyWindowBefore.lock();
            before && !before->isClosed() && before->isVisible()) {
            before->orderFrontAndMakeKey();
        } else if (windows != nullptr) {
            // The one that had the keyboard closed meanwhile (a question whose answer opened this
            // message): the keyboard stays with the editor, in its frontmost window left.
            for (NativeWindow* other : windows->orderedWindows())
                if (other != closing && !other->isClosed() && other->isVisible()) {
                    other->orderFrontAndMakeKey();
                    break;
                }
        }
    }
    // Cleared along with the rest, so that a later createWindow starts anew and remembers its own
    // previous key window.
    keyWindowBefore.reset();
    editorWindow.reset();
    ownWindow.reset();
    contentView.reset();
    hostView = nullptr;
    isWindowCreated = false;
    return 0;
}

} // namespace lumo
