#pragma once
// The second base of every object that owns parameter handles (CUIParam children). A handle finds
// its owner by casting its parent to this class and reports registration, activation,
// deactivation and every change.
//
// Direct mode (the default) passes each report to one virtual operation. Slot mode, from the
// first registerUIParam, keeps named slots for the handles the owner expects: the owner is active
// while every required slot holds an active handle, a view owner is disabled while it is not,
// and changes reach handleUIParam with their slot index only while the owner is active.
//
// UI thread only. Not a checked object itself: the owners already are one through CObject.
#include "CMap.h"
#include "CString.h"

namespace lumo {

class CObject;
class CUIParam;
class CViewStateInterface;

class CUIParamUpdateHandler {
public:
    struct CUIParamHandlerStruct {
        bool isRequired = false;
        CString name;               // path of the expected handle, relative to the owner
        CUIParam* param = nullptr;  // not owned; null until a handle with that path registers
    };

    struct CUIParamChangeData {
        int elementOffset = 0;
        int elementCount = 0; // 0: the whole value
        CUIParam* param = nullptr;
        int slot = -1;
    };

    CUIParamUpdateHandler() = default;
    virtual ~CUIParamUpdateHandler();
    CUIParamUpdateHandler(const CUIParamUpdateHandler&) = delete;
    CUIParamUpdateHandler& operator=(const CUIParamUpdateHandler&) = delete;

    // Direct mode.
    virtual void registerParam(CUIParam*) {}
    virtual void activateParam(CUIParam*) {}
    virtual void deactivateParam(CUIParam*) {}
    virtual long updateParamState(CUIParam*, int, int) { return 0; }
    // Slot mode.
    virtual long handleUIParam(const CUIParamChangeData&) { return 0; }
    virtual long handleUIParamActivity(bool) { return 0; }

    // Switches to slot mode and returns the new slot's index.
    int registerUIParam(const CString& name, bool isRequired);
    // Null outside slot mode, while the owner is inactive, or for an unknown slot.
    CUIParam* getUIParam(int slot) const;
    long checkUIParamActivity();
    bool isUIParamActive() const { return active; }
    bool isSlotMode() const { return slotMode; }

    // Called by the handles.
    long performRegisterParam(CUIParam* param);
    long performActivateParam(CUIParam* param);
    long performDeactivateParam(CUIParam* param);
    long performUpdateParamState(CUIParam* param, int elementOffset, int elementCount);

protected:
    bool diagnostics = false;
    bool disableWhenAbsent = true;
    bool disableWhenInactive = true;
    bool ignoreAbsent = false;

private:
    void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Where the disabled state of a view owner starts: its own "is-disabled" setting.
    bool isOwnDisabled(const CViewStateInterface* view) const;
    // The owner as an object, or null.
    const CObject* ownerObject() const;
    CString ownerName() const;

    bool active = false;
    bool slotMode = false;
    int nextSlot = 0;
    CMap<int, CUIParamHandlerStruct> slots;
};

} // namespace lumo
