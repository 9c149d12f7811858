// What the editor fixture bundle adds to the wrapper fixture: two owners of parameter handles
// (an object in direct mode, a view in slot mode) and the entry points of EditorProbe.h.
#include "CAudioInterfaceClient.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioWrapperAAX.h"
#include "CAudioWrapperAAXEditor.h"
#include "CObject.h"
#include "CUIParam.h"
#include "CUIParamGroupUndo.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"
#include "EditorProbe.h"
#include "StaticInitOrder.h"

#include <cstdio>

namespace {

using namespace lumo;

// Owner that hears its handle through updateParamState. It only counts the calls;
// DravelFixtureHandleProbe reads the count and sets it back to 0.
class CEditorOwner : public CObject, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new CEditorOwner; }
    long updateParamState(CUIParam*, int, int) override
    {
        ++updates;
        return 0;
    }
    int updates = 0;
};

// View that holds its handle in a registered slot and hears changes through handleUIParam, counted
// in the same way as the owner's updates.
class CSlotView : public CView, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new CSlotView; }
    long init() override
    {
        // The returned slot index is kept because the probe needs it to fetch the handle with
        // getUIParam; it is -1 until init has run.
        slot = registerUIParam(CString(".ui-param"), true);
        return CView::init();
    }
    long handleUIParam(const CUIParamChangeData&) override
    {
        ++changes;
        return 0;
    }
    int slot = -1;
    int changes = 0;
};

// A static inside a function is built on its first call, so the table exists when the constructor
// of EditorRows asks for it during static initialisation. A namespace-scope table could still be
// unbuilt at that point.
CObjectHandlers& ownerHandlers()
{
    static CObjectHandlers table;
    return table;
}

// Separate from the owner's table because this one is filled with the handlers of CView, the other
// with those of CObject.
CObjectHandlers& viewHandlers()
{
    static CObjectHandlers table;
    return table;
}

// Its constructor does the registration as a side effect of loading the bundle: it fills both
// handler tables, then enters each type name with its create function and the address of its
// table. The tables are statics, so the addresses stay valid after the constructor ends.
struct CEditorRows {
    CEditorRows()
    {
        CObject::registerHandlers(ownerHandlers());
        CView::registerHandlers(viewHandlers());
        CObject::Creators[CString("test:editor-owner")] = {&CEditorOwner::create, &ownerHandlers()};
        CObject::Creators[CString("test:slot-view")] = {&CSlotView::create, &viewHandlers()};
    }
};

// Lower init priorities run first, so the two types are registered before any object of priority
// LUMO_ORDER_STARTUP is built.
__attribute__((init_priority(LUMO_ORDER_STARTUP - 1))) CEditorRows EditorRows;

// Null for a null editor as well as for one of another class, since dynamic_cast passes null
// through. The lookups below accept a null root in turn, so callers can chain them and test only
// the end result.
CObject* editorRoot(HostEffectGUI* editor)
{
    auto* object = dynamic_cast<CAudioWrapperAAXEditor*>(editor);
    return object != nullptr ? object->getEditorRoot() : nullptr;
}

CEditorOwner* owner(CObject* root)
{
    return root != nullptr ? dynamic_cast<CEditorOwner*>(root->findObject(CString("ui.owner"))) : nullptr;
}

CSlotView* view(CObject* root)
{
    return root != nullptr ? dynamic_cast<CSlotView*>(root->findObject(CString("ui.main-window.knob"))) : nullptr;
}

CUIParam* ownerHandle(CObject* root, const char* path = "ui.owner.value")
{
    return root != nullptr ? dynamic_cast<CUIParam*>(root->findObject(CString(path))) : nullptr;
}

CAudioInterfaceClient* client(CObject* root)
{
    return root != nullptr ? dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")))
                           : nullptr;
}

// Reads element 0. The -1 for a missing or inactive handle lies outside the normalised range of 0
// to 1, so it cannot be taken for a value.
double normalised(CUIParam* handle)
{
    return handle != nullptr && handle->isActive() ? handle->getAutomationValue(0, -1)[0] : -1.0;
}

} // namespace

// False is kept for null arguments. When an owner or the handle is missing the call still returns
// true, with found at 0 and the other fields at their defaults, and the counts are not reset.
extern "C" __attribute__((visibility("default"))) bool DravelFixtureHandleProbe(lumo::HostEffectGUI* editor,
                                                                              DravelFixtureHandleState* state)
{
    if (editor == nullptr || state == nullptr)
        return false;
    *state = DravelFixtureHandleState{};
    CObject* root = editorRoot(editor);
    CEditorOwner* direct = owner(root);
    CSlotView* slotView = view(root);
    CUIParam* handle = ownerHandle(root);
    if (direct == nullptr || slotView == nullptr || handle == nullptr)
        return true;
    state->found = 1;
    // Copied before they are zeroed, so each probe reports what came since the one before: three
    // updates read as 3, and as 0 on a second probe with nothing in between.
    state->ownerUpdates = direct->updates;
    state->viewChanges = slotView->changes;
    direct->updates = 0;
    slotView->changes = 0;
    state->viewDisabled = slotView->getIsDisabled() ? 1 : 0;
    state->ownerValue = normalised(handle);
    // The slot's handle is fetched only while the view reports it active; otherwise the value is
    // -1, as for the owner.
    state->viewValue = slotView->isUIParamActive() ? normalised(slotView->getUIParam(slotView->slot)) : -1.0;
    if (CAudioInterfaceClient* editorClient = client(root)) {
        const auto& history = editorClient->getUndoHistory();
        state->undoEntries = history.getCount();
        state->undoPosition = editorClient->getUndoHistoryPos();
        // The name is that of the last entry held, whatever the undo position: with three entries
        // it is history[2] even after DravelFixtureSetUndoPos has moved back. An empty history
        // leaves it blank.
        if (state->undoEntries > 0) {
            CBuffer<unsigned char, 48, CLumoMemAllocator> name;
            history[state->undoEntries - 1].convertToUTF8(name);
            std::snprintf(state->lastUndoName, sizeof state->lastUndoName, "%s",
                          reinterpret_cast<const char*>(name.getPtr()));
        }
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelFixtureHandleWrite(lumo::HostEffectGUI* editor,
                                                                              const double* values, int count,
                                                                              int bracket)
{
    CUIParam* handle = ownerHandle(editorRoot(editor));
    if (handle == nullptr || (count > 0 && values == nullptr))
        return false;
    // ok carries the first failure through to the end: a failed startChange keeps the loop from
    // writing, and a failed write ends it.
    bool ok = true;
    if (bracket != 0)
        ok = handle->startChange(false, 0, nullptr) == 0;
    for (int i = 0; i < count && ok; ++i)
        ok = handle->setAutomationValue(0, CSubDouble(values[i]), -1) == 0;
    // finishChange stands left of the && so that it is called after a failed write too; with ok
    // first it would be skipped and the bracket left open.
    if (bracket != 0)
        ok = handle->finishChange() == 0 && ok;
    return ok;
}

// True says only that the client was found; the position is handed on as given.
extern "C" __attribute__((visibility("default"))) bool DravelFixtureSetUndoPos(lumo::HostEffectGUI* editor, int position)
{
    CAudioInterfaceClient* editorClient = client(editorRoot(editor));
    if (editorClient == nullptr)
        return false;
    editorClient->setUndoHistoryPos(position);
    return true;
}

// All handles and arrays are checked before the first write, so a refused call changes nothing.
extern "C" __attribute__((visibility("default"))) bool DravelFixtureGroupWrite(lumo::HostEffectGUI* editor,
                                                                             const double* drive, const double* out,
                                                                             int count)
{
    CObject* root = editorRoot(editor);
    CUIParam* driveHandle = ownerHandle(root);
    CUIParam* outHandle = ownerHandle(root, "ui.owner.out");
    CAudioInterfaceClient* editorClient = client(root);
    if (driveHandle == nullptr || outHandle == nullptr || editorClient == nullptr || count < 0 ||
        (count > 0 && (drive == nullptr || out == nullptr)))
        return false;
    CUIParamGroupUndo undo;
    undo.setInterfaceClient(editorClient);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        // Each handle is registered ahead of its own write, and again in every round: three rounds
        // make six registrations in the one record, which is submitted once.
        undo.registerParamChange(driveHandle);
        ok = driveHandle->setAutomationValue(0, CSubDouble(drive[i]), -1) == 0;
        undo.registerParamChange(outHandle);
        ok = ok && outHandle->setAutomationValue(0, CSubDouble(out[i]), -1) == 0;
    }
    // Also reached after a failed write, which only ends the loop; what was registered until then
    // is submitted, and ok reports the failure.
    undo.submit(CString());
    return ok;
}

// Each lookup passes null on to the next, so the single test of drive covers a foreign instance, a
// missing collector and a missing parameter.
extern "C" __attribute__((visibility("default"))) bool DravelFixtureAudioDrive(lumo::HostEffectParameters* instance,
                                                                             double* value)
{
    auto* wrapper = dynamic_cast<lumo::CAudioWrapperAAX*>(instance);
    CAudioParamCollector* params = wrapper != nullptr ? wrapper->getParamCollector() : nullptr;
    CAudioParam* drive = params != nullptr ? params->getParam(CString("plugin.modMain.modDravel.drive")) : nullptr;
    if (drive == nullptr || value == nullptr)
        return false;
    *value = drive->getAudioStorage().getElementValue(0, 0, -1.0);
    return true;
}
