/*
 * Keeps a popup or helper window tied to the window it hangs from and closes it when that tie
 * breaks. A popup change resolves names from the event parameters and stores them in the shared
 * data, from which the other handlers read them back. Losing activation only sets the
 * "popup-deactivated" mark; a later activation may clear it, and the deactivation timer closes the
 * popup if the mark still stands. A second timer closes popups and helpers once their anchor
 * window has moved.
 */
#include "CWindowRenderer.h"

#include "CEditorContentView.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "DoubleEpsilon.h"
#include "NativeWindow.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CWindowRendererPopups")

namespace lumo {

// ---- Activation and closing ----

long CWindowRenderer::onActivateWindow()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CWindowRenderer* popup = manager->getPopupWindow();
    if (popup == nullptr)
        return 0;
    // A window opened from inside the popup hangs below the popup's root view: activating it
    // keeps the popup as much as activating the popup itself.
    const CObject* popupView = popup->getRootViewObject();
    const CObject* mine = getRootViewObject();
    if (popup != this && !(mine != nullptr && popupView != nullptr && mine->descendsFromOrEqual(popupView)))
        return 0;
    // Clearing the mark before the deactivation timer next looks at it keeps the popup open when
    // the focus only moved between the popup and a window opened from it.
    if (const long error = popup->setAttribute(CString("popup-deactivated"), 0, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onDeactivateWindow()
{
    CWindowSharedData* manager = windowManager.get();
    // Only the current popup marks itself, so a window opened from inside it can lose activation
    // without touching the mark.
    if (manager == nullptr || manager->getPopupWindow() != this)
        return 0;
    if (const long error = setAttribute(CString("popup-deactivated"), 1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onDeactivateTimer()
{
    if (!getBoolAttribute(CString("popup-deactivated")))
        return 0;
    if (const long error = runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Popups ----

long CWindowRenderer::onPopupChanged(CAttributeMap& params)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    // A missing parameter, an empty name and a name that finds nothing all give null.
    auto resolve = [this, &params](const char* key) -> CObject* {
        CAttribute* value = valueOf(params, CString(key));
        if (value == nullptr)
            return nullptr;
        const CString name = value->getString();
        return name.isEmpty() ? nullptr : findObjectInternal(name);
    };
    CObject* opener = resolve("opener");
    CObject* popupView = resolve("popup");
    CWindowRenderer* popupWindow = nullptr;
    if (popupView != nullptr) {
        const CString& windowName = popupView->getStringAttribute(CString("window"));
        // The parameter names the popup's view, and the view's "window" attribute names its
        // window. If either step fails, null is stored below, which makes the shared data forget
        // the previous popup.
        if (!windowName.isEmpty())
            popupWindow = dynamic_cast<CWindowRenderer*>(findObjectInternal(windowName));
    }
    manager->setPopupWindow(opener, popupWindow);
    return 0;
}

long CWindowRenderer::onPopupClose()
{
    CWindowSharedData* manager = windowManager.get();
    CWindowRenderer* popup = manager != nullptr ? manager->getPopupWindow() : nullptr;
    if (popup == nullptr)
        return 0;
    if (const long error = popup->runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onPopupPositionTimer()
{
    CWindowSharedData* manager = windowManager.get();
    CWindowRenderer* anchor = nullptr;
    // A popup follows the window that shows its opener, a helper follows its parent; with both
    // flags set the popup rule wins.
    if (isPopupWindow) {
        CView* opener = manager != nullptr ? dynamic_cast<CView*>(manager->getPopupOpener()) : nullptr;
        if (opener == nullptr)
            return 0;
        anchor = opener->getWindowRenderer();
    } else if (isHelperWindow) {
        anchor = getParentWindow();
    } else {
        return 0;
    }
    if (anchor == nullptr || !anchor->isWindowCreated || !anchor->contentView)
        return 0;
    const NativeWindow* native = anchor->contentView->window();
    if (native == nullptr)
        return 0;
    const NativeRect frame = native->frame();
    const double x = frame.x;
    // The top edge is compared, not the native bottom edge, so resizing downward is no move: y 100
    // with height 400 and y 50 with height 450 both give 500 before the flip.
    const double y = flipY(frame.y + frame.height);
    // Whether the anchor was taken is kept apart from its value, so that an anchor seen first
    // at (0, 0) still counts its first move.
    if (!isPopupAnchorTaken) {
        popupAnchorX = x;
        popupAnchorY = y;
        isPopupAnchorTaken = true;
    }
    if (std::fabs(x - popupAnchorX) <= DoubleEpsilon && std::fabs(y - popupAnchorY) <= DoubleEpsilon)
        return 0;
    if (isHelperWindow) {
        // The parent's loss of focus must not keep the helper detached from it: logged, and
        // the helper closes all the same.
        if (const long error = anchor->runEvent(CString("focus-lost")))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    if (const long error = runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
