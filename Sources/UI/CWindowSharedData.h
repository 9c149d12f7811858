#pragma once
// The editor-wide window manager ("ui:window-shared-data", full name "ui.window-shared-data"):
// the registry of open windows with modal blocking, the hit test across windows, the nested
// event pump, the input state, the visual scale, the editor clock and the update-timer groups.
//
// Every window or view it refers to is held by full name and resolved, with a class check, at
// each use: a destroyed window or view drops out without notice, and the empty name is none.
// Everything runs on the UI thread; flags guard the operations handlers call back into.
#include "CArray.h"
#include "CStructArray.h"
#include "CHIDInfo.h"
#include "CMap.h"
#include "CObject.h"
#include "CTarget.h"
#include "CWindowCloser.h"
#include "CWindowOpener.h"

namespace lumo {

class CHIDInfoUpdateHandler;
class CUpdateTimer;
class CUpdateTimerGroup;
class CViewInterface;
class CWindowRenderer;

class CWindowSharedData : public CObject {
public:
    static constexpr const char* Tag = "ui:window-shared-data";
    // The button code while no mouse button is held: '?'.
    static constexpr int NoButton = 63;

    static CObject* create();

    // Takes the visual scale.
    long init() override;
    // Binds the references to the children "window-closer" and "window-opener".
    long initChilds() override;
    // Detaches the timers still in groups before the groups, children of the manager, go.
    void releaseListeners() override;

    // ---- Window registry ----
    long registerWindow(CWindowRenderer* window);
    // A stand-alone application ends (a recorded request) when its main window goes.
    long unregisterWindow(CWindowRenderer* window);
    // The first registered window whose unique name is name.
    CWindowRenderer* findWindow(const CString& name);
    void setMainAppWindow(CWindowRenderer* window);
    CWindowRenderer* getMainAppWindow();
    void setPopupWindow(CObject* opener, CWindowRenderer* window);
    CWindowRenderer* getPopupWindow();
    CViewInterface* getPopupView();
    // The object that opened the current popup, or null.
    CObject* getPopupOpener();
    void setRealFocusedWindow(CWindowRenderer* window);
    CWindowRenderer* getRealFocusedWindow();
    // The last-registered modal window blocks every window not below its root view.
    long updateModalWindowBlocking();
    // The modal window that takes the keys arriving at that window: the last-registered modal
    // window, unless the window is one opened from inside it. Null when none is open.
    CWindowRenderer* getModalWindowFor(const CWindowRenderer* window) const;
    // The registered full names, in registration order.
    const CStructArray<CString, 8>& getWindowNames() const { return windowList; }

    // The view under a top-down screen point in the frontmost unblocked window there; null on
    // the root view's inner border ring widened by one pixel.
    CViewInterface* getViewAt(double x, double y, bool hintLookup);

    // Dispatches up to maxEvents pending events of the UI thread's loop (waiting for the first
    // with waitForFirst); true while some registered window is not about to close. A call from
    // inside an event it dispatches returns true at once.
    bool processApplicationEvents(bool waitForFirst, int maxEvents);
    bool getIsPumpingEvents() const { return isPumpingEvents; }

    // ---- Hover, focus, hint, clicked and intercepting views ----
    // Hover requests made while a change is delivered wait, the last one winning, and are
    // delivered after it; at most this many in a row, then the rest is dropped with a log line
    // (views that keep asking each other would otherwise never let the change end).
    static constexpr int MaxPendingHoverChanges = 16;

    // The hovered view and its parent views get "mouse-exit", "mouse-enter", "mouse-top-exit",
    // "mouse-exit-top" and "mouse-enter-top" as the chain changes; a disabled view is recorded
    // but not entered.
    long setHoverView(CViewInterface* view);
    // "blur" to the old focused view, "focus" with {"is-tab"} to the new one when it is
    // focusable and enabled; the keyboard hook follows. A request made during a change is
    // dropped.
    long setFocusedView(CWindowRenderer* window, CViewInterface* view, bool isTab);
    // Shows the hint of the view (or of its nearest parent that has one) in the "title" of the
    // window's status object.
    long setHintView(CViewInterface* view, CWindowRenderer* window);
    long updateWinStatus();
    void setClickedView(CViewInterface* view);
    void setInterceptingView(CViewInterface* view);
    CViewInterface* getInterceptingView();
    CViewInterface* getFocusedView();
    // The full names held, for the input dispatch and for tests.
    const CString& getClickedViewName() const { return clickedView; }
    const CString& getFocusedViewName() const { return focusedView; }
    const CString& getFocusedWindowName() const { return focusedWindow; }
    const CString& getHintViewName() const { return hintView; }
    const CString& getHintWindowName() const { return hintWindow; }
    const CString& getInterceptingViewName() const { return interceptingView; }
    const CStructArray<CString, 8>& getHoverChain() const { return hoverChain; }

    // ---- Opening and closing windows ----
    // Through the child "window-opener": queued until waitForName is gone, then created under
    // the owner.
    long openWindowDelayed(const CString& ownerName, const CString& tag, const CString& name, CAttributeMap& params,
                           const CString& waitForName, bool showErrors);
    // Through the child "window-closer": the windows inside this one (its own root view
    // included) are asked, modal ones first, newest first; when all agree the renderer gets
    // "perform-close-window".
    long prepareCloseWindow(CWindowRenderer* window);

    // ---- Input state ----
    CHIDInfo& getHIDInfo() { return hidInfo; }
    // Adds a handler once; removes the first equal one.
    void addHIDInfoUpdateHandler(CHIDInfoUpdateHandler* handler);
    void removeHIDInfoUpdateHandler(CHIDInfoUpdateHandler* handler);
    const CArray<CHIDInfoUpdateHandler*, 4>& getHIDInfoUpdateHandlers() const { return hidHandlers; }
    int getPressedButton() const { return pressedButton; }
    void setPressedButton(int button) { pressedButton = button; }
    bool getIsRightClickSimulated() const { return isRightClickSimulated; }
    void setIsRightClickSimulated(bool simulated) { isRightClickSimulated = simulated; }

    // ---- Error messages ----
    // A message for the editor's error window (a request marked "is-error-message") is told once a
    // gesture: asked for while a mouse button is held, it waits for the release, so that a drag
    // failing at every step tells once, after it, and no window opens under the dragging pointer;
    // the same title and text asked for again before the next press or key is not told again.
    // True when the view that asks opens it now.
    bool admitErrorMessage(const CString& viewName, const CAttributeMap& params);
    // Opens the messages that waited for the button's release (at the next render after it).
    long tellWaitingErrorMessages();
    // A press or a key begins a new gesture.
    void startGesture() { ++gestureSerial; }

    // ---- Scale, clock, popup names, cursor placement ----
    double getVisualScale() const { return visualScale; }
    // Seconds since the first reading of the UI thread's loop clock, taken once per render.
    long updateTime();
    double getElapsedTime() const { return elapsedTime; }
    // The number for the next popup's name, "popup-" and the number.
    int nextPopupSerial() { return ++popupSerial; }
    int getPopupSerial() const { return popupSerial; }
    // Whether views ending a drag put the cursor on the dragged element; false after creation
    // and after a window is destroyed.
    bool getIsPlaceCursorAfterDrag() const { return isPlaceCursorAfterDrag; }
    void setIsPlaceCursorAfterDrag(bool place) { isPlaceCursorAfterDrag = place; }
    void onWindowDestroyed() { isPlaceCursorAfterDrag = false; }

    // ---- Update-timer groups ----
    // Into the group of the timer's interval, made on first need (child "group-timer").
    long addUpdateTimer(CUpdateTimer* timer);
    // Out of the group of the timer's interval; a group left empty is released at once.
    void removeUpdateTimer(CUpdateTimer* timer);
    // A group going: its entry leaves the map, when it is that group's.
    void forgetGroup(CUpdateTimerGroup* group);
    CUpdateTimerGroup* findGroup(int interval) const;
    int getGroupCount() const { return timerGroups.getCount(); }

private:
    // One hover change, without the pending requests that come of it.
    long changeHoverView(CViewInterface* view);
    CWindowRenderer* resolveWindow(const CString& fullName) const;
    // The modal window opened last, or null.
    CWindowRenderer* topModalWindow() const;
    CViewInterface* resolveView(const CString& fullName) const;
    static CString nameOf(const CObject* object);

    CString clickedView;
    CString focusedView;
    CString focusedWindow;
    CMap<int, CUpdateTimerGroup*> timerGroups;
    CHIDInfo hidInfo;
    CArray<CHIDInfoUpdateHandler*, 4> hidHandlers;
    CString hintView;
    CString hintWindow;
    CStructArray<CString, 8> hoverChain;
    CString interceptingView;
    bool isHoverUpdating = false;
    bool isHoverPending = false;
    bool isPumpingEvents = false;
    bool isRightClickSimulated = false;
    bool isFocusUpdating = false;
    bool isOriginTaken = false;
    int pressedButton = NoButton;
    struct CWaitingMessage {
        CString view;
        CAttributeMap params;
    };
    CStructArray<CWaitingMessage, 2> waitingMessages;
    int gestureSerial = 0;
    int toldSerial = -1;
    CString toldMessage;
    CString mainAppWindow;
    CString popupOpener;
    CString popupWindow;
    CString pendingHoverView;
    CString realFocusedWindow;
    double visualScale = 0.0;
    double elapsedTime = 0.0;
    double timeOrigin = 0.0;
    CTarget<CWindowCloser*> windowCloser;
    CTarget<CWindowOpener*> windowOpener;
    CStructArray<CString, 8> windowList;
    int popupSerial = 0;
    bool isPlaceCursorAfterDrag = false;
};

} // namespace lumo
