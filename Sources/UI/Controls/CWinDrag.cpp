#include "CWinDrag.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CWinDrag")

namespace lumo {

CObject* CWinDrag::create()
{
    return new CWinDrag;
}

long CWinDrag::init()
{
    if (long error = CFrame::init())
        return LUMO_ERROR_PASS(error, getFullName());
    if (rootViewTyped != nullptr) {
        // By the root's attribute, read at each use: the renderer writes its name there when it
        // initialises, after a root view's own init, so a name taken now would be empty.
        window.bindRequired(rootViewTyped, CString(), CString(), this, CString("window"));
        isDraggable = rootViewTyped->getIsWindowDraggable();
    }
    return 0;
}

void CWinDrag::performRelease()
{
    dragInfo.stop();
    isDragging = false;
    CFrame::performRelease();
}

long CWinDrag::onMousePress(CAttributeMap& params)
{
    if (long error = CFrame::onMousePress(params))
        return LUMO_ERROR_PASS(error, getFullName());
    CObject* renderer = isDraggable ? window.get() : nullptr;
    if (renderer == nullptr)
        return 0;
    isDragging = true;
    windowStart = CPoint(renderer->getDoubleAttribute(CString("actual-x")),
                         renderer->getDoubleAttribute(CString("actual-y")));
    if (long error = dragInfo.start(this, nullptr, false, false, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWinDrag::onMouseMove(CAttributeMap& params)
{
    if (!isDragging || !isDraggable)
        return 0;
    if (long error = CFrame::onMouseMove(params))
        return LUMO_ERROR_PASS(error, getFullName());
    dragInfo.update(false);
    CObject* renderer = window.get();
    if (renderer == nullptr)
        return 0;
    const CPoint& moved = dragInfo.points[0].position;
    // Both coordinates first, then one move of the window.
    if (long error = renderer->setAttribute(CString("x"), windowStart.x + dragInfo.scale * moved.x, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = renderer->setAttribute(CString("y"), windowStart.y + dragInfo.scale * moved.y, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWinDrag::onMouseRelease(CAttributeMap& params)
{
    if (long error = CFrame::onMouseRelease(params))
        return LUMO_ERROR_PASS(error, getFullName());
    // The tracker stops listening to the pointer with the drag it followed.
    dragInfo.stop();
    if (!isDraggable)
        return 0;
    isDragging = false;
    if (CObject* renderer = window.get())
        if (long error = renderer->runEvent(CString("constrain-window")))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
