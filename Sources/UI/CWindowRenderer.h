#pragma once
// The window renderer ("ui:window-renderer"): turns one view tree into one window. Its parent is
// the window's root view, whose "window" attribute holds the renderer's full name.
//
// It registers with the window manager, makes the native side once the root view is laid out
// (a content view inside the host's view, or a borderless window of its own), draws the dirty
// 128 × 128 sectors on each tick of its render timer (on the UI thread and, when three or more
// are dirty, on pooled workers) and copies them into the content view when that is painted.
//
// Everything runs on the UI thread, the thread of the event bridge above the renderer, except
// the drawing of sectors during a pass, which workers share under the sector map's mutex.
// Placement, input, hover and focus, popups and closing are declared here with their events;
// until they are built they return 0 and change nothing.
#include "CMap.h"
#include "CObject.h"
#include "CPointInt.h"
#include "CSyncObject.h"
#include "CTarget.h"

#include <memory>

namespace lumo {

class CEditorContentView;
class CEditorWindow;
class CIntervalTimer;
class CObjectEventBridge;
class CSector;
class CSectorMap;
class CUpdateTimer;
class CView;
class CViewInterface;
class CWindowSharedData;
class NativeView;
class NativeWindow;
class WindowSystem;

class CWindowRenderer : public CObject {
public:
    static constexpr const char* Tag = "ui:window-renderer";
    // The render rate used while the linked "fps" is no number in 1 ... 1000.
    static constexpr double FallbackFPS = 40.0;
    static constexpr double MinFPS = 1.0;
    static constexpr double MaxFPS = 1000.0;
    // The options of the content view's tracking area: enter and exit, moves, while active.
    static constexpr unsigned TrackingOptions = 0x43;

    // Window ids handed out so far, guarded by their mutex (built at load).
    static CSyncObject UniqueWindowIdSync;
    static CMap<int, bool> UniqueWindows;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CWindowRenderer();
    ~CWindowRenderer() override;

    long init() override;
    long initAttrs() override;
    long initChilds() override;
    void performRelease() override;

    // ---- Windows above and around this one ----
    // The renderer of the window this one was opened from, or null.
    CWindowRenderer* getParentWindow() const;
    // The top of the chain of parent windows (this renderer when it has none).
    CWindowRenderer* getMainWindow() const;
    // Whether this window lies behind the other on screen; true when either has no window of
    // its own in the window system's order.
    bool isBelowWindow(const CWindowRenderer* other) const;

    // The root view: the renderer's parent, when that is a view.
    CViewInterface* getRootView() const;
    CObject* getRootViewObject() const;
    CView* getRootViewTyped() const;

    CSectorMap* getSectorMap() const { return sectorMap; }
    void setSectorMap(CSectorMap* map) { sectorMap = map; }

    // ---- Native side ----
    // The borderless window of its own; null for a view embedded in a host's view.
    const std::shared_ptr<NativeWindow>& getOwnWindow() const { return ownWindow; }
    void setOwnWindow(std::shared_ptr<NativeWindow> window) { ownWindow = std::move(window); }
    CEditorWindow* getEditorWindow() const { return editorWindow.get(); }
    CEditorContentView* getContentView() const { return contentView.get(); }
    NativeView* getHostView() const { return hostView; }
    bool getIsWindowCreated() const { return isWindowCreated; }
    // The window system this window lives in: its own window's, the host view's, else the
    // process's current one; null without any.
    WindowSystem* getWindowSystem() const;

    virtual long onContentReady();
    long createWindow();
    long createWindowMacCocoa(double width, double height);
    long createWindowMacCocoaVST64(double width, double height);
    long createWindowMacCocoaAU(double width, double height);
    // Never fails; with stopTimers also stops listening to the auto-click, deactivate and
    // render timers.
    long destroyWindow(bool stopTimers);

    // ---- Rendering ----
    virtual long onRenderTimer();
    virtual long onPaint(CAttributeMap& params);
    long render();
    long renderCalcUpdates();
    void prepareSector(CPointInt index);
    // Any thread: draws the last dirty sector; more turns false once the list is empty.
    long renderNextSector(bool& more);
    long renderSector(CPointInt index, CSector& sector);
    void invalidateSector(CPointInt index);
    long updateWindowBoundsReal();
    // The main display's height minus y: top-down screen coordinates to upward ones and back.
    double flipY(double y) const;
    int getFrameNumber() const { return frameNumber; }

    // ---- Placement ----
    // The window's screen origin, top-down from the main display's top-left.
    double getActualX() const { return actualX; }
    double getActualY() const { return actualY; }
    void setActualOrigin(double x, double y)
    {
        actualX = x;
        actualY = y;
    }
    double getWindowX() const { return windowX; }
    double getWindowY() const { return windowY; }
    // Brings the actual origin in line with the native window; with actualOnly nothing else.
    long updateWindowOrigin(bool actualOnly);
    // The width and height of the root view's clip rectangle; zero without a root view.
    void getWindowSize(double& width, double& height) const;
    long updateWindowBounds(bool force);
    long updateWindowAlignment();
    long restoreWindowPosition();
    long storeWindowPosition();
    long constrainWindowToScreen(bool force);
    virtual long attrOrigin(CAttribute& attr);

    // ---- State read by the window manager and the views ----
    const CString& getUniqueName() const { return uniqueName; }
    void setUniqueName(const CString& name) { uniqueName = name; }
    bool getIsEmbedded() const { return isEmbedded; }
    void setIsEmbedded(bool embedded) { isEmbedded = embedded; }
    bool getIsClosePending() const { return isClosePending; }
    void setIsClosePending(bool pending) { isClosePending = pending; }
    bool getIsMainWindow() const { return isMainWindow; }
    bool getIsPopupWindow() const { return isPopupWindow; }
    bool getIsLocalPopup() const { return isLocalPopup; }
    bool getIsHelperWindow() const { return isHelperWindow; }
    // The renderer's own "is-blocked" (the product links it to the root view's).
    bool getIsBlocked() const { return getBoolAttribute(CString("is-blocked")); }
    // Editor time before which a focus loss is not taken (text views give themselves a grace
    // period through it).
    double getFocusTime() const { return focusTime; }
    void setFocusTime(double time) { focusTime = time; }
    CObjectEventBridge* getEventBridge() const { return eventBridge; }
    CUpdateTimer* getRenderTimer() const { return renderTimer; }
    CUpdateTimer* getAutoClickTimer() const { return autoClickTimer; }
    CUpdateTimer* getDeactivateTimer() const { return deactivateTimer; }
    CIntervalTimer* getActualPosTimer() const { return actualPosTimer; }

    // ---- Handlers of the events (table order) ----
    virtual long onActivateWindow();
    virtual long onAutoClickTimer();
    virtual long onChangeKeyFocus(CAttributeMap& params);
    virtual long onCloseApp();
    virtual long onCloseWindow();
    virtual long onConstrainWindow();
    virtual long onDeactivateTimer();
    virtual long onDeactivateWindow();
    virtual long onFocusLost();
    virtual long onKeyPress(CAttributeMap& params);
    virtual long onKeyRelease(CAttributeMap& params);
    virtual long onMouseButton(CAttributeMap& params);
    virtual long onMouseExit();
    virtual long onMouseMove(CAttributeMap& params);
    virtual long onMouseWheel(CAttributeMap& params);
    virtual long onMouseXButton(CAttributeMap& params);
    virtual long onMoveMouseCursor(CAttributeMap& params);
    virtual long onPerformCloseWindow();
    virtual long onPopupChanged(CAttributeMap& params);
    virtual long onPopupClose();
    virtual long onPopupPositionTimer();
    virtual long onResetAutoClick();
    virtual long onUpdateActualPosTimer();
    virtual long onUpdateWindowBounds(CAttributeMap& params);
    virtual long onUpdateWindowOrigin();
    virtual long onWrapAroundMouseCursor();
    // "fps": a value that is no number in 1 ... 1000 becomes FallbackFPS before the timers
    // linked to it hear of it.
    virtual long attrFPS(CAttribute& attr);

private:
    CView* rootViewOf() const;
    void listenTimer(CObject* timer, const char* eventName);
    void unlistenTimer(CObject* timer);

    std::unique_ptr<CEditorWindow> editorWindow;
    std::shared_ptr<NativeWindow> ownWindow;
    std::shared_ptr<CEditorContentView> contentView;
    double popupAnchorX = 0.0;
    double popupAnchorY = 0.0;
    NativeView* hostView = nullptr;
    double autoClickTime = 0.0;
    CUpdateTimer* autoClickTimer = nullptr;
    CObjectEventBridge* eventBridge = nullptr;
    CUpdateTimer* deactivateTimer = nullptr;
    // The settings object does not exist yet: held as a plain object until then.
    CTarget<CObject*> globalSettings;
    bool hasMouseInput = false;
    bool isHelperWindow = false;
    bool isEmbedded = false;
    bool isLocalPopup = false;
    bool isMainWindow = false;
    bool isMouseInside = false;
    bool isPopupWindow = false;
    bool isClosePending = false;
    bool isWindowCreated = false;
    bool isBoundsPending = false;
    bool isPositionStored = false;
    bool isPositionStoredGlobally = false;
    int frameNumber = 0;
    CUpdateTimer* renderTimer = nullptr;
    CView* rootView = nullptr;
    CSectorMap* sectorMap = nullptr;
    CString uniqueName;
    CIntervalTimer* actualPosTimer = nullptr;
    double actualX = 0.0;
    double actualY = 0.0;
    double windowX = 0.0;
    double windowY = 0.0;
    double windowLeft = 0.0;
    double windowTop = 0.0;
    CTarget<CWindowSharedData*> windowManager;
    double focusTime = 0.0;
};

} // namespace lumo
