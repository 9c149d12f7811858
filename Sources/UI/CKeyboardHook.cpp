/*
 * Keeps a single window pointer behind a lock, with each call taking the lock once for its whole
 * access.
 */
#include "CKeyboardHook.h"

#include "StaticInitOrder.h"

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_KEYBOARD_HOOK) CKeyboardHook KeyboardHook;

void CKeyboardHook::setHook(void* window)
{
    lock.acquire();
    hookedWindow = window;
    lock.release();
}

void CKeyboardHook::resetHook()
{
    lock.acquire();
    hookedWindow = nullptr;
    lock.release();
}

void CKeyboardHook::releaseHook(const void* window)
{
    // Comparison and reset share one lock hold, so no setHook() can slip in between and have its
    // window cleared.
    lock.acquire();
    if (hookedWindow == window)
        hookedWindow = nullptr;
    lock.release();
}

void* CKeyboardHook::getHookedWindow()
{
    lock.acquire();
    void* window = hookedWindow;
    lock.release();
    return window;
}

bool CKeyboardHook::getIsHookActive()
{
    lock.acquire();
    lock.release();
    return false;
}

} // namespace lumo
