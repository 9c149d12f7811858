#include "CEditorContentView.h"

#include "CWindowRenderer.h"

LUMO_SOURCE_FILE("Sources/UI/CEditorContentView")

namespace lumo {

CEditorContentView::CEditorContentView(const NativeRect& frame) : NativeView(frame) {}

CEditorContentView::~CEditorContentView()
{
    // The base destructor would run the handler after this part of the view is gone: a drop
    // that still counts is taken here.
    if (hasDroppedHandler()) {
        clearDroppedHandler();
        onDropped();
    }
    if (trackingArea != 0)
        removeTrackingArea(trackingArea);
}

void CEditorContentView::initLumoWindow(CWindowRenderer* renderer)
{
    isButtonL = false;
    isButtonR = false;
    needDestroyLumoWindow = true;
    trackingArea = 0;
    lumoWindow = renderer;
    setDroppedHandler([this] { onDropped(); });
}

void CEditorContentView::setDontNeedDestroyLumoWindow()
{
    needDestroyLumoWindow = false;
    clearDroppedHandler();
}

void CEditorContentView::onDropped()
{
    if (!needDestroyLumoWindow)
        return;
    needDestroyLumoWindow = false;
    runLumoEvent("close-window");
}

void CEditorContentView::viewDidMoveToWindow()
{
    if (trackingArea != 0)
        removeTrackingArea(trackingArea);
    trackingArea = addTrackingArea(bounds(), CWindowRenderer::TrackingOptions);
}

void CEditorContentView::updateTrackingAreaSize()
{
    if (trackingArea == 0)
        return;
    removeTrackingArea(trackingArea);
    trackingArea = addTrackingArea(bounds(), CWindowRenderer::TrackingOptions);
}

void CEditorContentView::runLumoEvent(const char* name)
{
    if (lumoWindow == nullptr)
        return;
    if (const long error = lumoWindow->runEvent(CString(name)))
        echoErrorChain(LUMO_ERROR_PASS(error, CString::EmptyString));
}

void CEditorContentView::runLumoEvent(const char* name, CMap<CString, CAttribute>& params)
{
    if (lumoWindow == nullptr)
        return;
    if (const long error = lumoWindow->runEvent(CString(name), params))
        echoErrorChain(LUMO_ERROR_PASS(error, CString::EmptyString));
}

void CEditorContentView::draw(const NativeRect& rect)
{
    CMap<CString, CAttribute> params;
    params[CString("x")] = rect.x;
    params[CString("y")] = bounds().height - (rect.y + rect.height);
    params[CString("width")] = rect.width;
    params[CString("height")] = rect.height;
    runLumoEvent("paint", params);
}

} // namespace lumo
