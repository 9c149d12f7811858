#pragma once
// The keyboard hook: names the one window whose content view takes key strokes; every other
// window passes its keys on to the host. The window manager hands it to the window whose view
// gains the keyboard focus and releases it when the focus goes; a window's native side going
// releases it too, unless the window is a helper window. The hook is one for the process while
// every editor has its own focus: a window releases it only when it names that window, so that
// an editor closing (or losing its focus) never takes the keys from another editor's field.
//
// The hooked window is only stored and compared, never used through the pointer, so a window
// gone without a reset names nothing that could be reached. The lock is held for the single
// read or write; all users run on the UI thread today.
#include "CSyncObject.h"

namespace lumo {

class CKeyboardHook {
public:
    CKeyboardHook() = default;
    CKeyboardHook(const CKeyboardHook&) = delete;
    CKeyboardHook& operator=(const CKeyboardHook&) = delete;

    void setHook(void* window);
    void resetHook();
    // Resets the hook when it names that window; another window's hook stays.
    void releaseHook(const void* window);
    void* getHookedWindow();
    // No system-wide hook exists on this platform: always false.
    bool getIsHookActive();

private:
    CSyncObject lock;
    void* hookedWindow = nullptr;
};

// Built at load before any window can exist, gone at unload.
extern CKeyboardHook KeyboardHook;

} // namespace lumo
