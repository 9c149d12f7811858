// What the gesture fixture bundle adds to the wrapper fixture: a knob view that drives its
// gesture controller from the pointer as the product's knobs will (press: a shift drag, with a
// linked knob following; drag: move with hold-at-ends, Shift for fine; release: finish;
// double-click: reset; wheel: one step), and the entry points of GestureProbe.h.
#include "CAudioInterfaceClient.h"
#include "CAudioWrapperAAXEditor.h"
#include "CHIDInfo.h"
#include "CObject.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"
#include "CView.h"
#include "EditorTreeAccess.h"
#include "GestureProbe.h"
#include "StaticInitOrder.h"

#include <cstring>

namespace {

using namespace lumo;

// Turns pointer events on a test knob into calls on a gesture controller, and lets a host inspect
// and drive the result through exported C functions. The knob type is registered during static
// initialisation, so editor templates can create it by name. Its handlers record each event's
// modifiers and pass the gesture to its own controller and, for drags, to a linked knob's. The
// exported functions start from the editor's root object, look up what they need by path and
// report failure when it is absent. A missing boolean attribute reads as false throughout.
bool readBool(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* attr = CObject::valueOf(params, CString(name));
    return attr != nullptr && attr->getBool(false);
}

// Shift is 1, ctrl is 2 and alt is 4, so shift with alt gives 5. No modifier gives 0, distinct
// from the -1 that marks an event not yet received.
int modifierBits(CObject::CAttributeMap& params)
{
    return (readBool(params, "is-shift") ? 1 : 0) | (readBool(params, "is-ctrl") ? 2 : 0) |
           (readBool(params, "is-alt") ? 4 : 0);
}

class CGestureKnob : public CView, public CUIParamUpdateHandler {
public:
    // These index inputFlags, and the probe copies that array slot by slot, so a new order here
    // changes what its readers see.
    enum { InputPress, InputMove, InputRelease, InputWheel };

    static CObject* create() { return new CGestureKnob; }

    // What the pointer's last events carried, for the probe.
    int inputFlags[4] = {-1, -1, -1, -1};
    // Stays -1 until the first press, then holds 'L' or 'R' for the latest one.
    int pressButton = -1;

    // The controller is made at run time from the editor's template, as value read-outs make
    // theirs, with the knob's "controller-groups" as its group list.
    long initChilds() override
    {
        // The base class makes the template's children first. As in the handlers below, a nonzero
        // result is an error and is passed straight back.
        if (const long error = CView::initChilds())
            return error;
        CAttributeMap attrs;
        attrs[CString("ui-param")] = CString("^ui-param");
        attrs[CString("active-audio-groups")] = getStringAttribute(CString("controller-groups"));
        CUIParamController* made = nullptr;
        // Creation attributes: they come after the template's.
        return createChild(made, CString(CUIParamController::Tag), CString("ui-param-controller"), true, &attrs, nullptr);
    }

    // Looks the controller up below this knob on each call instead of keeping a pointer. Gives
    // null when there is none or the object is of another type, so callers test it.
    CUIParamController* controller() const
    {
        return dynamic_cast<CUIParamController*>(findObject(CString(".ui-param-controller")));
    }
    // The knob named by "linked-knob", whose controller follows this one's drag.
    CUIParamController* follower() const
    {
        // The path is resolved anew by each handler, so it has to name the same knob from press to
        // release for the follower's drag to be finished. An empty path, or one leading to
        // something other than a gesture knob, means no follower.
        const CString& path = getStringAttribute(CString("linked-knob"));
        auto* linked = path.isEmpty() ? nullptr : dynamic_cast<CGestureKnob*>(findObject(path));
        return linked != nullptr ? linked->controller() : nullptr;
    }

    long onMousePress(CAttributeMap& params) override
    {
        // The base class handles the event first, and an error there leaves the recorded flags and
        // the drag alone.
        if (const long error = CView::onMousePress(params))
            return error;
        inputFlags[InputPress] = modifierBits(params);
        pressButton = 'L';
        CUIParamController* own = controller();
        if (own == nullptr)
            return 0;
        // A double-click resets and returns before startDrag, so this press begins no drag. Only
        // the knob's own controller is reset directly; the linked one is not called.
        if (readBool(params, "is-double-click")) {
            own->reset(0, 1);
            return 0;
        }
        // The own drag starts before the follower's, which receives this controller as its last
        // argument. Swapping the two would hand over a controller whose drag has not begun.
        own->startDrag(CUIParamController::ChangeModeShift, 0, 1, nullptr);
        if (CUIParamController* linked = follower())
            linked->startDrag(CUIParamController::ChangeModeShift, 0, 1, own);
        return 0;
    }
    // A right press (or a left one the window made right) is only recorded.
    long onMousePressR(CAttributeMap& params) override
    {
        inputFlags[InputPress] = modifierBits(params);
        pressButton = 'R';
        return CView::onMousePressR(params);
    }
    long onMouseMove(CAttributeMap& params) override
    {
        if (const long error = CView::onMouseMove(params))
            return error;
        // Recorded before the drag test, so moves without a drag also reach the probe.
        inputFlags[InputMove] = modifierBits(params);
        CUIParamController* own = controller();
        if (own == nullptr || !own->getIsDragging())
            return 0;
        // Shift is read on every move, so fine mode can change in the middle of a drag, and both
        // controllers get the same setting.
        const bool fine = readBool(params, "is-shift");
        own->move(fine, false, true);
        if (CUIParamController* linked = follower())
            linked->move(fine, false, true);
        return 0;
    }
    long onMouseRelease(CAttributeMap& params) override
    {
        if (const long error = CView::onMouseRelease(params))
            return error;
        inputFlags[InputRelease] = modifierBits(params);
        // The follower finishes before the controller it follows, the reverse of the order in
        // onMousePress. No drag test is made, so finish() is also called on a release whose press
        // was a double-click.
        if (CUIParamController* linked = follower())
            linked->finish();
        if (CUIParamController* own = controller())
            own->finish();
        return 0;
    }
    long onMouseWheel(CAttributeMap& params) override
    {
        if (const long error = CView::onMouseWheel(params))
            return error;
        inputFlags[InputWheel] = modifierBits(params);
        CAttribute* delta = valueOf(params, CString("delta"));
        // The sign is flipped, so a delta of 1 shifts by -1. An event without a delta is recorded
        // but moves nothing, and the linked knob is not shifted here.
        if (CUIParamController* own = controller(); own != nullptr && delta != nullptr)
            own->shift(-delta->getDouble(0.0), 0, 1, readBool(params, "is-shift"));
        return 0;
    }
};

// A static inside the function is built on first use, so the table is ready however early static
// initialisation asks for it.
CObjectHandlers& knobHandlers()
{
    static CObjectHandlers table;
    return table;
}

// Its constructor does the registration: it fills the handler table with the rows of CView, then
// enters the type's creator together with that table.
struct CGestureRows {
    CGestureRows()
    {
        CView::registerHandlers(knobHandlers());
        CObject::Creators[CString("test:gesture-knob")] = {&CGestureKnob::create, &knobHandlers()};
    }
};

// Lower priority numbers are constructed first, so the type is registered just before the objects
// that use LUMO_ORDER_STARTUP itself.
__attribute__((init_priority(LUMO_ORDER_STARTUP - 1))) CGestureRows GestureRows;

using bundleprobe::editorRoot;

// Names are relative to the main window: "a.b" is looked up as "ui.main-window.a.b". Null when the
// root or name is null, nothing is there, or the object is another kind of view.
CGestureKnob* knobOf(CObject* root, const char* name)
{
    if (root == nullptr || name == nullptr)
        return nullptr;
    return dynamic_cast<CGestureKnob*>(root->findObject(CString("ui.main-window.") + CString(name)));
}

using bundleprobe::copyText;

} // namespace

// False means a null argument only. When the knob, its controller or its parameter is missing the
// result is still true, so callers must check found, which is set once all three exist.
extern "C" __attribute__((visibility("default"))) bool DravelGestureProbe(lumo::HostEffectGUI* editor, const char* knob,
                                                                        DravelGestureState* state)
{
    if (editor == nullptr || knob == nullptr || state == nullptr)
        return false;
    *state = DravelGestureState{};
    CObject* root = editorRoot(editor);
    CGestureKnob* view = knobOf(root, knob);
    CUIParamController* controller = view != nullptr ? view->controller() : nullptr;
    auto* param = view != nullptr ? dynamic_cast<CUIParam*>(view->findObject(CString(".ui-param"))) : nullptr;
    if (controller == nullptr || param == nullptr)
        return true;
    state->found = 1;
    CPoint at;
    state->inside = view->getCursorCoords(at, false) ? 1 : 0;
    state->localX = at.x;
    state->localY = at.y;
    // Reads one value for each of three groups, with -1 in every slot while the parameter is
    // inactive.
    for (int g = 0; g < 3; ++g)
        state->value[g] = param->isActive() ? param->getAutomationValue(0, g)[0] : -1.0;
    for (int i = 0; i < 4; ++i)
        state->inputFlags[i] = view->inputFlags[i];
    state->pressButton = view->pressButton;
    state->dragging = controller->getIsDragging() ? 1 : 0;
    state->pendingCount = controller->getPendingValues().getCount();
    // Without a client the undo fields keep their defaults and the rest is still filled in.
    if (auto* client = dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")))) {
        const auto& history = client->getUndoHistory();
        state->undoEntries = history.getCount();
        state->undoPosition = client->getUndoHistoryPos();
        for (int i = 0; i < 6; ++i) {
            // Shows the last six names, aligned to the end. With 8 entries the slots take entries
            // 2 to 7; with 2 entries the index runs from -4 to 1, so only slots 4 and 5 are
            // filled.
            const int index = history.getCount() - 6 + i;
            if (index >= 0)
                copyText(state->undoNames[i], sizeof state->undoNames[i], history[index]);
        }
    }
    state->sensitivity = controller->getSensitivity();
    state->isVertical = controller->getBoolAttribute(CString("is-vertical")) ? 1 : 0;
    state->isAxisZero = controller->getBoolAttribute(CString("is-axis-zero")) ? 1 : 0;
    state->isParamMinMaxEnabled = controller->getBoolAttribute(CString("is-param-min-max-enabled")) ? 1 : 0;
    state->useFirstElementReset = controller->getBoolAttribute(CString("use-first-element-reset")) ? 1 : 0;
    state->isClickThrough = controller->getIsClickThrough() ? 1 : 0;
    state->updateFPS = controller->getIntAttribute(CString("update-fps"));
    copyText(state->timerTag, sizeof state->timerTag, controller->getStringAttribute(CString("timer-tag")));
    CString empty;
    for (const char* name : {"forced-master-controller", "control-surface", "drag-modifier", "ui-param-count",
                             "scale-readout"}) {
        // Collects the names of attributes that read as empty, joined by commas. If only two are
        // empty the text is, for example, "control-surface,ui-param-count"; if none is, it is
        // empty.
        if (!controller->getStringAttribute(CString(name)).isEmpty())
            continue;
        if (!empty.isEmpty())
            empty += ",";
        empty += name;
    }
    copyText(state->emptyPaths, sizeof state->emptyPaths, empty);
    return true;
}

// Sets one attribute, given as text, on the object at a full path from the root. False covers a
// null argument, an unknown path and a refused write alike.
extern "C" __attribute__((visibility("default"))) bool DravelGestureSet(lumo::HostEffectGUI* editor, const char* path,
                                                                      const char* name, const char* value)
{
    CObject* root = editorRoot(editor);
    CObject* object = root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
    if (object == nullptr || name == nullptr || value == nullptr)
        return false;
    return object->setAttribute(CString(name), CString(value), true) == 0;
}

extern "C" __attribute__((visibility("default"))) bool DravelGestureArm(lumo::HostEffectGUI* editor, const char* knob,
                                                                      const char* const* items, int count)
{
    CObject* root = editorRoot(editor);
    CGestureKnob* view = knobOf(root, knob);
    CUIParamController* controller = view != nullptr ? view->controller() : nullptr;
    auto* list = root != nullptr ? dynamic_cast<CValueList*>(root->findObject(CString("ui.active-groups"))) : nullptr;
    // Null items are accepted only with a count of 0, which empties the group list and disarms the
    // controller.
    if (controller == nullptr || list == nullptr || count < 0 || (count > 0 && items == nullptr))
        return false;
    CValueList::Strings values;
    for (int i = 0; i < count; ++i)
        values.add(CString(items[i]));
    // Set before the list changes, so whatever setValues triggers already sees the new state. It
    // stays changed even if setValues fails and the call returns false.
    controller->isMultiGroupArmed = count > 0;
    return list->setValues(values) == 0;
}

// Runs a named event on any object in the tree with at most one parameter. A null key sends none,
// while a null value sends the key with empty text.
extern "C" __attribute__((visibility("default"))) bool DravelGestureEvent(lumo::HostEffectGUI* editor, const char* path,
                                                                        const char* event, const char* key,
                                                                        const char* value)
{
    CObject* root = editorRoot(editor);
    CObject* object = root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
    if (object == nullptr || event == nullptr)
        return false;
    CObject::CAttributeMap params;
    if (key != nullptr)
        params[CString(key)] = CString(value != nullptr ? value : "");
    return object->runEvent(CString(event), params) == 0;
}

extern "C" __attribute__((visibility("default"))) bool DravelGestureUndo(lumo::HostEffectGUI* editor, int position)
{
    CObject* root = editorRoot(editor);
    auto* client = root != nullptr ? dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")))
                                   : nullptr;
    if (client == nullptr)
        return false;
    // The position is passed on as given. True tells the caller that the client was found, not
    // that the position took effect.
    client->setUndoHistoryPos(position);
    return true;
}
