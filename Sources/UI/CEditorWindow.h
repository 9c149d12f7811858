#pragma once
// A borderless window of the editor's own, for every window that is not embedded in a host's
// view: it has a shadow, is never shown again once destroyed, and fills itself with one
// CEditorContentView, which is the first to get keys. A popup's window never becomes the key
// window. UI thread only.
#include "NativeWindow.h"

#include <memory>

namespace lumo {

class CEditorContentView;
class CWindowRenderer;

class CEditorWindow {
public:
    explicit CEditorWindow(std::shared_ptr<NativeWindow> window);
    ~CEditorWindow();
    CEditorWindow(const CEditorWindow&) = delete;
    CEditorWindow& operator=(const CEditorWindow&) = delete;

    // Makes the content view for the renderer and sets the window up around it.
    void initLumoWindow(CWindowRenderer* renderer, bool popupWindow);
    // Above the other windows of the editor.
    void makeModalLumoWindow();
    bool canBecomeKeyWindow() const { return !isPopupWindow; }
    bool worksWhenModal() const { return true; }
    // Takes the content view out and closes the window.
    void destroyLumoWindow();

    const std::shared_ptr<NativeWindow>& native() const { return window; }
    const std::shared_ptr<CEditorContentView>& content() const { return contentView; }
    bool getIsPopupWindow() const { return isPopupWindow; }

private:
    std::shared_ptr<NativeWindow> window;
    std::shared_ptr<CEditorContentView> contentView;
    bool isPopupWindow = false;
};

} // namespace lumo
