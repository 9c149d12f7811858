#pragma once
// The window-drag handle ("ui:window-drag"): a frame that moves the in-editor window it belongs
// to while the user presses on it and drags, when the window's root view is
// "is-window-draggable"; the release asks the renderer to keep the window on the screen. The
// press, move and release commands of the view run as on any view, except that moves run
// theirs only while dragging. Without a renderer the handle only runs its commands.
#include "CDragInfo.h"
#include "CFrame.h"
#include "CTarget.h"

namespace lumo {

class CWinDrag : public CFrame {
public:
    static constexpr const char* Tag = "ui:window-drag";

    static CObject* create();

    long init() override;
    // A drag under way when the handle goes ends first, giving the pointer state back.
    void performRelease() override;
    long onMousePress(CAttributeMap& params) override;
    long onMouseMove(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;

    bool getIsDraggable() const { return isDraggable; }
    bool getIsDragging() const { return isDragging; }
    const CDragInfo& getDragInfo() const { return dragInfo; }

protected:
    CDragInfo dragInfo;
    bool isDraggable = false;
    bool isDragging = false;
    CPoint windowStart;
    CTarget<CObject*> window;
};

} // namespace lumo
