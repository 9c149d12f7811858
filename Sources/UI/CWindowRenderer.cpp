#include "CWindowRenderer.h"
#include "StaticInitOrder.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CEditorContentView.h"
#include "CEditorWindow.h"
#include "CExpressionSystem.h"
#include "CIntervalTimer.h"
#include "CParamInterface.h"
#include "CParamInterfaceClient.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CSyncKeeper.h"
#include "CSystem.h"
#include "CTextView.h"
#include "CHIDInfoUpdateHandler.h"
#include "CKeyboardHook.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CViewArea.h"
#include "CWindowRendererThread.h"
#include "CWindowSharedData.h"
#include "CWorkerThreadPool.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CWindowRenderer")

namespace lumo {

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
#define LUMO_RENDERER_PARAMS(member)                                                                                   \
    long _##member(CObject* object, CObject::CAttributeMap& params)                                                    \
    {                                                                                                                  \
        if (const long error = static_cast<CWindowRenderer*>(object)->member(params))                                  \
            return LUMO_ERROR_PASS(error, CString::EmptyString);                                                       \
        return 0;                                                                                                      \
    }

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

// The side of a sector and the shift that turns a pixel into its sector index.
constexpr int kSide = CSector::SectorSize;

int clampToSector(int value)
{
    return value < 0 ? 0 : (value > kSide ? kSide : value);
}

} // namespace

CObject* CWindowRenderer::create()
{
    return new CWindowRenderer;
}

void CWindowRenderer::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("x"), &_attrOrigin);
    handlers.regAttribute(CString("y"), &_attrOrigin);
    handlers.regAttribute(CString("fps"), &_attrFPS);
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
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    CConsole::log(getFullName(), "Open window on: %.4f s", CSystem::getClockDiffSec(CSystem::AppInitClock));
    frameNumber = 0;
    windowManager.bindRequired(this, CString("ui.window-shared-data"), CString(), this, CString());
    isMainWindow = getBoolAttribute(CString("is-main-window"));

    rootView = dynamic_cast<CView*>(getParent());
    if (rootView == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_init_NoRootView Unable to find root view.");
    if (const long error = rootView->setAttribute(CString("window"), getFullName(), true))
        return LUMO_ERROR_PASS(error, getFullName());
    sectorMap = rootView->getSectorMap();
    if (sectorMap == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_init_NoSectorMap Unable to find sector map.");
    uniqueName = rootView->getStringAttribute(CString("unique-name"));

    CWindowSharedData* manager = nullptr;
    if (const long error = windowManager.use(manager))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->registerWindow(this))
        return LUMO_ERROR_PASS(error, getFullName());

    pthread_t thread{};
    CObjectEventBridge* bridge = nullptr;
    if (locateEventBridge(thread, bridge) == nullptr || bridge == nullptr || !pthread_equal(thread, pthread_self()))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWindow_init_NoEventBridge Unable to locate a suitable event bridge.");
    eventBridge = bridge;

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

    isHelperWindow = rootView->getBoolAttribute(CString("is-helper-window"));
    isPopupWindow = rootView->getBoolAttribute(CString("is-popup-window"));
    isLocalPopup = rootView->getBoolAttribute(CString("is-local-popup"));
    if (isPopupWindow) {
        const CString& openerPath = rootView->getStringAttribute(CString("opener"));
        CObject* opener = openerPath.isEmpty() ? nullptr : findObjectInternal(openerPath);
        manager->setPopupWindow(opener, this);
    }
    isPositionStored = rootView->getBoolAttribute(CString("is-window-position-stored"));
    isPositionStoredGlobally = rootView->getBoolAttribute(CString("is-window-position-stored-globally"));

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
    if (isMainWindow)
        if (CWindowSharedData* manager = windowManager.get())
            manager->setMainAppWindow(this);
    return 0;
}

long CWindowRenderer::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CUpdateTimer*> timer;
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

void CWindowRenderer::performRelease()
{
    if (const long error = storeWindowPosition())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (rootView != nullptr && !rootView->getStringAttribute(CString("window-tag")).isEmpty())
        if (CView* mainRoot = rootView->getMainWindowRootView())
            mainRoot->removePopupWindow(getFullName());
    if (CWindowSharedData* manager = windowManager.getHolder() != nullptr ? windowManager.get() : nullptr)
        if (const long error = manager->unregisterWindow(this))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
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
    return dynamic_cast<CWindowRenderer*>(findObjectInternal(window));
}

CWindowRenderer* CWindowRenderer::getMainWindow() const
{
    const CWindowRenderer* window = this;
    // A chain of parents is a chain of trees below views: it ends, but a bound keeps a damaged
    // tree from looping.
    for (int depth = 0; depth < 256; ++depth) {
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
    const std::int64_t myIndex = system->orderIndex(mine);
    const std::int64_t otherIndex = system->orderIndex(theirs);
    return myIndex == WindowSystem::NotFound || otherIndex == WindowSystem::NotFound || myIndex > otherIndex;
}

WindowSystem* CWindowRenderer::getWindowSystem() const
{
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
    return system != nullptr ? system->flipY(y) : -y;
}

// ---- Native side ----

long CWindowRenderer::onContentReady()
{
    if (const long error = createWindow())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = render())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!isEmbedded && editorWindow) {
        if (isPopupWindow)
            ownWindow->orderFrontAndMakeKey();
        else
            ownWindow->orderFront();
    }
    if (const long error = constrainWindowToScreen(true))
        return LUMO_ERROR_PASS(error, getFullName());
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

long CWindowRenderer::createWindow()
{
    if (getInitState() <= 3 || rootView == nullptr || sectorMap == nullptr)
        return 0;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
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
    if (const long error = updateWindowAlignment())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = restoreWindowPosition())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = sectorMap->resize(rootView, width, height))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = createWindowMacCocoa(width, height))
        return LUMO_ERROR_PASS(error, getFullName());
    if (rootView->getBoolAttribute(CString("is-modal-window")) && editorWindow)
        editorWindow->makeModalLumoWindow();
    listenTimer(autoClickTimer, "auto-click-timer");
    listenTimer(deactivateTimer, "deactivate-timer");
    listenTimer(renderTimer, "render-timer");
    listenTimer(actualPosTimer, "update-actual-pos-timer");
    isWindowCreated = true;
    return 0;
}

void CWindowRenderer::listenTimer(CObject* timer, const char* eventName)
{
    if (timer != nullptr)
        listenObject(timer->getFullName(), CString("tick"), CString(eventName));
}

void CWindowRenderer::unlistenTimer(CObject* timer)
{
    if (timer != nullptr)
        unlistenObject(timer->getFullName(), CString("tick"));
}

long CWindowRenderer::createWindowMacCocoa(double width, double height)
{
    if (isMainWindow) {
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
            if (timer != nullptr)
                timer->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        listenTimer(timer, "popup-position-timer");
        if (const long error = onPopupPositionTimer())
            return LUMO_ERROR_PASS(error, getFullName());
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
    const NativeRect frame{windowX, flipY(windowY + height), width, height};
    auto window = std::make_unique<CEditorWindow>(system->createWindow(frame));
    if (!isMainWindow)
        window->native()->setLevel(WindowLevel::ModalPanel);
    window->initLumoWindow(this, isPopupWindow || isLocalPopup);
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

long CWindowRenderer::destroyWindow(bool stopTimers)
{
    if (!isWindowCreated)
        return 0;
    if (CWindowSharedData* manager = windowManager.get()) {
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
    if (editorWindow)
        editorWindow->destroyLumoWindow();
    else if (contentView && hostView != nullptr)
        contentView->removeFromSuperview();
    editorWindow.reset();
    ownWindow.reset();
    contentView.reset();
    hostView = nullptr;
    isWindowCreated = false;
    return 0;
}

// ---- Rendering ----

long CWindowRenderer::onRenderTimer()
{
    if (const long error = render())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::render()
{
    ++frameNumber;
    if (const long error = sendEvent(CString("render"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (CWindowSharedData* manager = windowManager.get())
        if (const long error = manager->updateTime())
            return LUMO_ERROR_PASS(error, getFullName());
    if (sectorMap == nullptr || sectorMap->getIsResizing())
        return 0;
    if (const long error = renderCalcUpdates())
        return LUMO_ERROR_PASS(error, getFullName());
    CSectorMap::CSectorList& dirty = sectorMap->getDirtyList();
    for (int i = 0; i < dirty.getCount(); ++i)
        prepareSector(dirty[i]);
    if (!isEmbedded)
        updateWindowBoundsReal();
    if (dirty.isEmpty())
        return 0;
    sectorMap->getRenderedList().clear();
    const int threadCount = getIntAttribute(CString("num-threads"));

    long error = 0;
    {
        // The pool lives for this pass: its destructor waits until every started worker is
        // idle and only then gives the threads back and deletes the items.
        CWorkerThreadPool pool;
        bool started = false;
        if (dirty.getCount() > 2 && threadCount > 0) {
            for (int i = 0; i < threadCount; ++i) {
                // add deletes the item itself when no thread can be had.
                if (const long addError = pool.add(new CWindowRendererThread(this)))
                    return LUMO_ERROR_PASS(addError, getFullName());
            }
            pool.startJobs();
            started = true;
        }
        for (bool more = true; more && error == 0;)
            error = renderNextSector(more);
        if (started) {
            // Every worker is waited for, whatever the UI thread met; the first error counts.
            const long workerError = pool.waitJobs();
            if (error == 0)
                error = workerError;
            else
                isError(workerError);
        }
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    const CSectorMap::CSectorList& rendered = sectorMap->getRenderedList();
    for (int i = 0; i < rendered.getCount(); ++i)
        invalidateSector(rendered[i]);
    return 0;
}

long CWindowRenderer::renderCalcUpdates()
{
    if (const long error = rootView->updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    CViewArea* area = rootView->getViewArea();
    CExpressionSystem* system = area != nullptr ? area->getSystem() : nullptr;
    CExpressionSystem::CPendingList* queue = system != nullptr ? system->detachRedrawList() : nullptr;
    if (queue == nullptr)
        return 0;
    for (int i = 0; i < queue->getCount(); ++i) {
        auto* queued = static_cast<CViewArea*>((*queue)[i]);
        auto* view = queued != nullptr ? dynamic_cast<CView*>(queued->getHandler()) : nullptr;
        if (view == nullptr)
            continue;
        const auto& rects = view->getDirtyRects();
        if (view->getIsRedrawAll() || rects.isEmpty())
            sectorMap->updateSectors(view->getClipRect(), view);
        else
            for (int r = 0; r < rects.getCount(); ++r)
                sectorMap->updateSectors(rects[r], view);
        view->clearRedrawRequests();
    }
    delete queue;
    return 0;
}

void CWindowRenderer::prepareSector(CPointInt index)
{
    CSector* sector = sectorMap->getSector(index);
    if (sector == nullptr)
        return;
    CSector::CViewsByZ& byZ = sector->getViewsByZ();
    for (auto level = byZ.begin(); level != byZ.end(); ++level)
        for (CViewInterface* view : level.value())
            if (auto* typed = dynamic_cast<CView*>(view))
                typed->getIsPrepareDraw(frameNumber);
    CSector::CViewList& drawList = sector->getDrawList();
    drawList.clear();
    for (auto level = byZ.begin(); level != byZ.end(); ++level)
        for (CViewInterface* view : level.value()) {
            auto* typed = dynamic_cast<CView*>(view);
            if (typed != nullptr && typed->getIsCumulativeVisible() && typed->getIsPrepareDraw(frameNumber))
                drawList.add(view);
        }
}

long CWindowRenderer::renderNextSector(bool& more)
{
    CSyncObject& mutex = sectorMap->getMapMutex();
    for (;;) {
        more = true;
        mutex.acquire();
        CSectorMap::CSectorList& dirty = sectorMap->getDirtyList();
        if (dirty.isEmpty()) {
            more = false;
            mutex.release();
            return 0;
        }
        const CPointInt index = dirty[dirty.getCount() - 1];
        dirty.erase(dirty.getCount() - 1);
        CSector* sector = sectorMap->getSector(index);
        if (sector != nullptr && !sector->getDrawList().isEmpty()) {
            sectorMap->getRenderedList().add(index);
            if (dirty.isEmpty())
                more = false;
            mutex.release();
            if (const long error = renderSector(index, *sector))
                return LUMO_ERROR_PASS(error, getFullName());
            return 0;
        }
        mutex.release();
    }
}

long CWindowRenderer::renderSector(CPointInt index, CSector& sector)
{
    CLinearBitmap& drawing = sector.getDrawingRaster();
    CLinearBitmap& snapshot = sector.getSnapshot();
    sector.setTargetRaster(&drawing);
    sector.getIndex() = index;
    sector.getArea() = CRectangleInt{index.x * kSide, index.y * kSide, kSide, kSide};
    CRectangleInt& local = sector.getLocalDirtyArea();
    CSector::CViewList& statics = sector.getStaticViews();
    bool snapshotExists = !statics.isEmpty();
    bool skipping = snapshotExists;
    if (snapshotExists) {
        const CRectangle& dirty = sector.getDirtyRect();
        local.x = static_cast<int32_t>(std::floor(dirty.x)) - index.x * kSide;
        local.y = static_cast<int32_t>(std::floor(dirty.y)) - index.y * kSide;
        local.width = static_cast<int32_t>(std::floor(dirty.width)) + 1;
        local.height = static_cast<int32_t>(std::floor(dirty.height)) + 1;
        if (local.width != 0 && local.height != 0) {
            const int x1 = clampToSector(local.x + local.width);
            const int y1 = clampToSector(local.y + local.height);
            local.x = clampToSector(local.x);
            local.y = clampToSector(local.y);
            local.width = x1 - local.x;
            local.height = y1 - local.y;
        }
        drawing.copyFromArea(snapshot, local);
    } else {
        local = CRectangleInt{0, 0, kSide, kSide};
        // Every view is drawn again: from the cleared raster the first drawing started on, so
        // that translucent edges are not blended over what the sector showed before.
        if (drawing.getPixels() != nullptr)
            std::memset(drawing.getPixels(), 0, static_cast<size_t>(drawing.getStride()) * drawing.getHeight());
    }

    CSector::CViewList& drawList = sector.getDrawList();
    for (int i = 0; i < drawList.getCount(); ++i) {
        CViewInterface* view = drawList[i];
        auto* typed = dynamic_cast<CView*>(view);
        if (typed == nullptr)
            continue;
        if (view->getIsDynamic()) {
            skipping = false;
            if (!snapshotExists) {
                snapshot.copyFrom(drawing);
                snapshotExists = true;
            }
            typed->drawAll(sector);
        } else if (skipping && sector.holdsStaticView(view)) {
            continue;
        } else {
            if (!snapshotExists)
                statics.add(view);
            typed->drawAll(sector);
        }
    }
    if (!snapshotExists)
        snapshot.copyFrom(drawing);
    sector.clearDirtyRect();
    return 0;
}

void CWindowRenderer::invalidateSector(CPointInt index)
{
    if (!contentView)
        return;
    const double height = contentView->bounds().height;
    contentView->invalidate(NativeRect{static_cast<double>(index.x * kSide),
                                       height - static_cast<double>(index.y * kSide + kSide), kSide, kSide});
}

long CWindowRenderer::onPaint(CAttributeMap& params)
{
    // Once per window: the paint call comes once per rectangle, and the first pass paints many.
    if (frameNumber == 1 && !isFirstPaintLogged) {
        isFirstPaintLogged = true;
        CConsole::log(getFullName(), "First paint on: %.4f s", CSystem::getClockDiffSec(CSystem::AppInitClock));
    }
    if (sectorMap == nullptr || sectorMap->getIsResizing() || !contentView)
        return 0;
    auto read = [&params](const char* name) {
        CAttribute* value = valueOf(params, CString(name));
        return value != nullptr ? value->getDouble(0.0) : 0.0;
    };
    const CRectangle area(read("x"), read("y"), read("width"), read("height"));
    int32_t firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
    sectorMap->convertAreaToSectorRange(area, firstColumn, lastColumn, firstRow, lastRow);
    PixelSurface& surface = contentView->surface();
    for (int32_t column = firstColumn; column <= lastColumn; ++column)
        for (int32_t row = firstRow; row <= lastRow; ++row)
            if (CSector* sector = sectorMap->getSector(CPointInt{column, row}))
                // The surface is top-down like the rasters: the upward flip of the system's
                // presenting call is already undone by the paint rectangle.
                sector->getDrawingRaster().blitToSurface(surface, column * kSide, row * kSide);
    return 0;
}

long CWindowRenderer::updateWindowBoundsReal()
{
    if (!isBoundsPending)
        return 0;
    isBoundsPending = false;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    if (!contentView)
        return 0;
    if (ownWindow) {
        ownWindow->setFrame(NativeRect{windowX, flipY(windowY + height), width, height}, true);
        if (std::fabs(ownWindow->frame().width - width) > DBL_EPSILON)
            ownWindow->setFrame(NativeRect{windowX, flipY(windowY + height), width - 1.0, height}, true);
    } else
        contentView->setFrameSize(width, height);
    contentView->updateTrackingAreaSize();
    if (!contentView->hasPixels())
        return noPixels(width, height);
    return 0;
}

long CWindowRenderer::attrFPS(CAttribute& attr)
{
    const double fps = attr.getDouble(NAN);
    if (std::isfinite(fps) && fps >= MinFPS && fps <= MaxFPS)
        return 0;
    CConsole::log(getFullName(), "Frame rate '%s' is no number in 1 ... 1000: rendering at 40 per second",
                  attr.getString().convertToASCII().getASCIIPtr());
    attr = FallbackFPS;
    return 0;
}

// ---- Placement ----

void CWindowRenderer::getWindowSize(double& width, double& height) const
{
    width = 0.0;
    height = 0.0;
    if (const CViewInterface* root = getRootView()) {
        width = root->getClipRect().width;
        height = root->getClipRect().height;
    }
}

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

CRectangle topDown(const WindowSystem& system, const NativeRect& upward)
{
    return CRectangle(upward.x, system.flipY(upward.y + upward.height), upward.width, upward.height);
}

bool differs(double a, double b)
{
    return std::fabs(a - b) > kEpsilon;
}

// A coordinate on a screen as a whole number of points; screens lie well inside an int.
int wholePoints(double value)
{
    return toPixels(value);
}

} // namespace

bool CWindowRenderer::getWindowAndDesktopRect(CRectangle& desktop, CRectangle& window) const
{
    const NativeWindow* native = contentView ? contentView->window() : nullptr;
    const WindowSystem* system = native != nullptr ? native->system() : nullptr;
    if (system == nullptr)
        return false;
    const std::optional<ScreenInfo> screen = native->screen();
    if (!screen)
        return false;
    desktop = topDown(*system, screen->visibleFrame);
    NativeRect inWindow = contentView->convertToWindow(contentView->bounds());
    inWindow.x += native->frame().x;
    inWindow.y += native->frame().y;
    window = topDown(*system, inWindow);
    return true;
}

bool CWindowRenderer::getDesktopRectAt(const CPoint& point, CRectangle& desktop) const
{
    return desktopRectAt(getWindowSystem(), point, desktop);
}

bool CWindowRenderer::desktopRectAt(const WindowSystem* system, const CPoint& point, CRectangle& desktop)
{
    if (system == nullptr)
        return false;
    const std::optional<ScreenInfo> screen = system->screenContaining(NativePoint{point.x, system->flipY(point.y)});
    if (!screen)
        return false;
    desktop = topDown(*system, screen->visibleFrame);
    return true;
}

void CWindowRenderer::getPrimaryDesktopRect(CRectangle& desktop) const
{
    const WindowSystem* system = getWindowSystem();
    desktop = system != nullptr ? topDown(*system, system->mainScreen().visibleFrame) : CRectangle();
}

long CWindowRenderer::updateWindowOrigin(bool actualOnly)
{
    const NativeWindow* native = contentView ? contentView->window() : nullptr;
    if (native != nullptr) {
        const NativeRect frame = native->frame();
        const NativePoint topLeft = native->convertToScreen(NativePoint{0.0, frame.height});
        const NativeRect inWindow = contentView->convertToWindow(contentView->bounds());
        actualX = topLeft.x + inWindow.x;
        actualY = flipY(topLeft.y) + frame.height - (inWindow.y + inWindow.height);
        if (!actualOnly) {
            windowX = actualX;
            windowY = actualY;
        }
    }
    if (actualOnly)
        return 0;
    if (const long error = setAttribute(CString("actual-x"), actualX, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("actual-y"), actualY, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("x"), windowX, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("y"), windowY, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CPoint CWindowRenderer::getWindowActualOrigin()
{
    if (const long error = updateWindowOrigin(true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return CPoint(actualX, actualY);
}

long CWindowRenderer::attrOrigin(CAttribute&)
{
    const int y = getIntAttribute(CString("y"));
    const int x = getIntAttribute(CString("x"));
    windowX = x;
    windowY = y;
    if (const long error = updateWindowBounds(true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::updateWindowBounds(bool applyNow)
{
    if (getInitState() <= 3 || rootView == nullptr || sectorMap == nullptr)
        return 0;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    if (!(width >= 1.0 && height >= 1.0))
        return 0;
    if (const long error = sectorMap->resize(rootView, width, height))
        return LUMO_ERROR_PASS(error, getFullName());
    if (isEmbedded) {
        // No place of its own: only the view's size follows the content.
        isBoundsPending = true;
        if (const long error = updateWindowBoundsReal())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (const long error = updateWindowAlignmentVertical())
        return LUMO_ERROR_PASS(error, getFullName());
    if (rootView->getBoolAttribute(CString("is-window-alignment-auto")))
        if (const long error = updateWindowAlignment())
            return LUMO_ERROR_PASS(error, getFullName());
    isBoundsPending = true;
    if (applyNow)
        if (const long error = updateWindowBoundsReal())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onUpdateWindowBounds(CAttributeMap& params)
{
    if (const long error = updateWindowBounds(false))
        return LUMO_ERROR_PASS(error, getFullName());
    CAttribute* winsize = valueOf(params, CString("is-winsize"));
    if (winsize == nullptr || !winsize->getBool(false))
        return 0;
    isBoundsPending = true;
    if (isWindowCreated)
        if (const long error = render())
            return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateWindowBoundsReal())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = constrainWindowToScreen(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CView* CWindowRenderer::findOpener() const
{
    if (rootView == nullptr)
        return nullptr;
    const CString& path = rootView->getStringAttribute(CString("opener"));
    return path.isEmpty() ? nullptr : dynamic_cast<CView*>(findObjectInternal(path));
}

long CWindowRenderer::setOriginDeferred(const char* name, double value)
{
    if (const long error = setAttribute(CString(name), value, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::updateWindowAlignment()
{
    double pw = 0.0, ph = 0.0;
    getWindowSize(pw, ph);
    if (!(pw >= 1.0 && ph >= 1.0) || rootView == nullptr)
        return 0;
    const CString alignment = rootView->getStringAttribute(CString("window-alignment"));
    static const char* const Modes[] = {"bottom", "bottom-center", "bottom-local-center", "center",
                                        "center-overlay", "left", "right", "cursor"};
    bool known = false;
    for (const char* mode : Modes)
        known = known || alignment == mode;
    if (!known)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_createWindow_InvalidWinAlign Invalid window alignment '%1'",
                          alignment);
    windowX = anchorX;
    windowY = anchorY;
    if (alignment == "cursor") {
        CWindowSharedData* manager = windowManager.get();
        windowX = (manager != nullptr ? manager->getHIDInfo().x : 0.0) + CursorOffsetX;
        windowY = (manager != nullptr ? manager->getHIDInfo().y : 0.0) + CursorOffsetY;
        if (const long error = setOriginDeferred("x", windowX))
            return error;
        return setOriginDeferred("y", windowY);
    }
    if (CView* opener = findOpener()) {
        const CRectangle& o = opener->getLayoutRect();
        const CView* openerRoot = opener->getRootView();
        const double openerWidth = openerRoot != nullptr ? openerRoot->getLayoutRect().width : 0.0;
        const double openerHeight = openerRoot != nullptr ? openerRoot->getLayoutRect().height : 0.0;
        const double wx = anchorX, wy = anchorY;
        bool setX = false, setY = false;
        if (alignment == "bottom-center" || alignment == "center") {
            windowX = wx + openerWidth / 2.0 - o.x - pw / 2.0;
            setX = true;
        }
        if (alignment == "bottom-local-center") {
            windowX = wx + o.width / 2.0 - pw / 2.0;
            setX = true;
        }
        if (alignment == "center") {
            windowY = wy + openerHeight / 2.0 - o.y - o.height - ph / 2.0;
            setY = true;
        }
        if (alignment == "center-overlay") {
            windowX = wx + o.width / 2.0 - pw / 2.0;
            windowY = wy + o.height / 2.0 - ph / 2.0;
            setX = setY = true;
        }
        if (alignment == "left") {
            windowX = wx - o.x - pw;
            setX = true;
        }
        if (alignment == "right") {
            windowX = wx + openerWidth - o.x;
            setX = true;
        }
        if (alignment == "left" || alignment == "right") {
            windowY = wy - o.y - o.height;
            setY = true;
        }
        if (setX)
            if (const long error = setOriginDeferred("x", windowX))
                return error;
        if (setY)
            if (const long error = setOriginDeferred("y", windowY))
                return error;
    }
    if (const long error = updateWindowAlignmentVertical())
        return LUMO_ERROR_PASS(error, getFullName());
    if (isMainWindow && !isEmbedded) {
        CRectangle desktop;
        getPrimaryDesktopRect(desktop);
        windowX = desktop.x + (desktop.width - std::round(pw)) / 2.0;
        windowY = desktop.y + (desktop.height - std::round(ph)) / 2.0;
        if (const long error = setOriginDeferred("x", windowX))
            return error;
        if (const long error = setOriginDeferred("y", windowY))
            return error;
    }
    return 0;
}

long CWindowRenderer::updateWindowAlignmentVertical()
{
    double pw = 0.0, ph = 0.0;
    getWindowSize(pw, ph);
    if (!isPopupWindow || rootView == nullptr || !(pw >= 1.0 && ph >= 1.0))
        return 0;
    const CString alignment = rootView->getStringAttribute(CString("window-alignment"));
    if (!(alignment == "bottom" || alignment == "bottom-local-center"))
        return 0;
    CView* opener = findOpener();
    CWindowRenderer* openerWindow = opener != nullptr ? opener->getWindowRenderer() : nullptr;
    CRectangle desktop, window;
    if (openerWindow == nullptr || !openerWindow->getWindowAndDesktopRect(desktop, window))
        return 0;
    const double limit = desktop.y + desktop.height - FlipMargin;
    const CRectangle& o = opener->getLayoutRect();
    double flipped = 0.0;
    bool flip = false;
    if (rootView->getBoolAttribute(CString("is-manual-coords"))) {
        flipped = anchorY - ph;
        flip = anchorY + ph > limit;
    } else {
        const CView* openerRoot = opener->getRootView();
        const double openerHeight = openerRoot != nullptr ? openerRoot->getLayoutRect().height : 0.0;
        flipped = window.y + o.y - ph;
        flip = o.y + o.height / 2.0 > openerHeight / 2.0 || windowY + ph > limit;
    }
    if (!flip || desktop.y + FlipMargin > flipped)
        return 0;
    windowY = flipped;
    return setOriginDeferred("y", windowY);
}

long CWindowRenderer::constrainWindowToScreen(bool)
{
    CRectangle desktop, window;
    if (isEmbedded || !contentView || !getWindowAndDesktopRect(desktop, window))
        return 0;
    const double x = std::max(std::min(window.x, desktop.x + desktop.width - window.width), desktop.x);
    const double y = std::max(std::min(window.y, desktop.y + desktop.height - window.height), desktop.y);
    const bool moveX = differs(x, window.x);
    const bool moveY = differs(y, window.y);
    // Both at once: the first is only stored, so the window moves once.
    if (moveX)
        if (const long error = setAttribute(CString("x"), x, !moveY))
            return LUMO_ERROR_PASS(error, getFullName());
    if (moveY)
        if (const long error = setAttribute(CString("y"), y, true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onConstrainWindow()
{
    if (const long error = constrainWindowToScreen(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onUpdateActualPosTimer()
{
    if (const long error = updateWindowOrigin(true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onUpdateWindowOrigin()
{
    if (const long error = updateWindowOrigin(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

double CWindowRenderer::getUIScale() const
{
    const CViewArea* area = rootView != nullptr ? rootView->getViewArea() : nullptr;
    const double scale = area != nullptr ? area->getUIScale() : 1.0;
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

CString CWindowRenderer::getWindowPositionKey() const
{
    CString key("winpos-");
    if (const CWindowRenderer* parent = getParentWindow())
        if (const CObject* parentRoot = parent->getRootViewObject())
            key = key + parentRoot->getStringAttribute(CString("window-position-id")) + CString("-");
    if (rootView != nullptr)
        key = key + rootView->getStringAttribute(CString("window-position-id"));
    return key;
}

CString CWindowRenderer::formatWindowPosition(double x, double y, double scale)
{
    if (!(std::isfinite(scale) && scale > 0.0))
        scale = 1.0;
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", toPixels(x / scale), toPixels(y / scale));
    return CString(text);
}

namespace {

// A whole token of decimal digits with an optional sign, inside the int range.
bool readInteger(const std::string& token, int& out)
{
    size_t i = token.size() > 0 && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (i == token.size() || token.size() - i > 11)
        return false;
    long long value = 0;
    for (size_t k = i; k < token.size(); ++k) {
        if (token[k] < '0' || token[k] > '9')
            return false;
        value = value * 10 + (token[k] - '0');
    }
    if (token[0] == '-')
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

bool CWindowRenderer::parseWindowPosition(const CString& text, double scale, CPoint& out)
{
    if (!(std::isfinite(scale) && scale > 0.0))
        scale = 1.0;
    const std::string value(text.convertToASCII().getASCIIPtr());
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < value.size()) {
        const size_t blank = value.find(' ', at);
        const size_t end = blank == std::string::npos ? value.size() : blank;
        if (end > at)
            pieces.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    int x = 0, y = 0;
    if (pieces.size() != 2 || !readInteger(pieces[0], x) || !readInteger(pieces[1], y))
        return false;
    out = CPoint(x * scale, y * scale);
    return true;
}

CRectangle CWindowRenderer::clampIntoDesktop(const CPoint& point, const CRectangle& desktop, double width,
                                             double height)
{
    CRectangle placed(point.x, point.y, width, height);
    placed.x = std::max(std::min(point.x, desktop.x + desktop.width - width), desktop.x);
    placed.y = std::max(std::min(point.y, desktop.y + desktop.height - height), desktop.y);
    return placed;
}

bool CWindowRenderer::resolveStoredPosition(const WindowSystem* system, const CString& entry, double scale,
                                            const CPoint* parentOrigin, double width, double height, CPoint& out)
{
    CPoint point;
    if (entry.isEmpty() || !parseWindowPosition(entry, scale, point))
        return false;
    if (parentOrigin != nullptr) {
        point.x += parentOrigin->x;
        point.y += parentOrigin->y;
    }
    CRectangle desktop;
    if (!desktopRectAt(system, parentOrigin != nullptr ? *parentOrigin : point, desktop))
        return false;
    const CRectangle placed = clampIntoDesktop(point, desktop, width, height);
    out = CPoint(wholePoints(placed.x), wholePoints(placed.y));
    return true;
}

long CWindowRenderer::storeWindowPosition()
{
    if (!isPositionStored || !hasMouseInput)
        return 0;
    const CString key = getWindowPositionKey();
    const CPoint origin = getWindowActualOrigin();
    CPoint parentOrigin;
    if (CWindowRenderer* parent = getParentWindow())
        parentOrigin = parent->getWindowActualOrigin();
    const CString value = formatWindowPosition(origin.x - parentOrigin.x, origin.y - parentOrigin.y, getUIScale());
    CAppData& store = isPositionStoredGlobally ? static_cast<CAppData&>(AppDataGlobal) : AppDataLocal;
    store.setString(key, value, this);
    return 0;
}

long CWindowRenderer::restoreWindowPosition()
{
    if (!isPositionStored || rootView == nullptr ||
        !rootView->getBoolAttribute(CString("is-window-position-storing-enabled")))
        return 0;
    CWindowRenderer* parent = getParentWindow();
    if (parent != nullptr) {
        const CObject* parentRoot = parent->getRootViewObject();
        if (parentRoot == nullptr || parentRoot->getStringAttribute(CString("window-position-id")).isEmpty()) {
            CConsole::log(getFullName(), "Parent window position ID is empty.");
            return 0;
        }
    }
    if (rootView->getStringAttribute(CString("window-position-id")).isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWindowRenderer_restoreWindowPosition_NoWinPosId Window position ID is empty.");
    CAppData& store = isPositionStoredGlobally ? static_cast<CAppData&>(AppDataGlobal) : AppDataLocal;
    const CString entry = store.getString(getWindowPositionKey(), CString());
    CPoint parentOrigin;
    if (parent != nullptr)
        parentOrigin = parent->getWindowActualOrigin();
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    CPoint placed;
    if (!resolveStoredPosition(getWindowSystem(), entry, getUIScale(), parent != nullptr ? &parentOrigin : nullptr,
                               width, height, placed))
        return 0;
    if (const long error = setAttribute(CString("x"), wholePoints(placed.x), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("y"), wholePoints(placed.y), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Activation and closing ----

long CWindowRenderer::onActivateWindow()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CWindowRenderer* popup = manager->getPopupWindow();
    if (popup == nullptr)
        return 0;
    // A window opened from inside the popup hangs below the popup's root view: activating it
    // keeps the popup as much as activating the popup itself.
    const CObject* popupView = popup->getRootViewObject();
    const CObject* mine = getRootViewObject();
    if (popup != this && !(mine != nullptr && popupView != nullptr && mine->descendsFromOrEqual(popupView)))
        return 0;
    if (const long error = popup->setAttribute(CString("popup-deactivated"), 0, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onDeactivateWindow()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr || manager->getPopupWindow() != this)
        return 0;
    if (const long error = setAttribute(CString("popup-deactivated"), 1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onDeactivateTimer()
{
    if (!getBoolAttribute(CString("popup-deactivated")))
        return 0;
    if (const long error = runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onCloseWindow()
{
    if (CWindowSharedData* manager = windowManager.get())
        if (const long error = manager->prepareCloseWindow(this))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onPerformCloseWindow()
{
    CWindowSharedData* manager = windowManager.get();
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
        manager->setPopupWindow(nullptr, nullptr);
    }
    if (const long error = destroyWindow(true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (CObject* root = getRootViewObject())
        root->releaseBridged();
    return 0;
}

long CWindowRenderer::onCloseApp()
{
    // Ending the application closes its own main window; the process itself never ends here
    // (the window system records the request when that window goes).
    CWindowSharedData* manager = windowManager.get();
    CWindowRenderer* main = manager != nullptr ? manager->getMainAppWindow() : nullptr;
    if (main == nullptr || main->getIsEmbedded())
        return 0;
    CConsole::log(getFullName(), "Application end requested: closing the main window");
    if (const long error = main->runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Input dispatch ----

namespace {

CView* asView(CViewInterface* view)
{
    return dynamic_cast<CView*>(view);
}

CView* asView(CObject* object)
{
    return dynamic_cast<CView*>(object);
}

int readInt(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr ? value->getInt(0) : 0;
}

bool readBool(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr && value->getBool(false);
}

double readDouble(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr ? value->getDouble(0.0) : 0.0;
}

void copyFlag(CObject::CAttributeMap& from, CObject::CAttributeMap& to, const char* name)
{
    to[CString(name)] = readBool(from, name) ? 1 : 0;
}

// Moves up to the nearest view that takes the pointer (or presses); none when no view does.
CView* walkUpDecorative(CView* view)
{
    while (view != nullptr && view->getIsDecorative())
        view = view->getParentViewTyped();
    return view;
}

CView* walkUpClickThrough(CView* view)
{
    while (view != nullptr && view->getIsClickThrough())
        view = view->getParentViewTyped();
    return view;
}

bool isWithin(const CObject* view, const CObject* ancestor)
{
    return view != nullptr && ancestor != nullptr && view->descendsFromOrEqual(ancestor);
}

// The renderer a view's root view names in "window".
CWindowRenderer* windowOf(const CView* view)
{
    return view != nullptr ? view->getWindowRenderer() : nullptr;
}

// Whether the root views of both name the same window.
bool sameWindow(const CView* a, const CView* b)
{
    const CView* rootA = a->getRootView() != nullptr ? a->getRootView() : a;
    const CView* rootB = b->getRootView() != nullptr ? b->getRootView() : b;
    return rootA->getStringAttribute(CString("window")) == rootB->getStringAttribute(CString("window"));
}

} // namespace

void CWindowRenderer::viewCoordinates(CView* view, double x, double y, CAttributeMap& params)
{
    CWindowRenderer* window = windowOf(view);
    const CPoint origin = window != nullptr ? window->getWindowActualOrigin() : CPoint();
    params[CString("x")] = x - origin.x - view->getLayoutRect().x;
    params[CString("y")] = y - origin.y - view->getLayoutRect().y;
}

long CWindowRenderer::onMouseMove(CAttributeMap& params)
{
    hasMouseInput = true;
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CHIDInfo& hid = manager->getHIDInfo();
    hid.updateFromMouseEvent(params);
    if (const long error = updateWindowOrigin(false))
        return LUMO_ERROR_PASS(error, getFullName());
    const double x = readDouble(params, "x");
    const double y = readDouble(params, "y");

    CView* intercepting = asView(manager->getInterceptingView());
    CView* under = asView(manager->getViewAt(x, y, false));
    CViewInterface* hint = manager->getViewAt(x, y, true);
    CView* hover = nullptr;
    CView* target = under;
    bool noView = false;
    if (intercepting != nullptr) {
        if (intercepting->getIsInterceptingHoverOther())
            hover = walkUpDecorative(under);
        if (intercepting->getIsInterceptingAllowChilds() && under == nullptr)
            noView = true;
        else if (!(intercepting->getIsInterceptingAllowChilds() && isWithin(under, intercepting))) {
            target = intercepting;
            if (hid.cursorHidden)
                hint = intercepting;
        }
    } else if (under == nullptr)
        noView = true;
    if (noView) {
        if (const long error = onMouseExit())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    target = walkUpDecorative(target);
    if (target == nullptr)
        return 0;

    CWindowRenderer* window = windowOf(target);
    if (window != nullptr && window->getIsBlocked())
        return 0;
    CWindowRenderer* popup = manager->getPopupWindow();
    CObject* opener = manager->getPopupOpener();
    if (popup != nullptr && window != popup && !isWithin(target, opener)) {
        if (const long error = manager->setHoverView(hover != nullptr ? hover : target))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = manager->setHintView(hint, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (window == nullptr)
        return 0;
    window->isMouseInside = true;

    if (!target->getIsDisabled()) {
        CAttributeMap event;
        event[CString("button")] = manager->getPressedButton();
        for (const char* flag : {"is-button-l", "is-button-r", "is-alt", "is-ctrl", "is-shift"})
            copyFlag(params, event, flag);
        viewCoordinates(target, x, y, event);
        const int delta = readInt(params, "delta");
        if (delta != 0) {
            event[CString("delta")] = delta < 0 ? -1 : 1;
            if (const long error = target->runEvent(CString("mouse-wheel"), event))
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            if (const long error = target->runEvent(CString("mouse-move"), event))
                return LUMO_ERROR_PASS(error, getFullName());
            if (hover != nullptr && hover != target)
                if (const long error = hover->runEvent(CString("mouse-move"), event))
                    return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    if (const long error = manager->setHoverView(hover != nullptr ? hover : target))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->setHintView(hint, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseWheel(CAttributeMap& params)
{
    if (const long error = onMouseMove(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseExit()
{
    if (!isMouseInside)
        return 0;
    CWindowSharedData* manager = windowManager.get();
    if (getIsBlocked() || manager == nullptr || manager->getInterceptingView() != nullptr)
        return 0;
    isMouseInside = false;
    if (const long error = manager->setHoverView(nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->setHintView(nullptr, this))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseXButton(CAttributeMap& params)
{
    if (const long error = onMouseButton(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseButton(CAttributeMap& params)
{
    constexpr int Left = 76;
    constexpr int Right = 82;
    constexpr int None = CWindowSharedData::NoButton;
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CHIDInfo& hid = manager->getHIDInfo();
    hid.updateFromMouseEvent(params);
    int button = readInt(params, "button");
    const bool down = readBool(params, "is-button-down");
    if (down)
        manager->setIsRightClickSimulated(readBool(params, "is-right-click-simulated"));
    else if (button == Left && manager->getIsRightClickSimulated())
        button = Right;
    if (const long error = updateWindowOrigin(false))
        return LUMO_ERROR_PASS(error, getFullName());
    const double x = readDouble(params, "x");
    const double y = readDouble(params, "y");

    // One button at a time: the others are ignored until it is released.
    if (down) {
        if (button == manager->getPressedButton())
            manager->setPressedButton(None);
        if (manager->getPressedButton() != None)
            return 0;
        manager->setPressedButton(button);
    } else if (button == manager->getPressedButton())
        manager->setPressedButton(None);
    else if (manager->getPressedButton() != None)
        return 0;
    else {
        manager->setInterceptingView(nullptr);
        return 0;
    }

    CView* target = asView(manager->getViewAt(x, y, false));
    CView* intercepting = asView(manager->getInterceptingView());
    const CString clickedName = manager->getClickedViewName();
    CView* clicked = clickedName.isEmpty() ? nullptr : asView(findObjectInternal(clickedName));
    CObject* opener = manager->getPopupOpener();
    CView* popupView = asView(manager->getPopupView());

    if (intercepting != nullptr) {
        if (!intercepting->getIsInterceptingAllowChilds() || (target != nullptr && !isWithin(target, intercepting)))
            target = intercepting;
        if (!down)
            manager->setInterceptingView(nullptr);
    } else {
        target = walkUpClickThrough(target);
        if (down && target == nullptr && popupView != nullptr)
            if (const long error = popupView->runEvent(CString("close-window")))
                return LUMO_ERROR_PASS(error, getFullName());
    }

    if (!down) {
        // A release on a view inside the clicked one, in its window, is the clicked view's own
        // release: it gets that alone, without a cancel first.
        const bool insideClicked = popupView == nullptr && clicked != nullptr && target != nullptr &&
            target != clicked && target->descendsFrom(clicked) && sameWindow(target, clicked);
        if (clicked != nullptr) {
            const bool openerToPopup = opener != nullptr && opener == clicked && isWithin(target, popupView);
            if (clicked != target && !openerToPopup && !insideClicked && !clicked->getIsDisabled())
                if (const long error = clicked->runEvent(CString(button == Left ? "mouse-cancel" : "mouse-cancel-r")))
                    return LUMO_ERROR_PASS(error, getFullName());
            manager->setClickedView(nullptr);
        }
        if (popupView != nullptr && opener != nullptr && target == opener &&
            !opener->getBoolAttribute(CString("is-drop-down-behavior-disabled")))
            return 0;
        if (target == nullptr)
            return 0;
        if (insideClicked)
            target = clicked;
        const bool inPopup = popupView != nullptr && opener != nullptr && clicked != nullptr &&
            isWithin(clicked, opener) && isWithin(target, popupView);
        if (target != clicked && !inPopup)
            return 0;
    } else {
        if (target == nullptr)
            return 0;
        if (popupView != nullptr && opener != nullptr && !isWithin(target, popupView))
            if (const long error = popupView->runEvent(CString("close-window")))
                return LUMO_ERROR_PASS(error, getFullName());
    }

    CWindowRenderer* window = windowOf(target);
    if (window == nullptr || window->getIsBlocked())
        return 0;
    CAttributeMap event;
    viewCoordinates(target, x, y, event);
    for (const char* flag : {"is-alt", "is-ctrl", "is-shift"})
        copyFlag(params, event, flag);
    if (down) {
        manager->setClickedView(target);
        if (button == Left || (button == Right && dynamic_cast<CTextView*>(target) == nullptr)) {
            // A helper window (an on-screen keyboard) types into the view that has the focus.
            if (!isHelperWindow)
                if (const long error = manager->setFocusedView(this, target, false))
                    return LUMO_ERROR_PASS(error, getFullName());
            manager->setRealFocusedWindow(this);
        }
        if (target->getIsIntercepting())
            manager->setInterceptingView(target);
        copyFlag(params, event, "is-double-click");
    }
    const char* name = button == Left ? (down ? "mouse-press" : "mouse-release")
                                      : (down ? "mouse-press-r" : "mouse-release-r");
    if (const int xbutton = readInt(params, "xbutton"); xbutton > 0) {
        event[CString("xbutton")] = xbutton;
        copyFlag(params, event, "is-xbutton1");
        copyFlag(params, event, "is-xbutton2");
        name = down ? "mouse-xbutton-press" : "mouse-xbutton-release";
    }
    if (target->getIsDisabled())
        return 0;
    if (const long error = target->runEvent(CString(name), event))
        return LUMO_ERROR_PASS(error, getFullName());
    // Layout changes the handler made must be in place before hover and hint are found again.
    if (const long error = target->updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    CViewInterface* now = manager->getViewAt(hid.x, hid.y, false);
    if (now != static_cast<CViewInterface*>(target))
        if (const long error = manager->setHoverView(now))
            return LUMO_ERROR_PASS(error, getFullName());
    CViewInterface* hint = manager->getViewAt(hid.x, hid.y, true);
    if (hint != static_cast<CViewInterface*>(target)) {
        if (const long error = manager->setHintView(hint, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        window->isMouseInside = false;
    }
    return 0;
}

long CWindowRenderer::onKeyPress(CAttributeMap& params)
{
    if (const long error = onKey(params, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onKeyRelease(CAttributeMap& params)
{
    if (const long error = onKey(params, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onKey(CAttributeMap& params, bool press)
{
    if (CWindowSharedData* manager = windowManager.get())
        manager->getHIDInfo().updateFromKeyEvent(params);
    // A blocked window drops its keys.
    if (getIsBlocked())
        return 0;
    return translateKey(params, press);
}

long CWindowRenderer::translateKey(CAttributeMap& params, bool press)
{
    const bool alt = readBool(params, "is-alt");
    const bool ctrl = readBool(params, "is-ctrl");
    const bool shift = readBool(params, "is-shift");
    int key = readInt(params, "keycode");
    bool mapped = false;
    if (ctrl) {
        switch (key) {
        case 'A':
        case 'a': key = KeySelectAll; break;
        case 'X':
        case 'x': key = KeyCut; break;
        case 'C':
        case 'c':
        case KeyInsert: key = KeyCopy; break;
        case 'V':
        case 'v': key = KeyPaste; break;
        case 'Y':
        case 'y': key = KeyRedo; break;
        case 'Z':
        case 'z':
            key = shift ? KeyRedo : KeyUndo;
            mapped = true;
            break;
        default: key = 0; break;
        }
    }
    if (!mapped && shift) {
        if (key == KeyInsert) {
            key = KeyPaste;
            mapped = true;
        } else if (key == KeyUndo) {
            key = KeyRedo;
            mapped = true;
        }
    }
    if (!mapped && (key == 0 || key == 0x7F0F || key == 0x7F10))
        return 0;
    CWindowSharedData* manager = windowManager.get();
    CView* focused = manager != nullptr ? asView(manager->getFocusedView()) : nullptr;
    if (focused == nullptr)
        return 0;
    CAttributeMap event;
    event[CString("is-alt")] = alt ? 1 : 0;
    event[CString("is-ctrl")] = ctrl ? 1 : 0;
    event[CString("is-shift")] = shift ? 1 : 0;
    event[CString("keycode")] = key;
    if (focused->getIsDisabled())
        return 0;
    if (const long error = focused->runEvent(CString(press ? "key-press" : "key-release"), event))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onChangeKeyFocus(CAttributeMap& params)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CAttribute* path = valueOf(params, CString("key-focus-view"));
    const CString where = path != nullptr ? path->getString() : CString();
    CView* view = where.isEmpty() ? nullptr : asView(findObjectInternal(where));
    if (const long error = manager->setFocusedView(this, view, readBool(params, "is-tab")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onFocusLost()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr || !(manager->getElapsedTime() > focusTime))
        return 0;
    if (const long error = manager->setFocusedView(nullptr, nullptr, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

double CWindowRenderer::getAutoClickTimeout() const
{
    return rootView != nullptr ? rootView->getDoubleAttribute(CString("auto-click-timeout")) : 0.0;
}

long CWindowRenderer::onResetAutoClick()
{
    CWindowSharedData* manager = windowManager.get();
    const double now = manager != nullptr ? manager->getElapsedTime() : 0.0;
    autoClickTime = now + getAutoClickTimeout();
    return 0;
}

long CWindowRenderer::onAutoClickTimer()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    const double now = manager->getElapsedTime();
    const double timeout = getAutoClickTimeout();
    if (autoClickTime < 1.0) {
        autoClickTime = now + timeout;
        return 0;
    }
    if (autoClickTime > now)
        return 0;
    autoClickTime = now + timeout;
    const CHIDInfo& hid = manager->getHIDInfo();
    CView* view = walkUpClickThrough(asView(manager->getViewAt(hid.x, hid.y, false)));
    if (dynamic_cast<CTextView*>(view) == nullptr || view->getIsDisabled() || windowOf(view) != this || getIsBlocked())
        return 0;
    CAttributeMap event;
    viewCoordinates(view, hid.x, hid.y, event);
    if (const long error = view->runEvent(CString("auto-click"), event))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMoveMouseCursor(CAttributeMap& params)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CHIDInfo& hid = manager->getHIDInfo();
    hid.x = hid.lastX = readDouble(params, "x");
    hid.y = hid.lastY = readDouble(params, "y");
    // A listener may leave the list while it hears of the move: each is told from a copy.
    const CArray<CHIDInfoUpdateHandler*, 4> handlers(manager->getHIDInfoUpdateHandlers());
    for (int i = 0; i < handlers.getCount(); ++i)
        if (manager->getHIDInfoUpdateHandlers().find(handlers[i]) >= 0)
            handlers[i]->handleMouseMove();
    if (WindowSystem* system = getWindowSystem()) {
        system->pointer().setFollowsMouse(false);
        system->pointer().warp(NativePoint{hid.x, hid.y});
        system->pointer().setFollowsMouse(true);
    }
    return 0;
}

long CWindowRenderer::onWrapAroundMouseCursor()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    const CHIDInfo& hid = manager->getHIDInfo();
    CPoint p(hid.x, hid.y);
    CRectangle desktop;
    if (!getDesktopRectAt(p, desktop))
        return 0;
    bool moved = false;
    if (p.x > desktop.x + desktop.width - WrapMargin) {
        p.x -= desktop.width - 2.0 * WrapMargin;
        moved = true;
    }
    if (p.x < desktop.x + WrapMargin) {
        p.x += desktop.width - 2.0 * WrapMargin;
        moved = true;
    }
    if (p.y > desktop.y + desktop.height - WrapMargin) {
        p.y -= desktop.height - 2.0 * WrapMargin;
        moved = true;
    }
    if (p.y < desktop.y + WrapMargin) {
        p.y += desktop.height - 2.0 * WrapMargin;
        moved = true;
    }
    if (!moved)
        return 0;
    CAttributeMap event;
    event[CString("x")] = p.x;
    event[CString("y")] = p.y;
    if (const long error = runEvent(CString("move-mouse-cursor"), event))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CWindowRenderer::handleMouseWheel(bool up)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return true;
    CHIDInfo& hid = manager->getHIDInfo();
    hid.updateFromCurrentState(getWindowSystem(), false, false);
    CAttributeMap event;
    event[CString("delta")] = up ? -1 : 1;
    event[CString("x")] = hid.x;
    event[CString("y")] = hid.y;
    event[CString("is-button-l")] = hid.isButtonL ? 1 : 0;
    event[CString("is-button-r")] = hid.isButtonR ? 1 : 0;
    event[CString("is-alt")] = hid.isAlt ? 1 : 0;
    event[CString("is-ctrl")] = hid.isCtrl ? 1 : 0;
    event[CString("is-shift")] = hid.isShift ? 1 : 0;
    if (const long error = runEvent(CString("mouse-wheel"), event))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return true;
}

// ---- Popups ----

long CWindowRenderer::onPopupChanged(CAttributeMap& params)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    auto resolve = [this, &params](const char* key) -> CObject* {
        CAttribute* value = valueOf(params, CString(key));
        if (value == nullptr)
            return nullptr;
        const CString name = value->getString();
        return name.isEmpty() ? nullptr : findObjectInternal(name);
    };
    CObject* opener = resolve("opener");
    CObject* popupView = resolve("popup");
    CWindowRenderer* popupWindow = nullptr;
    if (popupView != nullptr) {
        const CString& windowName = popupView->getStringAttribute(CString("window"));
        if (!windowName.isEmpty())
            popupWindow = dynamic_cast<CWindowRenderer*>(findObjectInternal(windowName));
    }
    manager->setPopupWindow(opener, popupWindow);
    return 0;
}

long CWindowRenderer::onPopupClose()
{
    CWindowSharedData* manager = windowManager.get();
    CWindowRenderer* popup = manager != nullptr ? manager->getPopupWindow() : nullptr;
    if (popup == nullptr)
        return 0;
    if (const long error = popup->runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onPopupPositionTimer()
{
    CWindowSharedData* manager = windowManager.get();
    CWindowRenderer* anchor = nullptr;
    if (isPopupWindow) {
        CView* opener = manager != nullptr ? asView(manager->getPopupOpener()) : nullptr;
        if (opener == nullptr)
            return 0;
        anchor = windowOf(opener);
    } else if (isHelperWindow) {
        anchor = getParentWindow();
    } else {
        return 0;
    }
    if (anchor == nullptr || !anchor->isWindowCreated || !anchor->contentView)
        return 0;
    const NativeWindow* native = anchor->contentView->window();
    if (native == nullptr)
        return 0;
    const NativeRect frame = native->frame();
    const double x = frame.x;
    const double y = flipY(frame.y + frame.height);
    // Whether the anchor was taken is kept apart from its value, so that an anchor seen first
    // at (0, 0) still counts its first move.
    if (!isPopupAnchorTaken) {
        popupAnchorX = x;
        popupAnchorY = y;
        isPopupAnchorTaken = true;
    }
    if (std::fabs(x - popupAnchorX) <= DBL_EPSILON && std::fabs(y - popupAnchorY) <= DBL_EPSILON)
        return 0;
    if (isHelperWindow) {
        // The parent's loss of focus must not keep the helper detached from it: logged, and
        // the helper closes all the same.
        if (const long error = anchor->runEvent(CString("focus-lost")))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    if (const long error = runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
