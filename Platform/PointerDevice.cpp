/*
 * Keeps the held buttons as a bit mask and the cursor's hide depth, and appends a PointerCall for
 * each warp, follow change, hide and show. Button changes are not recorded.
 */
#include "PointerDevice.h"

namespace lumo {

bool PointerDevice::isButtonDown(int button) const
{
    return button >= 0 && button <= MaxButton && (buttons_ >> button) & 1u;
}

void PointerDevice::setButtonDown(int button, bool down)
{
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined, so such buttons
    // are ignored.
    if (button < 0 || button > MaxButton)
        return;
    const std::uint32_t bit = 1u << button;
    buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
}

void PointerDevice::warp(NativePoint location)
{
    location_ = location;
    calls_.push_back({PointerCall::Warp, location, false});
}

void PointerDevice::setFollowsMouse(bool follows)
{
    follows_ = follows;
    calls_.push_back({PointerCall::FollowMouse, {}, follows});
}

void PointerDevice::hideCursor()
{
    ++hideDepth_;
    calls_.push_back({PointerCall::HideCursor, {}, false});
}

void PointerDevice::showCursor()
{
    if (hideDepth_ > 0)
        --hideDepth_;
    calls_.push_back({PointerCall::ShowCursor, {}, false});
}

} // namespace lumo
