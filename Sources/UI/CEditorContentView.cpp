#include "CEditorContentView.h"

#include "CKeyboardHook.h"
#include "CTextEditor.h"
#include "CWindowRenderer.h"
#include "NativeModifiers.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CEditorContentView")

namespace lumo {

const int32_t CEditorContentView::MacTransArray[15][2] = {
    {51, 0x7F04},  // Backspace
    {48, 0x7F05},  // Tab
    {36, 0x7F06},  // Return
    {76, 0x7F06},  // keypad Enter
    {53, 0x7F01},  // Escape
    {117, 0x7F03}, // forward Delete
    {115, 0x7F07}, // Home
    {119, 0x7F08}, // End
    {116, 0x7F09}, // Page Up
    {121, 0x7F0A}, // Page Down
    {123, 0x7F0B}, // Left
    {124, 0x7F0C}, // Right
    {126, 0x7F0D}, // Up
    {125, 0x7F0E}, // Down
    {0, 0},
};

const uint16_t CEditorContentView::FunctionKeyCodes[23] = {
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, // F1 to F10
    103, 111, 105, 107, 113, 106, 64, 79, 80, 90,  // F11 to F20
    114,                                           // Help (Insert)
    71,                                            // keypad Clear
    0,
};

namespace {

int flag(uint32_t modifiers, uint32_t bit)
{
    return (modifiers & bit) != 0 ? 1 : 0;
}

} // namespace

CEditorContentView::CEditorContentView(const NativeRect& frame) : NativeView(frame) {}

CEditorContentView::~CEditorContentView()
{
    // The base destructor would run the handler after this part of the view is gone: a drop
    // that still counts is taken here.
    if (hasDroppedHandler()) {
        clearDroppedHandler();
        onDropped();
    }
    if (trackingArea != 0)
        removeTrackingArea(trackingArea);
}

void CEditorContentView::initLumoWindow(CWindowRenderer* renderer)
{
    isButtonL = false;
    isButtonR = false;
    needDestroyLumoWindow = true;
    trackingArea = 0;
    lumoWindow = renderer;
    setDroppedHandler([this] { onDropped(); });
}

void CEditorContentView::setDontNeedDestroyLumoWindow()
{
    needDestroyLumoWindow = false;
    clearDroppedHandler();
}

void CEditorContentView::onDropped()
{
    if (!needDestroyLumoWindow)
        return;
    needDestroyLumoWindow = false;
    runLumoEvent("close-window");
}

void CEditorContentView::viewDidMoveToWindow()
{
    if (trackingArea != 0)
        removeTrackingArea(trackingArea);
    trackingArea = addTrackingArea(bounds(), CWindowRenderer::TrackingOptions);
}

void CEditorContentView::updateTrackingAreaSize()
{
    if (trackingArea == 0)
        return;
    removeTrackingArea(trackingArea);
    trackingArea = addTrackingArea(bounds(), CWindowRenderer::TrackingOptions);
}

void CEditorContentView::runLumoEvent(const char* name)
{
    if (lumoWindow == nullptr)
        return;
    if (const long error = lumoWindow->runEvent(CString(name)))
        echoErrorChain(LUMO_ERROR_PASS(error, CString::EmptyString));
}

void CEditorContentView::runLumoEvent(const char* name, CMap<CString, CAttribute>& params)
{
    if (lumoWindow == nullptr)
        return;
    if (const long error = lumoWindow->runEvent(CString(name), params))
        echoErrorChain(LUMO_ERROR_PASS(error, CString::EmptyString));
}

void CEditorContentView::draw(const NativeRect& rect)
{
    CMap<CString, CAttribute> params;
    params[CString("x")] = rect.x;
    params[CString("y")] = bounds().height - (rect.y + rect.height);
    params[CString("width")] = rect.width;
    params[CString("height")] = rect.height;
    runLumoEvent("paint", params);
}

} // namespace lumo

namespace lumo {

// ---- Input translation ----

NativePoint CEditorContentView::currentPointer() const
{
    const NativeWindow* own = window();
    const WindowSystem* system = own != nullptr && own->system() != nullptr ? own->system() : WindowSystem::current();
    return system != nullptr ? system->pointer().location() : NativePoint{};
}

void CEditorContentView::runLumoMouseEvent(const NativeMouseEvent& event, int button, bool isDown, bool isMove,
                                           bool isWheel)
{
    const int clicks = isWheel ? 0 : event.clickCount;
    const uint32_t modifiers = event.modifierFlags;
    CMap<CString, CAttribute> params;
    int b = button;
    if (isDown && b == ButtonLeft && (modifiers & NativeModifiers::Control) != 0) {
        params[CString("is-right-click-simulated")] = 1;
        b = ButtonRight;
    }
    if (isWheel)
        params[CString("delta")] = event.deltaY > 0.0 ? 1 : -1;
    else if (!isMove) {
        params[CString("button")] = b;
        params[CString("is-button-down")] = isDown ? 1 : 0;
        params[CString("is-double-click")] = clicks > 0 && clicks % 2 == 0 ? 1 : 0;
    }
    const NativePoint at = currentPointer();
    params[CString("x")] = at.x;
    params[CString("y")] = at.y;
    params[CString("is-button-l")] = isButtonL ? 1 : 0;
    params[CString("is-button-r")] = isButtonR ? 1 : 0;
    params[CString("is-alt")] = flag(modifiers, NativeModifiers::Option);
    params[CString("is-ctrl")] = flag(modifiers, NativeModifiers::Command);
    params[CString("is-shift")] = flag(modifiers, NativeModifiers::Shift);
    const char* name = isWheel ? "mouse-wheel" : (isMove ? "mouse-move" : "mouse-button");
    if (b == 3 || b == 4) {
        params[CString("xbutton")] = b == 3 ? 2 : 1;
        name = "mouse-xbutton";
    }
    runLumoEvent(name, params);
}

void CEditorContentView::onPress(const NativeMouseEvent& event)
{
    translateButton(event, true);
}

void CEditorContentView::onRelease(const NativeMouseEvent& event)
{
    translateButton(event, false);
}

void CEditorContentView::translateButton(const NativeMouseEvent& event, bool isDown)
{
    // The held state changes before the record is made, so that it shows the state after it.
    int button = event.button;
    if (button == 0) {
        isButtonL = isDown;
        button = ButtonLeft;
    } else if (button == 1) {
        isButtonR = isDown;
        button = ButtonRight;
    }
    runLumoMouseEvent(event, button, isDown, false, false);
}

void CEditorContentView::onDrag(const NativeMouseEvent& event)
{
    // Drags of the other buttons are not followed.
    if (event.button == 0)
        runLumoMouseEvent(event, ButtonLeft, true, true, false);
    else if (event.button == 1)
        runLumoMouseEvent(event, ButtonRight, true, true, false);
}

void CEditorContentView::onMove(const NativeMouseEvent& event)
{
    runLumoMouseEvent(event, ButtonNone, false, true, false);
}

void CEditorContentView::onEnter(const NativeMouseEvent&)
{
    if (NativeWindow* own = window()) {
        own->setAcceptsMoveEvents(true);
        own->setFocusView(this);
    }
}

void CEditorContentView::onExit(const NativeMouseEvent&)
{
    if (NativeWindow* own = window())
        own->setAcceptsMoveEvents(false);
    runLumoEvent("mouse-exit");
}

void CEditorContentView::onWheel(const NativeMouseEvent& event)
{
    if (std::fabs(event.deltaY) >= MinWheelDelta)
        runLumoMouseEvent(event, ButtonNone, false, false, true);
}

bool CEditorContentView::translateKeyCode(uint16_t keyCode, const std::u16string& characters, uint16_t& code)
{
    bool typed = false;
    return translateKeyCode(keyCode, characters, code, typed);
}

bool CEditorContentView::translateKeyCode(uint16_t keyCode, const std::u16string& characters, uint16_t& code,
                                          bool& typed)
{
    // A dead key typed nothing: only a key of the table still means something.
    bool known = !characters.empty();
    typed = known;
    code = known ? static_cast<uint16_t>(characters[0]) : 0;
    for (int i = 0; MacTransArray[i][0] != 0; ++i)
        if (MacTransArray[i][0] == keyCode) {
            code = static_cast<uint16_t>(MacTransArray[i][1]);
            known = true;
            typed = false;
            break;
        }
    if (typed && isFunctionKeyEvent(keyCode, characters))
        typed = false;
    return known;
}

bool CEditorContentView::isFunctionKeyEvent(uint16_t keyCode, const std::u16string& characters)
{
    if (characters.size() != 1 || !CTextEditor::isFunctionKey(characters[0]))
        return false;
    for (int i = 0; FunctionKeyCodes[i] != 0; ++i)
        if (FunctionKeyCodes[i] == keyCode)
            return true;
    return false;
}

void CEditorContentView::onKey(const NativeKeyEvent& event)
{
    // A message or question of the editor takes the keys of every window it blocks, whoever has
    // the keyboard hook.
    if (lumoWindow == nullptr
        || (KeyboardHook.getHookedWindow() != static_cast<void*>(lumoWindow) && !lumoWindow->getIsKeyboardHeldByModal())) {
        passKeyOn(event);
        return;
    }
    uint16_t code = 0;
    bool typed = false;
    if (!translateKeyCode(event.keyCode, event.characters, code, typed))
        return;
    const uint32_t modifiers = event.modifierFlags;
    // On this platform the Control key is what a user holds for the editing commands (Ctrl+A,
    // C, X, V, Z): it counts as Command for keys. A Control letter may come as its control
    // character (Ctrl+A as U+0001): it stands for the letter.
    const bool control = (modifiers & NativeModifiers::Control) != 0;
    if (control && typed && code >= 1 && code <= 26)
        code = static_cast<uint16_t>('a' + code - 1);
    // A character beyond 16 bits comes as a surrogate pair: the editor takes it whole.
    int character = code;
    const std::u16string& c = event.characters;
    if (typed && c.size() == 2 && code == c[0] && c[0] >= 0xD800 && c[0] < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000)
        character = 0x10000 + ((c[0] - 0xD800) << 10) + (c[1] - 0xDC00);
    CMap<CString, CAttribute> params;
    params[CString("is-alt")] = flag(modifiers, NativeModifiers::Option);
    params[CString("is-ctrl")] = control ? 1 : flag(modifiers, NativeModifiers::Command);
    params[CString("is-shift")] = flag(modifiers, NativeModifiers::Shift);
    // The keys of the table are virtual keys; everything else is what was typed, whatever its
    // code (U+7F00 to U+7F19 share theirs with the virtual keys).
    params[CString("is-character")] = typed ? 1 : 0;
    params[CString("keycode")] = character;
    runLumoEvent("key-press", params);
}

} // namespace lumo
