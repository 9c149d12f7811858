#include "CWindowRenderer.h"
#include "StaticInitOrder.h"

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
    globalSettings.reset();
}

// ---- Initialisation ----

long CWindowRenderer::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    CConsole::log(getFullName(), "Open window on: %.4f s", CSystem::getClockDiffSec(CSystem::AppInitClock));
    frameNumber = 0;
    globalSettings.bindRequired(this, CString("ui.global-settings"), CString(), this, CString());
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
                                           CString("popup-position-timer"), false, nullptr, &attrs)) {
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

long CWindowRenderer::createWindowMacCocoaVST64(double width, double height)
{
    auto view = std::make_shared<CEditorContentView>(NativeRect{0.0, 0.0, width, height});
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
    const NativeRect frame{windowLeft, flipY(windowTop + height), width, height};
    auto window = std::make_unique<CEditorWindow>(system->createWindow(frame));
    if (!isMainWindow)
        window->native()->setLevel(WindowLevel::ModalPanel);
    window->initLumoWindow(this, isPopupWindow || isLocalPopup);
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
    } else
        local = CRectangleInt{0, 0, kSide, kSide};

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
    if (frameNumber == 1)
        CConsole::log(getFullName(), "First paint on: %.4f s", CSystem::getClockDiffSec(CSystem::AppInitClock));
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

// ---- Placement (inert until windows are placed on screens) ----

void CWindowRenderer::getWindowSize(double& width, double& height) const
{
    width = 0.0;
    height = 0.0;
    if (const CViewInterface* root = getRootView()) {
        width = root->getClipRect().width;
        height = root->getClipRect().height;
    }
}

long CWindowRenderer::attrOrigin(CAttribute&)
{
    windowLeft = windowX;
    windowTop = windowY;
    return 0;
}

long CWindowRenderer::updateWindowOrigin(bool)
{
    return 0;
}

long CWindowRenderer::updateWindowBounds(bool)
{
    // Until placement is built the new size is taken at the next pass.
    isBoundsPending = true;
    return 0;
}

long CWindowRenderer::updateWindowAlignment()
{
    return 0;
}

long CWindowRenderer::restoreWindowPosition()
{
    return 0;
}

long CWindowRenderer::storeWindowPosition()
{
    return 0;
}

long CWindowRenderer::constrainWindowToScreen(bool)
{
    return 0;
}

long CWindowRenderer::onConstrainWindow()
{
    return 0;
}

long CWindowRenderer::onUpdateActualPosTimer()
{
    return 0;
}

long CWindowRenderer::onUpdateWindowBounds(CAttributeMap&)
{
    if (!isWindowCreated || sectorMap == nullptr || rootView == nullptr)
        return 0;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    if (const long error = sectorMap->resize(rootView, width, height))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateWindowBounds(false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (isEmbedded)
        updateWindowBoundsReal();
    return 0;
}

long CWindowRenderer::onUpdateWindowOrigin()
{
    return 0;
}

// ---- Activation and closing (inert until built) ----

long CWindowRenderer::onActivateWindow()
{
    return 0;
}

long CWindowRenderer::onDeactivateWindow()
{
    return 0;
}

long CWindowRenderer::onDeactivateTimer()
{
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

// ---- Input (inert until input reaches windows) ----

long CWindowRenderer::onAutoClickTimer()
{
    return 0;
}

long CWindowRenderer::onChangeKeyFocus(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onFocusLost()
{
    return 0;
}

long CWindowRenderer::onKeyPress(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onKeyRelease(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onMouseButton(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onMouseExit()
{
    return 0;
}

long CWindowRenderer::onMouseMove(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onMouseWheel(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onMouseXButton(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onMoveMouseCursor(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onResetAutoClick()
{
    return 0;
}

long CWindowRenderer::onWrapAroundMouseCursor()
{
    return 0;
}

// ---- Popups (inert until popups are built) ----

long CWindowRenderer::onPopupChanged(CAttributeMap&)
{
    return 0;
}

long CWindowRenderer::onPopupClose()
{
    return 0;
}

long CWindowRenderer::onPopupPositionTimer()
{
    return 0;
}

} // namespace lumo
