/*
 * Ties a native window to the content view made for a renderer, and on destruction takes the view
 * out before closing the window.
 */
#include "CEditorWindow.h"

#include "CEditorContentView.h"
#include "NativeView.h"

namespace lumo {

CEditorWindow::CEditorWindow(std::shared_ptr<NativeWindow> nativeWindow) : window(std::move(nativeWindow)) {}

CEditorWindow::~CEditorWindow() = default;

void CEditorWindow::initLumoWindow(CWindowRenderer* renderer, bool popupWindow)
{
    isPopupWindow = popupWindow;
    // canBecomeKeyWindow reads isPopupWindow, so the flag has to be set first.
    window->setCanBecomeKey(canBecomeKeyWindow());
    window->setHasShadow(true);
    // Without a content view to measure, the new view starts at 0,0 with the window's frame size.
    const NativeRect bounds = window->contentView() ? window->contentView()->bounds()
                                                    : NativeRect{0.0, 0.0, window->frame().width, window->frame().height};
    auto view = std::make_shared<CEditorContentView>(bounds);
    view->initLumoWindow(renderer);
    window->setContentView(view);
    window->setFocusView(view.get());
    contentView = std::move(view);
}

void CEditorWindow::makeModalLumoWindow()
{
    window->setLevel(WindowLevel::PopUpMenu);
}

void CEditorWindow::destroyLumoWindow()
{
    // Null until initLumoWindow has run.
    if (contentView)
        contentView->removeFromSuperview();
    window->close();
}

} // namespace lumo
