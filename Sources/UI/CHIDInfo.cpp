/*
 * Fills the shared input state from one of two sources: the live device through the window system,
 * or the parameters of an input record. A mouse record passes through the key-event update for its
 * modifier keys, so both kinds of record read them alike.
 */
#include "CHIDInfo.h"

#include "EventParams.h"
#include "NativeModifiers.h"
#include "WindowSystem.h"

namespace lumo {

void CHIDInfo::updateFromCurrentState(bool updatePosition, bool updateLastPosition)
{
    updateFromCurrentState(WindowSystem::current(), updatePosition, updateLastPosition);
}

void CHIDInfo::updateFromCurrentState(const WindowSystem* system, bool updatePosition, bool updateLastPosition)
{
    // Without a window system the flags become 0, so all modifiers and buttons below read as
    // released while x and y keep their values.
    const uint32_t modifiers = system != nullptr ? system->pointer().modifierFlags() : 0;
    if (updatePosition && system != nullptr) {
        x = system->pointer().location().x;
        y = system->pointer().location().y;
    }
    isAlt = (modifiers & NativeModifiers::Option) != 0;
    isCtrl = (modifiers & NativeModifiers::Command) != 0;
    isShift = (modifiers & NativeModifiers::Shift) != 0;
    isButtonL = system != nullptr && system->pointer().isButtonDown(0);
    isButtonR = system != nullptr && system->pointer().isButtonDown(1);
    // The last position moves only together with a new one; updateLastPosition alone has no
    // effect.
    if (updatePosition && updateLastPosition) {
        lastX = x;
        lastY = y;
    }
}

void CHIDInfo::updateFromKeyEvent(CMap<CString, CAttribute>& params)
{
    isAlt = paramBool(params, "is-alt");
    isCtrl = paramBool(params, "is-ctrl");
    isShift = paramBool(params, "is-shift");
}

void CHIDInfo::updateFromMouseEvent(CMap<CString, CAttribute>& params)
{
    x = paramDouble(params, "x");
    y = paramDouble(params, "y");
    isButtonL = paramBool(params, "is-button-l");
    isButtonR = paramBool(params, "is-button-r");
    updateFromKeyEvent(params);
    // After this the previous position is gone, so a caller that needs the distance moved must
    // take it before the call.
    lastX = x;
    lastY = y;
}

} // namespace lumo
