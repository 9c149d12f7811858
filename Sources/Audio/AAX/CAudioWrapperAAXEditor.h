#pragma once
// The plug-in's editor as the host sees it. When the host gives it a view it builds an editor
// root, hands it the instance's engine root and the host's view, and loads the embedded editor
// description into it; the editor then reaches the engine only through the messaging
// connectors. It answers the host's size questions and follows the instance's window-size
// notification. Main thread only.
#include "PlugInEffectGUI.h"

namespace lumo {

class CAudioWrapperAAX;
class CObject;
class CWindowRenderer;

class CAudioWrapperAAXEditor : public PlugInEffectGUI {
public:
    // The text the editor shows for "{plugin-tech}": the host interface this build binds to.
    static constexpr const char* PluginTech = "Dravel host interface (Linux)";

    // The factory of the description.
    static HostEffectGUI* Create();

    CAudioWrapperAAXEditor() = default;
    ~CAudioWrapperAAXEditor() override;

    HostResult NotificationReceived(HostTypeId type, const void* data, uint32_t size) override;
    HostResult GetViewSize(HostPoint* size) const override;

    CObject* getEditorRoot() const { return editorRoot; }
    CObject* getEngineRoot() const { return engineRoot; }
    CWindowRenderer* getWindowRenderer() const { return windowRenderer; }

protected:
    void CreateViewContents() override { }
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    void releaseEditorRoot();
    // The instance's scale as stored, lowered until the editor fits the visible part of the
    // main screen; report logs a lowered scale once, when the editor opens.
    static void fitVisualScale(CAudioWrapperAAX& instance, bool report);

    CObject* engineRoot = nullptr;
    CObject* editorRoot = nullptr;
    CWindowRenderer* windowRenderer = nullptr;
};

} // namespace lumo
