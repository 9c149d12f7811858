#pragma once
// Channel-group copy and reset ("ui:param-group-controller"): a fixed list of parameter bridges
// whose values it copies from the current channel group to another ("copy-group" {"text"}, the
// target after the last ";", counted from 1) or resets in the current group ("reset-group"), each
// command as one undo step through the interface client. The current group follows the
// selector's "group-change".
//
// The list is read once, in initChilds, from the children in order: "bridge" (a bridge path,
// resolved from the child at each command) adds one reference; "object" (a path from here to an
// earlier controller) adds copies of the references that controller holds at that moment.
// References that do not resolve at a command are skipped.
//
// Without a selector the controller works on group 0; without an interface client a command
// reports the missing client and does nothing; a copy to a group at or above the client's group
// count does nothing.
//
// UI thread only; nothing is locked.
#include "CArray.h"
#include "CAudioInterfaceClient.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CTarget.h"

namespace lumo {

class CParamGroupController : public CObject {
public:
    using CBridgeReference = CTarget<CParamBridge*>;

    static constexpr const char* Tag = "ui:param-group-controller";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onGroupChange(CObject* object, CAttributeMap& params);
    static long _onCopyGroup(CObject* object, CAttributeMap& params);
    static long _onResetGroup(CObject* object);

    ~CParamGroupController() override;

    // Binds the client and the selector, takes the selector's group, then collects the list.
    long initChilds() override;
    // Deletes the references, the last first, before the base's release.
    void releaseListeners() override;

    // The current group becomes "index" (0 when it does not read as an integer).
    virtual long onGroupChange(CAttributeMap& params);
    virtual long onCopyGroup(CAttributeMap& params);
    virtual long onResetGroup();

    int getCurrentGroup() const { return currentGroup; }
    const CArray<CBridgeReference*>& getBridgeReferences() const { return bridgeReferences; }

    // The group a "copy-group" text names: the integer after its last ";" (the framework's
    // reading) minus 1; -1 when it does not read.
    static int targetGroupOf(const CString& text);

private:
    void deleteReferences();

    CArray<CBridgeReference*> bridgeReferences;
    CTarget<CParamGroupSelector*> groupSelector;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    int32_t currentGroup = 0;
};

} // namespace lumo
