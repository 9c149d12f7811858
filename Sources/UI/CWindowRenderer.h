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
// Input arrives from the content view as window input events and goes to the view under the
// pointer, the intercepting view or the focused view. Popups open as windows of their own and
// close through the window manager's closer.
#include "CMap.h"
#include "CObject.h"
#include "CPoint.h"
#include "CPointInt.h"
#include "CRectangle.h"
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
    // Forgets a timer of the window when it goes: the tree releases the timers before the
    // renderer's own release runs.
    void removeChild(CObject* child) override;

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
    // The error of a native view whose surface could not take the window's size.
    long noPixels(double width, double height) const;
    // A window of a size the editor cannot draw (error says which): any but the main window is
    // not made, or not grown, and closes; the user is told once, over the main window, and the
    // log has it once. The main window's error is returned (the editor does not open).
    long refuseWindowSize(long error);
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
    // The covers of the views this pass draws in the sector; skipping as the pass starts it.
    static void findCovers(CSector& sector, bool skipping);
    void invalidateSector(CPointInt index);
    long updateWindowBoundsReal();
    // The main display's height minus y: top-down screen coordinates to upward ones and back.
    double flipY(double y) const;
    int getFrameNumber() const { return frameNumber; }

    // ---- Placement ----
    // Screen positions are top-down points from the main display's top-left; origins are the
    // content view's top-left corner. An embedded renderer is never aligned, constrained or
    // moved: only its sector grid and view size follow the content.
    static constexpr double CursorOffsetX = 5.0;
    static constexpr double CursorOffsetY = 3.0;
    // A popup flips above its opener when it would come this close to the bottom of the visible
    // desktop, unless it would then come this close to its top.
    static constexpr double FlipMargin = 50.0;

    // The window's screen origin as last read from the native window.
    double getActualX() const { return actualX; }
    double getActualY() const { return actualY; }
    void setActualOrigin(double x, double y)
    {
        actualX = x;
        actualY = y;
    }
    // Where the window is to be.
    double getWindowX() const { return windowX; }
    double getWindowY() const { return windowY; }
    // The root view's "window-x" and "window-y" as taken at initialisation.
    double getAnchorX() const { return anchorX; }
    double getAnchorY() const { return anchorY; }
    // Reads the actual origin back from the native window; unless actualOnly, the window origin
    // follows and "actual-x", "actual-y", "x" and "y" are set with their handlers deferred.
    long updateWindowOrigin(bool actualOnly);
    CPoint getWindowActualOrigin();
    // The width and height of the root view's clip rectangle; zero without a root view.
    void getWindowSize(double& width, double& height) const;
    long updateWindowBounds(bool applyNow);
    long updateWindowAlignment();
    long updateWindowAlignmentVertical();
    long restoreWindowPosition();
    long storeWindowPosition();
    long constrainWindowToScreen(bool unused);
    virtual long attrOrigin(CAttribute& attr);
    // The visible frame of the window's screen (the one holding most of it, else the nearest)
    // and the window's content rectangle; false without a native window or without screens.
    bool getWindowAndDesktopRect(CRectangle& desktop, CRectangle& window) const;
    // The visible frame of the first screen whose frame holds the point; false when none does.
    bool getDesktopRectAt(const CPoint& point, CRectangle& desktop) const;
    void getPrimaryDesktopRect(CRectangle& desktop) const;
    // The root view's UI scale; one that is no positive number counts as 1.
    double getUIScale() const;
    // "winpos-", the parent window's "window-position-id" and "-" when there is a parent, and
    // the window's own "window-position-id".
    CString getWindowPositionKey() const;
    // A stored position: two integers, x first, one blank between, in unscaled points. A scale
    // that is no positive number counts as 1. Parsing takes exactly two whole integers within
    // the int range, however many blanks lie around them, and scales them.
    static CString formatWindowPosition(double x, double y, double scale);
    static bool parseWindowPosition(const CString& text, double scale, CPoint& out);
    // A window of the size placed at point, moved into the desktop (to its left or top edge
    // when it is larger).
    static CRectangle clampIntoDesktop(const CPoint& point, const CRectangle& desktop, double width, double height);
    static bool desktopRectAt(const WindowSystem* system, const CPoint& point, CRectangle& desktop);
    // The visible frame of the main screen, where a host opens the window it sizes for the
    // editor before it gives the editor its view; false without a window system.
    static bool mainDesktopRect(CRectangle& desktop);
    // Where a stored entry puts a window of the size: read at the scale, moved by the parent
    // window's origin when there is a parent, clamped into the desktop of the screen holding
    // the parent's origin (or the point itself), in whole points. False when the entry reads as
    // no position or no screen holds it: the window stays where it is.
    static bool resolveStoredPosition(const WindowSystem* system, const CString& entry, double scale,
                                      const CPoint* parentOrigin, double width, double height, CPoint& out);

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
    // Whether a message or question of this editor holds the keys that arrive at this window.
    bool getIsKeyboardHeldByModal();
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
    // The press or release to its view; a press also begins a gesture.
    long dispatchMouseButton(CAttributeMap& params);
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
    // The key translation and delivery of both key handlers: the editing commands of the
    // Command key and Shift + Insert, then the focused view gets the key.
    long translateKey(CAttributeMap& params, bool press);
    // The wheel from the device's state, run as "mouse-wheel" on this renderer; errors are
    // logged. Always true.
    bool handleMouseWheel(bool up);
    bool getHasMouseInput() const { return hasMouseInput; }
    bool getIsMouseInside() const { return isMouseInside; }
    double getAutoClickTime() const { return autoClickTime; }

    // Framework key codes of the keys and editing commands the translation deals in.
    static constexpr int KeyInsert = 0x7F02;
    static constexpr int KeySelectAll = 0x7F14;
    static constexpr int KeyCut = 0x7F15;
    static constexpr int KeyCopy = 0x7F16;
    static constexpr int KeyPaste = 0x7F17;
    static constexpr int KeyUndo = 0x7F18;
    static constexpr int KeyRedo = 0x7F19;
    // A pointer within this distance of a desktop edge is wrapped towards the opposite edge, by
    // the desktop's extent less twice this distance.
    static constexpr double WrapMargin = 70.0;

    // "fps": a value that is no number in 1 ... 1000 becomes FallbackFPS before the timers
    // linked to it hear of it.
    virtual long attrFPS(CAttribute& attr);

private:
    CView* rootViewOf() const;
    double getAutoClickTimeout() const;
    // "x" and "y" of a global point in the view's coordinates.
    static void viewCoordinates(CView* view, double x, double y, CAttributeMap& params);
    // The key handlers' common part: the modifier keys, then the key to the open modal window
    // that holds the keyboard, else to this window's focus unless the window is blocked.
    long onKey(CAttributeMap& params, bool press);
    // A key pressed while this modal window holds the keyboard: Return or Escape presses the
    // button that answers it (ModalWindowKeys), once; every other key is taken.
    long answerModalKey(CAttributeMap& params);
    // The view at the root view's "opener" path, or null.
    CView* findOpener() const;
    long setOriginDeferred(const char* name, double value);
    void listenTimer(CObject* timer, const char* eventName);
    void unlistenTimer(CObject* timer);

    std::unique_ptr<CEditorWindow> editorWindow;
    std::shared_ptr<NativeWindow> ownWindow;
    // The key window when this modal window took the keyboard; it is key again when this closes.
    std::weak_ptr<NativeWindow> keyWindowBefore;
    std::shared_ptr<CEditorContentView> contentView;
    double popupAnchorX = 0.0;
    double popupAnchorY = 0.0;
    bool isPopupAnchorTaken = false;
    NativeView* hostView = nullptr;
    double autoClickTime = 0.0;
    CUpdateTimer* autoClickTimer = nullptr;
    CObjectEventBridge* eventBridge = nullptr;
    CUpdateTimer* deactivateTimer = nullptr;
    bool hasMouseInput = false;
    bool isHelperWindow = false;
    bool isEmbedded = false;
    bool isLocalPopup = false;
    bool isMainWindow = false;
    bool isMouseInside = false;
    bool isPopupWindow = false;
    bool isClosePending = false;
    bool isWindowCreated = false;
    // A key has pressed one of its buttons: later keys only wait for it to close.
    bool isModalKeyAnswered = false;
    // Its size was refused: it is closing, and is neither made nor told of again.
    bool isSizeRefused = false;
    bool isBoundsPending = false;
    bool isPositionStored = false;
    bool isPositionStoredGlobally = false;
    int frameNumber = 0;
    bool isFirstPaintLogged = false;
    CUpdateTimer* renderTimer = nullptr;
    CView* rootView = nullptr;
    CSectorMap* sectorMap = nullptr;
    CString uniqueName;
    CIntervalTimer* actualPosTimer = nullptr;
    double actualX = 0.0;
    double actualY = 0.0;
    double windowX = 0.0;
    double windowY = 0.0;
    double anchorX = 0.0;
    double anchorY = 0.0;
    CTarget<CWindowSharedData*> windowManager;
    double focusTime = 0.0;
};

} // namespace lumo
