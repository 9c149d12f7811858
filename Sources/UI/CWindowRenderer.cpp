/*
 * Ties a window's renderer to the object tree: it registers the event and attribute handlers, sets
 * the renderer up below its root view, finds its neighbouring windows and takes it down again.
 * Events arrive by name at a static thunk, which casts the receiver and runs the member of the
 * same name. init links renderer, root view and shared window data, initAttrs and initChilds add
 * what depends on those links, and performRelease undoes them while the tree still stands. Closing
 * takes two events: "close-window" only asks, and "perform-close-window" destroys the native
 * window and releases the root view, the renderer's parent.
 */
#include "CWindowRenderer.h"
#include "StaticInitOrder.h"

#include "CConsole.h"
#include "CEditorContentView.h"
#include "CEditorWindow.h"
#include "CIntervalTimer.h"
#include "CParamInterface.h"
#include "CParamInterfaceClient.h"
#include "CSystem.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "CWorkerThreadPool.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowRenderer")

namespace lumo {

// The sync object and the map carry the same order value, so their sequence here decides: the sync
// object is constructed before the map and destroyed after it. Keep them in this order.
LUMO_STATIC_ORDER(LUMO_ORDER_WINDOW_IDS) CSyncObject CWindowRenderer::UniqueWindowIdSync;
LUMO_STATIC_ORDER(LUMO_ORDER_WINDOW_IDS) CMap<int, bool> CWindowRenderer::UniqueWindows;

namespace {

// The event thunks: each runs the member of the receiving renderer and adds this file's
// position to an error, without an object name.
#define LUMO_RENDERER_PLAIN(member)                                                                                    \
    long _##member(CObject* object)                                                                                    \
    {                                                                                                                  \
        if (const long error = static_cast<CWindowRenderer*>(object)->member())                                        \
            return LUMO_ERROR_PASS(error, CString::EmptyString);                                                       \
        return 0;                                                                                                      \
    }
// The map is passed on by reference, so whatever a member writes into it is visible to the caller
// of the thunk.
#define LUMO_RENDERER_PARAMS(member)                                                                                   \
    long _##member(CObject* object, CObject::CAttributeMap& params)                                                    \
    {                                                                                                                  \
        if (const long error = static_cast<CWindowRenderer*>(object)->member(params))                                  \
            return LUMO_ERROR_PASS(error, CString::EmptyString);                                                       \
        return 0;                                                                                                      \
    }

// A new event needs three matching pieces: the member, a line here whose macro fits the member's
// signature, and a regEvent call in registerHandlers. The macro puts an underscore before the
// member's name, so onPaint is registered as _onPaint.
LUMO_RENDERER_PLAIN(onActivateWindow)
LUMO_RENDERER_PLAIN(onAutoClickTimer)
LUMO_RENDERER_PARAMS(onChangeKeyFocus)
LUMO_RENDERER_PLAIN(onCloseApp)
LUMO_RENDERER_PLAIN(onCloseWindow)
LUMO_RENDERER_PLAIN(onConstrainWindow)
LUMO_RENDERER_PLAIN(onContentReady)
LUMO_RENDERER_PLAIN(onDeactivateTimer)
LUMO_RENDERER_PLAIN(onDeactivateWindow)
LUMO_RENDERER_PLAIN(onFocusLost)
LUMO_RENDERER_PARAMS(onKeyPress)
LUMO_RENDERER_PARAMS(onKeyRelease)
LUMO_RENDERER_PARAMS(onMouseButton)
LUMO_RENDERER_PLAIN(onMouseExit)
LUMO_RENDERER_PARAMS(onMouseMove)
LUMO_RENDERER_PARAMS(onMouseWheel)
LUMO_RENDERER_PARAMS(onMouseXButton)
LUMO_RENDERER_PARAMS(onMoveMouseCursor)
LUMO_RENDERER_PARAMS(onPaint)
LUMO_RENDERER_PLAIN(onPerformCloseWindow)
LUMO_RENDERER_PARAMS(onPopupChanged)
LUMO_RENDERER_PLAIN(onPopupClose)
LUMO_RENDERER_PLAIN(onPopupPositionTimer)
LUMO_RENDERER_PLAIN(onRenderTimer)
LUMO_RENDERER_PLAIN(onResetAutoClick)
LUMO_RENDERER_PLAIN(onUpdateActualPosTimer)
LUMO_RENDERER_PARAMS(onUpdateWindowBounds)
LUMO_RENDERER_PLAIN(onUpdateWindowOrigin)
LUMO_RENDERER_PLAIN(onWrapAroundMouseCursor)

#undef LUMO_RENDERER_PLAIN
#undef LUMO_RENDERER_PARAMS

long _attrOrigin(CObject* object, CAttribute& attr)
{
    // Attribute handlers receive the one attribute concerned instead of a parameter map, so the
    // event macros above do not fit them.
    if (const long error = static_cast<CWindowRenderer*>(object)->attrOrigin(attr))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    return 0;
}

long _attrFPS(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CWindowRenderer*>(object)->attrFPS(attr))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    return 0;
}

} // namespace

CObject* CWindowRenderer::create()
{
    return new CWindowRenderer;
}

void CWindowRenderer::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    // Both coordinates share one handler, so attrOrigin has to cope with either attribute.
    handlers.regAttribute(CString("x"), &_attrOrigin);
    handlers.regAttribute(CString("y"), &_attrOrigin);
    handlers.regAttribute(CString("fps"), &_attrFPS);
    // These strings are what senders use, so a renamed event must be changed on both sides. For
    // instance, CWindowOpener sends "popup-changed" to the renderer, and onPerformCloseWindow and
    // onCloseApp below send "perform-close-window" and "close-window" by name.
    handlers.regEvent(CString("activate-window"), &_onActivateWindow);
    handlers.regEvent(CString("auto-click-timer"), &_onAutoClickTimer);
    handlers.regEvent(CString("change-key-focus"), &_onChangeKeyFocus);
    handlers.regEvent(CString("close-app"), &_onCloseApp);
    handlers.regEvent(CString("close-window"), &_onCloseWindow);
    handlers.regEvent(CString("constrain-window"), &_onConstrainWindow);
    handlers.regEvent(CString("content-ready"), &_onContentReady);
    handlers.regEvent(CString("deactivate-timer"), &_onDeactivateTimer);
    handlers.regEvent(CString("deactivate-window"), &_onDeactivateWindow);
    handlers.regEvent(CString("focus-lost"), &_onFocusLost);
    handlers.regEvent(CString("key-press"), &_onKeyPress);
    handlers.regEvent(CString("key-release"), &_onKeyRelease);
    handlers.regEvent(CString("mouse-button"), &_onMouseButton);
    handlers.regEvent(CString("mouse-exit"), &_onMouseExit);
    handlers.regEvent(CString("mouse-move"), &_onMouseMove);
    handlers.regEvent(CString("mouse-wheel"), &_onMouseWheel);
    handlers.regEvent(CString("mouse-xbutton"), &_onMouseXButton);
    handlers.regEvent(CString("move-mouse-cursor"), &_onMoveMouseCursor);
    handlers.regEvent(CString("paint"), &_onPaint);
    handlers.regEvent(CString("perform-close-window"), &_onPerformCloseWindow);
    handlers.regEvent(CString("popup-changed"), &_onPopupChanged);
    handlers.regEvent(CString("popup-close"), &_onPopupClose);
    handlers.regEvent(CString("popup-position-timer"), &_onPopupPositionTimer);
    handlers.regEvent(CString("render-timer"), &_onRenderTimer);
    handlers.regEvent(CString("reset-auto-click"), &_onResetAutoClick);
    handlers.regEvent(CString("update-actual-pos-timer"), &_onUpdateActualPosTimer);
    handlers.regEvent(CString("update-window-bounds"), &_onUpdateWindowBounds);
    handlers.regEvent(CString("update-window-origin"), &_onUpdateWindowOrigin);
    handlers.regEvent(CString("wrap-around-mouse-cursor"), &_onWrapAroundMouseCursor);
}

CWindowRenderer::CWindowRenderer() = default;

// Little is left to do here: storing the position, unregistering and destroying the native window
// belong to performRelease, which still has the root view and the manager at hand.
CWindowRenderer::~CWindowRenderer()
{
    // The render jobs' threads wait in the pool between passes; none runs now, since a pass
    // waits for its jobs.
    CWorkerThreadPool::finishPersistentThreads();
    // A content view someone else still holds must not call back into a renderer gone.
    if (contentView)
        contentView->setDontNeedDestroyLumoWindow();
    windowManager.reset();
    uniqueName = CString();
}

// ---- Initialisation ----

long CWindowRenderer::init()
{
    // The steps build on each other: the shared data is bound before it is used, and the root view
    // is found before anything is read from it. An error returns at once without undoing earlier
    // steps; a registration already made is taken back by performRelease.
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    CConsole::log(getFullName(), "Open window on: %.4f s", CSystem::getClockDiffSec(CSystem::AppInitClock));
    frameNumber = 0;
    windowManager.bindRequired(this, CString("ui.window-shared-data"), CString(), this, CString());
    isMainWindow = getBoolAttribute(CString("is-main-window"));

    // The renderer has to be a direct child of its root view. The pointer is kept from here on;
    // before this point rootViewOf falls back to the parent.
    rootView = dynamic_cast<CView*>(getParent());
    if (rootView == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_init_NoRootView Unable to find root view.");
    // Publishes this renderer's full name on the root view. Others find the window through this
    // attribute: getParentWindow reads it, and so does CWindowOpener when it reports a popup.
    if (const long error = rootView->setAttribute(CString("window"), getFullName(), true))
        return LUMO_ERROR_PASS(error, getFullName());
    sectorMap = rootView->getSectorMap();
    if (sectorMap == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_init_NoSectorMap Unable to find sector map.");
    uniqueName = rootView->getStringAttribute(CString("unique-name"));

    // Without the shared data initialisation fails here, whereas the later methods call get() and
    // carry on without a manager when it returns null.
    CWindowSharedData* manager = nullptr;
    if (const long error = windowManager.use(manager))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->registerWindow(this))
        return LUMO_ERROR_PASS(error, getFullName());

    pthread_t thread{};
    CObjectEventBridge* bridge = nullptr;
    // A bridge alone is not enough: it must belong to the thread running init. A bridge found on
    // another thread is refused like a missing one.
    if (locateEventBridge(thread, bridge) == nullptr || bridge == nullptr || !pthread_equal(thread, pthread_self()))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWindow_init_NoEventBridge Unable to locate a suitable event bridge.");
    eventBridge = bridge;

    // Anchor and window position start out equal. The fields are filled before the attributes are
    // set, because "x" and "y" have a handler, attrOrigin, which may run from setAttribute and
    // should then find both coordinates in place.
    const int originX = rootView->getIntAttribute(CString("window-x"));
    const int originY = rootView->getIntAttribute(CString("window-y"));
    anchorX = originX;
    anchorY = originY;
    windowX = originX;
    windowY = originY;
    if (const long error = setAttribute(CString("x"), originX, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("y"), originY, true))
        return LUMO_ERROR_PASS(error, getFullName());

    // These flags come from the root view, unlike "is-main-window", which was read from the
    // renderer's own attributes.
    isHelperWindow = rootView->getBoolAttribute(CString("is-helper-window"));
    isPopupWindow = rootView->getBoolAttribute(CString("is-popup-window"));
    isLocalPopup = rootView->getBoolAttribute(CString("is-local-popup"));
    if (isPopupWindow) {
        // An empty or unknown opener path is no error: the popup is registered with a null opener,
        // and onPerformCloseWindow then has nobody to tell that it closed.
        const CString& openerPath = rootView->getStringAttribute(CString("opener"));
        CObject* opener = openerPath.isEmpty() ? nullptr : findObjectInternal(openerPath);
        manager->setPopupWindow(opener, this);
    }
    isPositionStored = rootView->getBoolAttribute(CString("is-window-position-stored"));
    isPositionStoredGlobally = rootView->getBoolAttribute(CString("is-window-position-stored-globally"));

    // Comes last, so the window is already registered and has its origin when the base data is
    // processed. A missing client or connector is accepted; a retrieval that fails makes init
    // fail.
    if (isMainWindow) {
        auto* client = dynamic_cast<CParamInterfaceClient*>(findObjectInternal(CString("ui.interface-client")));
        if (client != nullptr && client->getClientConnector() != nullptr)
            if (const long error = client->getClientConnector()->retrieveAndProcessBaseData())
                return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CWindowRenderer::initAttrs()
{
    if (const long error = CObject::initAttrs())
        return LUMO_ERROR_PASS(error, getFullName());
    // Needs init to have run, since isMainWindow is read there. The window stored here is the one
    // onCloseApp closes.
    if (isMainWindow)
        if (CWindowSharedData* manager = windowManager.get())
            manager->setMainAppWindow(this);
    return 0;
}

long CWindowRenderer::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The base class call comes first so that the children can be found. The timers are owned by
    // the tree; the pointers kept here are only shortcuts, which removeChild clears.
    cptr<CUpdateTimer*> timer;
    // This timer is required only when the time-out is positive. With "auto-click-timeout" at 0
    // the lookup is skipped and autoClickTimer is left as it was, so its users must expect null.
    if (rootView != nullptr && rootView->getDoubleAttribute(CString("auto-click-timeout")) > 0.0) {
        if (const long error = findObjectChecked(timer, CString(".auto-click-timer")))
            return LUMO_ERROR_PASS(error, getFullName());
        autoClickTimer = timer;
    }
    if (isPopupWindow) {
        if (const long error = findObjectChecked(timer, CString(".deactivate-timer")))
            return LUMO_ERROR_PASS(error, getFullName());
        deactivateTimer = timer;
    }
    if (const long error = findObjectChecked(timer, CString(".render-timer")))
        return LUMO_ERROR_PASS(error, getFullName());
    renderTimer = timer;
    cptr<CIntervalTimer*> interval;
    if (const long error = findObjectChecked(interval, CString(".update-actual-pos-timer")))
        return LUMO_ERROR_PASS(error, getFullName());
    actualPosTimer = interval;
    return 0;
}

void CWindowRenderer::removeChild(CObject* child)
{
    // The shortcuts are cleared before the base class removes the child, because the child may be
    // gone afterwards and a pointer left behind would dangle. Any further child pointer kept by
    // initChilds needs a test here too.
    if (child == autoClickTimer)
        autoClickTimer = nullptr;
    if (child == deactivateTimer)
        deactivateTimer = nullptr;
    if (child == renderTimer)
        renderTimer = nullptr;
    if (child == actualPosTimer)
        actualPosTimer = nullptr;
    CObject::removeChild(child);
}

void CWindowRenderer::performRelease()
{
    // The position is stored first, while the native window, the root view and the manager are
    // still there. A release cannot be refused, so errors on the way down are logged and the next
    // step runs regardless.
    if (const long error = storeWindowPosition())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // Only a window whose root view carries a "window-tag" is taken off the popup list of the main
    // window's root view.
    if (rootView != nullptr && !rootView->getStringAttribute(CString("window-tag")).isEmpty())
        if (CView* mainRoot = rootView->getMainWindowRootView())
            mainRoot->removePopupWindow(getFullName());
    // get() is called only when the handle has a holder; an unbound handle skips the
    // unregistering.
    if (CWindowSharedData* manager = windowManager.getHolder() != nullptr ? windowManager.get() : nullptr)
        if (const long error = manager->unregisterWindow(this))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // After an ordinary close, onPerformCloseWindow has already called destroyWindow(true), so
    // destroyWindow has to bear a second call for the same renderer.
    if (const long error = destroyWindow(false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    CObject::performRelease();
}

// ---- Windows above and around this one ----

CView* CWindowRenderer::rootViewOf() const
{
    return rootView != nullptr ? rootView : dynamic_cast<CView*>(getParent());
}

CWindowRenderer* CWindowRenderer::getParentWindow() const
{
    // Climbs from this window into the one that opened it. A popup is created as a child of its
    // owner view, so the parent of the popup's topmost view is that owner, and the owner's root
    // view names its renderer in "window". Any link missing on the way gives null, meaning there
    // is no parent window.
    const CView* root = rootViewOf();
    const CView* rootOfRoot = root != nullptr ? root->getRootView() : nullptr;
    const CObject* holder = rootOfRoot != nullptr ? rootOfRoot->getParent() : nullptr;
    const auto* openerView = dynamic_cast<const CView*>(holder);
    const CView* openerRoot = openerView != nullptr ? openerView->getRootView() : nullptr;
    if (openerRoot == nullptr)
        return nullptr;
    const CString& window = openerRoot->getStringAttribute(CString("window"));
    if (window.isEmpty())
        return nullptr;
    // Looked up by name on each call instead of being remembered, so a parent that has gone gives
    // null and not a stale pointer.
    return dynamic_cast<CWindowRenderer*>(findObjectInternal(window));
}

CWindowRenderer* CWindowRenderer::getMainWindow() const
{
    const CWindowRenderer* window = this;
    // A chain of parents is a chain of trees below views: it ends, but a bound keeps a damaged
    // tree from looping.
    for (int depth = 0; depth < 256; ++depth) {
        // If A opened B and B opened C, a call on C steps to B, then to A, and stops there because
        // A has no parent. A window without a parent returns itself, so the result is not null.
        // This can differ from the manager's main application window.
        CWindowRenderer* parentWindow = window->getParentWindow();
        if (parentWindow == nullptr || parentWindow == window)
            break;
        window = parentWindow;
    }
    return const_cast<CWindowRenderer*>(window);
}

CViewInterface* CWindowRenderer::getRootView() const
{
    return dynamic_cast<CViewInterface*>(getParent());
}

CObject* CWindowRenderer::getRootViewObject() const
{
    // Hands out the parent only if it implements CViewInterface. onPerformCloseWindow releases the
    // object returned here.
    return getRootView() != nullptr ? getParent() : nullptr;
}

CView* CWindowRenderer::getRootViewTyped() const
{
    return rootViewOf();
}

bool CWindowRenderer::isBelowWindow(const CWindowRenderer* other) const
{
    const NativeWindow* mine = ownWindow.get();
    const NativeWindow* theirs = other != nullptr ? other->ownWindow.get() : nullptr;
    const WindowSystem* system = mine != nullptr ? mine->system() : nullptr;
    if (system == nullptr)
        return true;
    // A larger index counts as further down: 3 against 1 gives true, 1 against 3 gives false, and
    // equal indices give false. When either window has no place in the order, the answer is true,
    // as it is when this renderer has no native window or system.
    const std::int64_t myIndex = system->orderIndex(mine);
    const std::int64_t otherIndex = system->orderIndex(theirs);
    return myIndex == WindowSystem::NotFound || otherIndex == WindowSystem::NotFound || myIndex > otherIndex;
}

WindowSystem* CWindowRenderer::getWindowSystem() const
{
    // The window's own system is preferred, then that of the window holding the host view, then
    // the current one. The result can still be null, which callers such as flipY must handle.
    if (ownWindow && ownWindow->system() != nullptr)
        return ownWindow->system();
    if (hostView != nullptr)
        if (NativeWindow* host = hostView->window(); host != nullptr && host->system() != nullptr)
            return host->system();
    return WindowSystem::current();
}

double CWindowRenderer::flipY(double y) const
{
    const WindowSystem* system = getWindowSystem();
    // Without a window system only the sign changes, so 120 becomes -120.
    return system != nullptr ? system->flipY(y) : -y;
}

long CWindowRenderer::onCloseWindow()
{
    // Nothing is destroyed here. The manager starts the closing, and the window goes only when
    // "perform-close-window" arrives. Without a manager the request has no effect and reports no
    // error.
    if (CWindowSharedData* manager = windowManager.get())
        if (const long error = manager->prepareCloseWindow(this))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onPerformCloseWindow()
{
    CWindowSharedData* manager = windowManager.get();
    // While the manager is pumping events, the renderer sends itself the same event through the
    // bridge and returns. The repeated event meets this test again, so the close is put off until
    // the pumping has ended.
    if (manager != nullptr && manager->getIsPumpingEvents()) {
        // Released only once the nested pump has handed back to the main loop.
        isClosePending = true;
        CAttributeMap none;
        runEventBridged(getFullName(), CString("perform-close-window"), none);
        return 0;
    }
    if (manager != nullptr && manager->getPopupWindow() == this) {
        // An opener that cannot take the news must not keep a popup open for ever: its error is
        // logged and the close goes on.
        if (CObject* opener = manager->getPopupOpener())
            if (const long error = opener->runEvent(CString("popup-closed")))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        // Cleared before the window is destroyed, otherwise the manager would keep pointing at a
        // renderer that is about to go.
        manager->setPopupWindow(nullptr, nullptr);
    }
    if (const long error = destroyWindow(true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The root view is this renderer's parent, so releasing it takes the renderer along. The
    // release goes through the bridge because this method and the thunk that called it are still
    // running on the object. It is reached only when destroyWindow succeeded.
    if (CObject* root = getRootViewObject())
        root->releaseBridged();
    return 0;
}

long CWindowRenderer::onCloseApp()
{
    // Ending the application closes its own main window; the process itself never ends here
    // (the window system records the request when that window goes).
    CWindowSharedData* manager = windowManager.get();
    // Any renderer can receive "close-app", so the main window may be a different one from this.
    // With no main window known, or an embedded one, the request is dropped without an error.
    CWindowRenderer* main = manager != nullptr ? manager->getMainAppWindow() : nullptr;
    if (main == nullptr || main->getIsEmbedded())
        return 0;
    CConsole::log(getFullName(), "Application end requested: closing the main window");
    // Sends the asking event and not "perform-close-window", so the main window closes by the
    // usual route and a window that refuses can keep the application open.
    if (const long error = main->runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
