#pragma once
// The editor's content view: the native view that shows a window renderer's sectors and takes
// its input. It sits in the host's view (an embedded editor) or fills a window of the editor's
// own (CEditorWindow).
//
// While the renderer counts on it, a view that leaves its tree without the renderer taking it
// out (the host dropped it) runs "close-window" on the renderer, once. Drawing a rectangle
// sends "paint" with it, turned top-down. UI thread only.
#include "CAttribute.h"
#include "CMap.h"
#include "CString.h"
#include "NativeView.h"

namespace lumo {

class CWindowRenderer;

class CEditorContentView : public NativeView {
public:
    explicit CEditorContentView(const NativeRect& frame);
    ~CEditorContentView() override;

    // Binds the view to its renderer: no buttons held, no tracking area, a drop closes.
    void initLumoWindow(CWindowRenderer* renderer);
    // The renderer takes the view out itself from now on: a drop runs nothing.
    void setDontNeedDestroyLumoWindow();
    bool getNeedDestroyLumoWindow() const { return needDestroyLumoWindow; }
    bool isOpaque() const { return true; }
    // Once in its window or host view: a tracking area over the bounds.
    void viewDidMoveToWindow();
    // The tracking area follows the bounds.
    void updateTrackingAreaSize();
    int getTrackingAreaId() const { return trackingArea; }
    CWindowRenderer* getLumoWindow() const { return lumoWindow; }

    // Runs the renderer's event; an error is printed and dropped.
    void runLumoEvent(const char* name);
    void runLumoEvent(const char* name, CMap<CString, CAttribute>& params);

    void draw(const NativeRect& rect) override;

private:
    void onDropped();

    bool isButtonL = false;
    bool isButtonR = false;
    bool needDestroyLumoWindow = false;
    int trackingArea = 0;
    CWindowRenderer* lumoWindow = nullptr;
};

} // namespace lumo
