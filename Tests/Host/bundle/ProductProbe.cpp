// The entry points of ProductProbe.h, compiled into a bundle that is otherwise the product.
#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CAudioInterfaceClient.h"
#include "CGlobalSettings.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CParamBridge.h"
#include "CSharedAttribute.h"
#include "CUIParam.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "EditorTreeAccess.h"
#include "ProductProbe.h"

#include <cstdio>
#include <string>

namespace {

using namespace lumo;

// "name=value;name=value" as event parameters; pieces without exactly one "=" are skipped.
CObject::CAttributeMap probeAttributes(const char* text)
{
    // The first split yields the pairs and the second cuts each pair at "=". From "a=1;b;c=2=3"
    // only a is kept, because "b" gives one part and "c=2=3" gives three, so a value cannot itself
    // contain "=" or ";".
    CObject::CAttributeMap map;
    CStructArray<CString, 32> pairs;
    CString(text).split(pairs, ';', true, true);
    for (int i = 0; i < pairs.getCount(); ++i) {
        CStructArray<CString, 32> parts;
        pairs[i].split(parts, '=', false, true);
        if (parts.getCount() == 2)
            map[parts[0]] = parts[1];
    }
    return map;
}

// Resolves a full name from the editor's root, and gives null for a null path, a missing root or a
// name that is not in the tree. The entry points can therefore pass an unchecked path and put the
// result straight into a dynamic_cast, where null stays null, and test once at the end.
CObject* productObject(HostEffectGUI* editor, const char* path)
{
    CObject* root = bundleprobe::editorRoot(editor);
    return root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
}

} // namespace

// The return value only separates null arguments from usable ones. A path with nothing there, an
// object of another type and a param without a bridge all return true with found 0 and the other
// fields at their defaults, so a caller has to read found before the values.
extern "C" __attribute__((visibility("default"))) bool DravelProductParam(lumo::HostEffectGUI* editor, const char* path,
                                                                        DravelProductParamState* state)
{
    if (editor == nullptr || path == nullptr || state == nullptr)
        return false;
    *state = DravelProductParamState{};
    auto* param = dynamic_cast<CUIParam*>(productObject(editor, path));
    CParamBridge* bridge = param != nullptr ? param->getBridge() : nullptr;
    if (bridge == nullptr)
        return true;
    state->found = 1;
    state->active = param->isActive() ? 1 : 0;
    // An inactive param keeps uiParam at -1, while the bridge's value below is read either way. A
    // test can thus tell "not active" from a normalised value.
    if (param->isActive())
        state->uiParam = param->getAutomationValue(0, 0)[0];
    CSubDouble held;
    bridge->getAutomationValue(0, 0, held);
    state->bridge = held[0];
    // The undo history belongs to the editor's client, not to the param, so it is looked up by its
    // own full name. Without a client undoEntries stays -1, which differs from the 0 of a client
    // whose history is empty.
    if (auto* client = dynamic_cast<CAudioInterfaceClient*>(productObject(editor, "ui.interface-client"))) {
        const auto& history = client->getUndoHistory();
        state->undoEntries = history.getCount();
        state->undoPosition = client->getUndoHistoryPos();
        // Copies the last entry of the array, not the one at undoPosition: with 3 entries it is
        // index 2, wherever the position stands. An empty history would give index -1, hence the
        // check, and lastUndo then stays an empty string.
        if (history.getCount() > 0)
            bundleprobe::copyText(state->lastUndo, sizeof state->lastUndo, history[history.getCount() - 1]);
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelProductAttr(lumo::HostEffectGUI* editor, const char* path,
                                                                       const char* name, char* text, int size)
{
    CObject* object = productObject(editor, path);
    CAttribute* attr = object != nullptr && name != nullptr ? object->findAttribute(CString(name)) : nullptr;
    if (attr == nullptr || text == nullptr || size <= 0)
        return false;
    // The size check above has to come before this cast, since a negative int would become a huge
    // size_t and copyText would be given a bound far beyond the buffer. When the function returns
    // false, text has not been written.
    bundleprobe::copyText(text, static_cast<size_t>(size), attr->getString());
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelProductSet(lumo::HostEffectGUI* editor, const char* path,
                                                                      const char* name, const char* value)
{
    CObject* object = productObject(editor, path);
    if (object == nullptr || name == nullptr || value == nullptr)
        return false;
    // The setter returns an error number in which 0 means success, so the comparison turns it into
    // the bool of this interface.
    return object->setAttribute(CString(name), CString(value), true) == 0;
}

// ---- Equalizer surface ----
extern "C" __attribute__((visibility("default"))) bool DravelProductSetParamReal(lumo::HostEffectGUI* editor,
                                                                               const char* path, double value)
{
    auto* param = dynamic_cast<CUIParam*>(productObject(editor, path));
    if (param == nullptr)
        return false;
    const long error = param->setRealValue(0, CSubDouble(value), -1);
    // The bool can only say that the write failed, so the error is passed to echoErrorChain first;
    // the event and create entry points below do the same.
    if (error != 0) {
        echoErrorChain(error);
        return false;
    }
    return true;
}
// ---- end ----

extern "C" __attribute__((visibility("default"))) bool DravelProductRunEvent(lumo::HostEffectGUI* editor,
                                                                           const char* path, const char* event,
                                                                           const char* params)
{
    CObject* object = productObject(editor, path);
    if (object == nullptr || event == nullptr || params == nullptr)
        return false;
    // An event without parameters still needs a string, as a null params was refused above. The
    // map is a local that lives until this function returns, so it outlasts the event call.
    CObject::CAttributeMap map = probeAttributes(params);
    const long error = object->runEvent(CString(event), map);
    if (error != 0) {
        echoErrorChain(error);
        return false;
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelProductCreate(lumo::HostEffectGUI* editor,
                                                                         const char* path, const char* tag,
                                                                         const char* name, const char* attrs)
{
    CObject* parent = productObject(editor, path);
    if (parent == nullptr || tag == nullptr || name == nullptr || attrs == nullptr)
        return false;
    CObject::CAttributeMap map = probeAttributes(attrs);
    // Receives the new child from createChild. Success needs both an error of 0 and a pointer
    // here, so a call that reports no error but makes nothing still returns false.
    CObject* made = nullptr;
    const long error = parent->createChild(made, CString(tag), CString(name), false, nullptr, &map);
    if (error != 0) {
        echoErrorChain(error);
        return false;
    }
    return made != nullptr;
}

extern "C" __attribute__((visibility("default"))) bool DravelProductSettings(lumo::HostEffectGUI* editor,
                                                                           DravelProductSettingsState* state)
{
    // As in DravelProductParam, false means null arguments only. An editor whose tree has no
    // settings object returns true with found 0 and every field at -1.
    if (editor == nullptr || state == nullptr)
        return false;
    *state = DravelProductSettingsState{};
    auto* settings = dynamic_cast<CGlobalSettings*>(productObject(editor, "ui.global-settings"));
    if (settings == nullptr)
        return true;
    state->found = 1;
    state->dragPrecision = settings->dragPrecision;
    state->mouseWheelPrecision = settings->mouseWheelPrecision;
    state->shiftKeyPrecision = settings->shiftKeyPrecision;
    state->framesPerSecond = settings->framesPerSecond;
    // The flags travel as ints rather than bools so that a third state fits: 1 and 0 are the
    // setting, and -1 is left when the settings were not found.
    state->isMouseWheelOnLists = settings->isMouseWheelOnLists ? 1 : 0;
    state->isRadialKnobMode = settings->isRadialKnobMode ? 1 : 0;
    state->isShowKnobLabels = settings->isShowKnobLabels ? 1 : 0;
    state->isShowVirtualKeyboard = settings->isShowVirtualKeyboard ? 1 : 0;
    state->isTabletMode = settings->isTabletMode ? 1 : 0;
    return true;
}

// ---- Unresolved names: bridges without their engine parameter, editor-side parameters without
// their bridge or shared attribute ----
namespace {

// Walks the tree depth first and appends to out, so a parent's line comes before those of its
// children. The object moves down with each call while root stays the same, because a shared
// attribute is given by its full name and has to be looked up from the top.
void collectUnresolved(lumo::CObject* root, lumo::CObject* object, std::string& out)
{
    using namespace lumo;
    // The conversions return temporaries that die at the end of the statement. Building a
    // std::string inside that statement copies the characters while the pointer is still valid.
    auto name = [](CObject* o) { return std::string(o->getFullName().convertToASCII().getASCIIPtr()); };
    if (auto* bridge = dynamic_cast<CParamBridge*>(object); bridge != nullptr && !bridge->hasParamInfo())
        out += "bridge " + name(object) + " -> " +
               object->getStringAttribute(CString("param")).convertToASCII().getASCIIPtr() + "\n";
    // The param's mode decides which target is checked: a bridge only in BridgeMode, a shared
    // attribute only in SharedAttributeMode. A param in another mode adds no line, even if neither
    // target exists.
    if (auto* param = dynamic_cast<CUIParam*>(object)) {
        if (param->getMode() == CUIParam::BridgeMode && param->getBridge() == nullptr)
            out += "ui-param " + name(object) + " -> " +
                   object->getStringAttribute(CString("bridge")).convertToASCII().getASCIIPtr() + "\n";
        // An object that exists under this name but is not a CSharedAttribute counts as unresolved
        // too, since the cast then gives null.
        const CString shared = object->getStringAttribute(CString("shared-attribute"));
        if (param->getMode() == CUIParam::SharedAttributeMode &&
            dynamic_cast<CSharedAttribute*>(root->findObject(shared)) == nullptr)
            out += "ui-param " + name(object) + " -> " + shared.convertToASCII().getASCIIPtr() + "\n";
    }
    const CObject::CChildArray& childs = object->getChilds();
    for (int i = 0; i < childs.getCount(); ++i)
        collectUnresolved(root, childs[i].get(), out);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelProductUnresolved(lumo::HostEffectGUI* editor, char* text,
                                                                             int size)
{
    lumo::CObject* root = lumo::bundleprobe::editorRoot(editor);
    if (root == nullptr || text == nullptr || size <= 0)
        return false;
    std::string out;
    collectUnresolved(root, root, out);
    // The names go through "%s" and not in as the format, so a percent sign in one is copied as it
    // is. At most size - 1 characters are written, followed by the terminating zero: a size of 10
    // keeps 9.
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}

// ---- Windows ----
extern "C" __attribute__((visibility("default"))) bool DravelProductLastWindow(lumo::HostEffectGUI* editor, char* text,
                                                                             int size)
{
    // The manager is tested first in the condition below, so the window names are only asked of
    // one that exists. An empty list has to be turned away there because the index used next is
    // the count minus 1.
    auto* manager = dynamic_cast<lumo::CWindowSharedData*>(productObject(editor, "ui.window-shared-data"));
    if (manager == nullptr || text == nullptr || size <= 0 || manager->getWindowNames().getCount() == 0)
        return false;
    const lumo::CStructArray<lumo::CString, 8>& names = manager->getWindowNames();
    // The root needs no check here, as the manager was found through it. The name is resolved to a
    // renderer, and the renderer leads to the window's root view, whose full name is the one
    // reported; a name that no longer leads to a renderer ends in false.
    auto* renderer = dynamic_cast<lumo::CWindowRenderer*>(
        lumo::bundleprobe::editorRoot(editor)->findObject(names[names.getCount() - 1]));
    lumo::CObject* root = renderer != nullptr ? renderer->getRootViewObject() : nullptr;
    if (root == nullptr)
        return false;
    lumo::bundleprobe::copyText(text, static_cast<size_t>(size), root->getFullName());
    return true;
}

extern "C" __attribute__((visibility("default"))) long long DravelProductBytesInUse()
{
    // The count is static and takes no editor, so it covers the whole bundle. It can be read
    // before an editor is opened and again after it is closed, and the two figures compared.
    return lumo::CMemoryBlockPoolAllocator::getBytesInUse();
}

extern "C" __attribute__((visibility("default"))) void DravelProductFailStoreWrites(int step)
{
    // The step arrives as an int so that the header needs no type of CFileReplacer. No range check
    // follows, so the caller must pass the number of an existing step.
    const auto failing = static_cast<CFileReplacer::Step>(step);
    // Each store has a replacer of its own, so the step is set on all three. It stays set after
    // this call, and a test that wants later writes to succeed has to call again with 0.
    AppDataGlobal.getReplacer().setFailingStep(failing);
    AppDataGroup.getReplacer().setFailingStep(failing);
    AppDataLocal.getReplacer().setFailingStep(failing);
}
