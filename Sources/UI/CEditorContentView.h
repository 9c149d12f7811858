#pragma once
// The editor's content view: the native view that shows a window renderer's sectors and takes
// its input. It sits in the host's view (an embedded editor) or fills a window of the editor's
// own (CEditorWindow).
//
// While the renderer counts on it, a view that leaves its tree without the renderer taking it
// out (the host dropped it) runs "close-window" on the renderer, once. Drawing a rectangle
// sends "paint" with it, turned top-down.
//
// Input: mouse, wheel and key events become the renderer's window input events ("mouse-button",
// "mouse-xbutton", "mouse-move", "mouse-wheel", "mouse-exit", "key-press") with their parameter
// maps. Positions are the pointer's at translation time (top-down screen points), not the
// event's; a Control-left press becomes a right press marked "is-right-click-simulated". Keys
// are taken only while the keyboard hook names this view's renderer, otherwise they go on to
// the host. Errors of the renderer are logged line by line and never reach the window system.
// UI thread only.
#include "CAttribute.h"
#include "CMap.h"
#include "CString.h"
#include "NativeView.h"

#include <cstdint>

namespace lumo {

class CWindowRenderer;

class CEditorContentView : public NativeView {
public:
    explicit CEditorContentView(const NativeRect& frame);
    ~CEditorContentView() override;

    // Binds the view to its renderer: no buttons held, no tracking area, a drop closes.
    void initLumoWindow(CWindowRenderer* renderer);
    // The renderer takes the view out itself from now on: a drop runs nothing.
    void setDontNeedDestroyLumoWindow();
    bool getNeedDestroyLumoWindow() const { return needDestroyLumoWindow; }
    bool isOpaque() const { return true; }
    // Once in its window or host view: a tracking area over the bounds.
    void viewDidMoveToWindow();
    // The tracking area follows the bounds.
    void updateTrackingAreaSize();
    int getTrackingAreaId() const { return trackingArea; }
    CWindowRenderer* getLumoWindow() const { return lumoWindow; }

    // Runs the renderer's event; an error is printed and dropped.
    void runLumoEvent(const char* name);
    void runLumoEvent(const char* name, CMap<CString, CAttribute>& params);

    void draw(const NativeRect& rect) override;

    bool acceptsFirstMouse() const { return true; }
    bool acceptsFirstResponder() const { return true; }
    bool mouseDownCanMoveWindow() const { return false; }
    bool acceptsFocus() const override { return true; }

    void onPress(const NativeMouseEvent& event) override;
    void onRelease(const NativeMouseEvent& event) override;
    void onDrag(const NativeMouseEvent& event) override;
    void onMove(const NativeMouseEvent& event) override;
    void onEnter(const NativeMouseEvent& event) override;
    void onExit(const NativeMouseEvent& event) override;
    void onWheel(const NativeMouseEvent& event) override;
    void onKey(const NativeKeyEvent& event) override;

    // Codes of the native button numbers as the renderer's events carry them.
    static constexpr int ButtonLeft = 76;
    static constexpr int ButtonRight = 82;
    static constexpr int ButtonNone = 63;
    // Wheel deltas smaller than this in magnitude are dropped.
    static constexpr double MinWheelDelta = 0.01;

    // Native key code to framework key code: 14 pairs ended by a pair whose native code is 0.
    static const int32_t MacTransArray[15][2];
    // The framework code of a native key; none for a key outside the table that typed nothing.
    static bool translateKeyCode(uint16_t keyCode, const std::u16string& characters, uint16_t& code);
    // The same, saying whether the code is a character typed (false for a key of the table and
    // for a function key).
    static bool translateKeyCode(uint16_t keyCode, const std::u16string& characters, uint16_t& code, bool& typed);
    // The native codes of the keyboard's function keys (F1 to F20, Help, the keypad's Clear):
    // what they carry is a private-use code standing for the key, never text; ended by 0.
    static const uint16_t FunctionKeyCodes[23];
    // Whether a native key event is one of those keys rather than a character typed: its code is
    // a function key's and its character lies in the range the platform gives such keys. A
    // private-use character a layout or an input method types comes on another key and is text.
    static bool isFunctionKeyEvent(uint16_t keyCode, const std::u16string& characters);

    // Builds the record of a mouse event and runs it on the renderer.
    void runLumoMouseEvent(const NativeMouseEvent& event, int button, bool isDown, bool isMove, bool isWheel);

private:
    void onDropped();
    NativePoint currentPointer() const;
    void translateButton(const NativeMouseEvent& event, bool isDown);

    bool isButtonL = false;
    bool isButtonR = false;
    bool needDestroyLumoWindow = false;
    int trackingArea = 0;
    CWindowRenderer* lumoWindow = nullptr;
};

} // namespace lumo
