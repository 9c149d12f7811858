#pragma once
// The channel-group selector ("ui:param-group-selector"): the channel group the editor shows and
// edits, as a 0-based index, announced with "group-change" {"index"} on every real change and
// asked for by every object that names it in its "group-selector".
//
// The selection lives in the child handle ".ui-param-group" while that handle is bound and
// active (its real value, rounded half away from zero; a value that is not a number is group 0),
// else in the selector's local index ("group-index"). A negative local index is returned as it
// is. An optional list of active groups ("active-groups-list", a CValueList whose full values
// read "name;number", the number 1-based) restricts the selection: a group the list does not name
// becomes the first group it names, or 0 when no item names any.
//
// The effective group is checked again, and announced when it moved, on "update-group-count" of
// the interface client, on "values-changed" of the list and when the list reference finds another
// object. "group-selector-ready" is sent once, at the end of initChilds.
//
// UI thread only; nothing is locked.
#include "CAudioInterfaceClient.h"
#include "CObject.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"

namespace lumo {

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:param-group-selector";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrGroupIndex(CObject* object, CAttribute& attr);
    static long _onUpdateGroupCount(CObject* object);

    ~CParamGroupSelector() override;

    // Registers the group handle's slot and binds both references.
    long init() override;
    // Resolves the list once, then sends "group-selector-ready".
    long initChilds() override;

    // setGroupIndex with the value as an int (0 when it does not convert).
    virtual long attrGroupIndex(CAttribute& attr);
    virtual long onUpdateGroupCount();
    // The handle's value changed or it became active: the group is announced if it moved.
    long handleUIParam(const CUIParamChangeData& data) override;

    // The effective group (see above). Changes nothing here, but the first resolution of the list
    // reference runs its change event like any other.
    int getGroupIndex();
    // With the group handle active the index is written to the engine through it, and announced
    // when the change comes back; otherwise it becomes the local index and is announced now.
    long setGroupIndex(int index);
    // Sends "group-change" when the effective group differs from the one last announced.
    long broadcastGroupIndex();

    // The group an active-groups item names: the integer after its last ";" (hexadecimal after
    // "#", "$" or "0x") minus 1; 0 for an item without ";"; -1 when the number does not read.
    static int extractGroupIndexFromString(const CString& item);
    // The text before the last ";", or the whole item.
    static CString extractGroupNameFromString(const CString& item);

    int getLocalIndex() const { return localIndex; }
    int getLastBroadcastIndex() const { return lastBroadcastIndex; }

private:
    CTarget<CValueList*> activeGroups;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    int32_t lastBroadcastIndex = -1;
    int32_t localIndex = -1;
    int32_t groupParamSlot = -1;
};

} // namespace lumo
