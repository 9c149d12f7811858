/*
 * Builds the editor's object tree inside the view the host supplies and lets it go when that view
 * is deleted. Creation runs in a fixed order: root object, attributes, visual scale, then the XML
 * description, in which the main window's renderer is looked up. A failed load or a missing
 * renderer releases the root again, so windowRenderer is set only while editorRoot is. Size
 * answers and the scale come from the plug-in instance, reached by a cast that can yield null.
 */
#include "CAudioWrapperAAXEditor.h"

#include "CAppDataLocal.h"
#include "CApplication.h"
#include "CAudioWrapperAAX.h"
#include "CConsole.h"
#include "CLocalSettings.h"
#include "CObject.h"
#include "CParamInterfaceUni.h"
#include "CWindowRenderer.h"
#include "ErrorCodes.h"

#include <cstring>

namespace lumo {

HostEffectGUI* CAudioWrapperAAXEditor::Create()
{
    return new CAudioWrapperAAXEditor;
}

CAudioWrapperAAXEditor::~CAudioWrapperAAXEditor()
{
    releaseEditorRoot();
}

// Both members are cleared before the root is released, so a nested call during the release finds
// null and cannot release the root twice. Calling it with no root is harmless.
void CAudioWrapperAAXEditor::releaseEditorRoot()
{
    windowRenderer = nullptr;
    if (editorRoot != nullptr) {
        CObject* root = editorRoot;
        editorRoot = nullptr;
        root->release();
    }
}

void CAudioWrapperAAXEditor::CreateViewContainer()
{
    // A second call while an editor exists keeps that editor.
    if (editorRoot != nullptr)
        return;
    auto* instance = dynamic_cast<CAudioWrapperAAX*>(GetEffectParameters());
    engineRoot = instance != nullptr ? instance->getAudioRoot() : nullptr;

    CObject* root = nullptr;
    if (long error = CApplication::initRootObject(root, CString())) {
        echoErrorChain(error);
        return;
    }
    releaseEditorRoot();
    editorRoot = root;

    // The first attribute carries the address of the engineRoot member, not the engine root
    // itself, so a reader has to dereference it once. All three are set before any error is looked
    // at, and an error is logged without stopping the build.
    const long errors[] = {
        root->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                           static_cast<void*>(&engineRoot), true),
        // The host's native view, which the main window embeds into.
        root->setAttribute(CString("ParentWindow"), GetViewContainerPtr(), true),
        root->setAttribute(CString("plugin-tech"), CString(PluginTech), true),
    };
    for (long error : errors)
        if (error != 0)
            echoErrorChain(error);
    // The editor draws at the scale the host's view was sized for, kept on the view's screen.
    if (instance != nullptr) {
        fitVisualScale(*instance, true);
        if (long error = root->setAttribute(CString("VisualScale"), instance->getVisualScale(), true))
            echoErrorChain(error);
    }

    // Loading comes after the attributes and the scale, so that they are in place when the
    // description is read.
    if (long error = root->loadXMLData(CString("UserInterface.xml"), false)) {
        echoErrorChain(error);
        releaseEditorRoot();
        return;
    }
    // An editor without its main window shows nothing and is let go.
    windowRenderer = dynamic_cast<CWindowRenderer*>(root->findObject(CString("ui.main-window.window-renderer")));
    if (windowRenderer == nullptr)
        releaseEditorRoot();
}

void CAudioWrapperAAXEditor::DeleteViewContainer()
{
    releaseEditorRoot();
}

// Without a desktop rectangle there is nothing to fit to, and the scale is updated without limits.
// With a stored scale of 2 and a fitted one of 1.5, a reporting call logs the reduction; equal
// scales log nothing. The editor's size at the fitted scale then picks the message.
void CAudioWrapperAAXEditor::fitVisualScale(CAudioWrapperAAX& instance, bool report)
{
    CRectangle desktop;
    if (!CWindowRenderer::mainDesktopRect(desktop)) {
        instance.updateVisualScale();
        return;
    }
    instance.updateVisualScale(desktop.width, desktop.height);
    const double stored = CLocalSettings::usableScale(CLocalSettings::getScaleTextFrom(AppDataLocal));
    if (!report || !(instance.getVisualScale() < stored))
        return;
    if (instance.getEditorWidth() <= desktop.width && instance.getEditorHeight() <= desktop.height)
        CConsole::log(CString(), "Editor scale %g does not fit on the screen's %g x %g: using %g", stored,
                      desktop.width, desktop.height, instance.getVisualScale());
    else
        CConsole::log(CString(), "Editor scale %g does not fit on the screen's %g x %g: using %g, the smallest "
                      "offered, which does not fit either", stored, desktop.width, desktop.height,
                      instance.getVisualScale());
}

HostResult CAudioWrapperAAXEditor::GetViewSize(HostPoint* size) const
{
    if (size == nullptr)
        return HostResults::BadArgument;
    auto* instance = dynamic_cast<CAudioWrapperAAX*>(GetEffectParameters());
    if (instance == nullptr)
        return PlugInEffectGUI::GetViewSize(size);
    // The scale is fitted again before the size is read, so the answer matches the current
    // desktop. Reporting is off to keep repeated questions out of the log.
    fitVisualScale(*instance, false);
    size->horizontal = static_cast<float>(instance->getEditorWidth());
    size->vertical = static_cast<float>(instance->getEditorHeight());
    return HostResults::Ok;
}

HostResult CAudioWrapperAAXEditor::NotificationReceived(HostTypeId type, const void* data, uint32_t size)
{
    // The payload is two int32 values, width then height, hence the 8 bytes; any other size goes
    // to the base class. It is copied out because the host's pointer need not be aligned for
    // int32.
    if (type == CAudioWrapperAAX::WindowSizeNotification && size == 8 && data != nullptr) {
        int32_t payload[2];
        std::memcpy(payload, data, sizeof payload);
        if (HostViewContainer* container = GetViewContainer()) {
            HostPoint wanted;
            wanted.horizontal = static_cast<float>(payload[0]);
            wanted.vertical = static_cast<float>(payload[1]);
            container->SetViewSize(wanted);
        }
        return HostResults::Ok;
    }
    return PlugInEffectGUI::NotificationReceived(type, data, size);
}

} // namespace lumo
