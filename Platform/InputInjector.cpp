/*
 * Turns scripted input into native events but keeps no input state of its own. Each event takes
 * its modifiers, and each mouse event its location, from the window system's pointer device, so
 * what setModifiers and moveTo leave there shapes later presses, wheel turns and keys.
 */
#include "InputInjector.h"

#include "WindowSystem.h"

namespace lumo {

namespace {

NativeMouseEvent mouseEvent(const PointerDevice& pointer, MouseEventKind kind, int button, int clickCount)
{
    NativeMouseEvent event;
    event.kind = kind;
    event.button = button;
    event.clickCount = clickCount;
    event.modifierFlags = pointer.modifierFlags();
    event.screenLocation = pointer.location();
    return event;
}

} // namespace

void InputInjector::setModifiers(std::uint32_t flags)
{
    system_.pointer().setModifierFlags(flags);
}

void InputInjector::moveTo(double x, double y)
{
    PointerDevice& pointer = system_.pointer();
    pointer.setLocation({x, y});
    // Sent as Move even while a button is held; InputRouter::move makes a Drag of it during a
    // capture.
    system_.deliverMouse(mouseEvent(pointer, MouseEventKind::Move, 0, 0));
}

void InputInjector::press(int button, int clickCount)
{
    PointerDevice& pointer = system_.pointer();
    pointer.setButtonDown(button, true);
    system_.deliverMouse(mouseEvent(pointer, MouseEventKind::Press, button, clickCount));
}

void InputInjector::release(int button, int clickCount)
{
    PointerDevice& pointer = system_.pointer();
    pointer.setButtonDown(button, false);
    system_.deliverMouse(mouseEvent(pointer, MouseEventKind::Release, button, clickCount));
}

void InputInjector::click(double x, double y, int button, int clickCount)
{
    // The move comes first because press takes its location from the pointer. A clickCount of 2
    // sends one press and release marked 2, not two clicks.
    moveTo(x, y);
    press(button, clickCount);
    release(button, clickCount);
}

void InputInjector::wheel(double deltaY)
{
    NativeMouseEvent event = mouseEvent(system_.pointer(), MouseEventKind::Wheel, 0, 0);
    event.deltaY = deltaY;
    system_.deliverMouse(event);
}

void InputInjector::key(std::uint16_t keyCode, const std::u16string& characters)
{
    NativeKeyEvent event;
    event.keyCode = keyCode;
    event.characters = characters;
    event.modifierFlags = system_.pointer().modifierFlags();
    system_.deliverKey(event);
}

} // namespace lumo
