#pragma once
// The window renderer ("ui:window-renderer"): turns one view tree into one window. Its parent is
// the window's root view, whose "window" attribute holds the renderer's full name.
//
// Only what the window manager reads is here so far: the root view and its sector map, the
// native window and the actual origin (top-down screen points), the flags the registry and
// the hit test read, the unique name and the window's place in the front-to-back order.
// Creating, rendering and closing windows complete this class.
#include "CObject.h"

#include <memory>

namespace lumo {

class CSectorMap;
class CViewInterface;
class NativeWindow;

class CWindowRenderer : public CObject {
public:
    static constexpr const char* Tag = "ui:window-renderer";

    static CObject* create();

    // The root view: the renderer's parent, when that is a view.
    CViewInterface* getRootView() const;
    CObject* getRootViewObject() const;

    CSectorMap* getSectorMap() const { return sectorMap; }
    void setSectorMap(CSectorMap* map) { sectorMap = map; }

    // The borderless window of its own; null for a view embedded in a host's view.
    const std::shared_ptr<NativeWindow>& getOwnWindow() const { return ownWindow; }
    void setOwnWindow(std::shared_ptr<NativeWindow> window) { ownWindow = std::move(window); }

    // The window's screen origin, top-down from the main display's top-left.
    double getActualX() const { return actualX; }
    double getActualY() const { return actualY; }
    void setActualOrigin(double x, double y)
    {
        actualX = x;
        actualY = y;
    }
    // Brings the actual origin in line with the native window; with actualOnly nothing else.
    long updateWindowOrigin(bool actualOnly);
    // The width and height of the root view's clip rectangle; zero without a root view.
    void getWindowSize(double& width, double& height) const;

    const CString& getUniqueName() const { return uniqueName; }
    void setUniqueName(const CString& name) { uniqueName = name; }
    bool getIsEmbedded() const { return isEmbedded; }
    void setIsEmbedded(bool embedded) { isEmbedded = embedded; }
    bool getIsClosePending() const { return isClosePending; }
    void setIsClosePending(bool pending) { isClosePending = pending; }
    // The renderer's own "is-blocked" (the product links it to the root view's).
    bool getIsBlocked() const { return getBoolAttribute(CString("is-blocked")); }

    // Whether this window lies behind the other on screen; true when either has no window of
    // its own in the window system's order.
    bool isBelowWindow(const CWindowRenderer* other) const;

private:
    std::shared_ptr<NativeWindow> ownWindow;
    CSectorMap* sectorMap = nullptr;
    CString uniqueName;
    double actualX = 0.0;
    double actualY = 0.0;
    bool isEmbedded = false;
    bool isClosePending = false;
};

} // namespace lumo
