#include "CHIDInfo.h"

#include "NativeModifiers.h"
#include "WindowSystem.h"

namespace lumo {

namespace {

bool readBool(CMap<CString, CAttribute>& params, const char* name)
{
    auto* node = params.findNode(CString(name));
    return node != nullptr && node->value.getBool(false);
}

double readDouble(CMap<CString, CAttribute>& params, const char* name)
{
    auto* node = params.findNode(CString(name));
    return node != nullptr ? node->value.getDouble(0.0) : 0.0;
}

} // namespace

void CHIDInfo::updateFromCurrentState(bool updatePosition, bool updateLastPosition)
{
    updateFromCurrentState(WindowSystem::current(), updatePosition, updateLastPosition);
}

void CHIDInfo::updateFromCurrentState(const WindowSystem* system, bool updatePosition, bool updateLastPosition)
{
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
    if (updatePosition && updateLastPosition) {
        lastX = x;
        lastY = y;
    }
}

void CHIDInfo::updateFromKeyEvent(CMap<CString, CAttribute>& params)
{
    isAlt = readBool(params, "is-alt");
    isCtrl = readBool(params, "is-ctrl");
    isShift = readBool(params, "is-shift");
}

void CHIDInfo::updateFromMouseEvent(CMap<CString, CAttribute>& params)
{
    x = readDouble(params, "x");
    y = readDouble(params, "y");
    isButtonL = readBool(params, "is-button-l");
    isButtonR = readBool(params, "is-button-r");
    updateFromKeyEvent(params);
    lastX = x;
    lastY = y;
}

} // namespace lumo
