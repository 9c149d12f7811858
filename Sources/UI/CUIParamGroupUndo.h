#pragma once
// One undo step for a gesture that writes through several editor-side parameters, possibly of
// several engine parameters and channel groups. Held by value in the controls that edit many
// parameters at once: every handle joined with registerParamChange has its bridge point at one
// shared record, and submit names that record after what really changed, or discards it when
// nothing did.
//
// There is always an open record once setInterfaceClient ran: submit and submitCancelled open
// the next at once (startCombining makes the next one combinable with the previous step).
// Handles without a bridge are ignored, a handle is joined once.
//
// Naming: the first group of the changes (in byte order of the group names, so "10" comes before
// "2") gives "<visual name> change" when the given name is empty or that group lists exactly one
// parameter, else the given name is kept; then " (<group>)" per changed group, in that order,
// unless every joined parameter is single-group. A cancelled gesture keeps the values it sent and
// leaves no step.
//
// The owner ends the group with close when it is released: the open record is discarded on the
// engine's side, which would otherwise keep it for as long as the instance lives (a window opened
// and closed all day would leave one record each time). UI thread only.
#include "CArray.h"
#include "CMap.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CAudioInterfaceClient;
class CUIParam;

class CUIParamGroupUndo {
public:
    using Names = CStructArray<CString, 32>;

    CUIParamGroupUndo() = default;
    CUIParamGroupUndo(const CUIParamGroupUndo&) = delete;
    CUIParamGroupUndo& operator=(const CUIParamGroupUndo&) = delete;

    // Keeps the client and opens the first record.
    void setInterfaceClient(CAudioInterfaceClient* client);
    // Opens a record (nothing without a client).
    void restart(bool combine);
    // Joins a handle to the open record before it is written through.
    void registerParamChange(CUIParam* handle);
    // Submits the open record unnamed and opens a combinable one in place of the ordinary one
    // submit opened.
    void startCombining();
    void submit(const CString& name);
    void submitCancelled();
    // Discards the open record through client (the owner's client as it resolves now, null when
    // it is gone), forgets the joined handles without reaching their bridges, and opens none;
    // setInterfaceClient opens again.
    void close(CAudioInterfaceClient* client);

    // The steps of submit.
    void clearParams();
    void processParam(int index);
    CString getVisualName(int index) const;
    void submitUndoData(const CString& name);
    CString getRealUndoName(const CString& name) const;

    int getUndoId() const { return undoId; }
    int getParamCount() const { return params.getCount(); }
    bool getIsSingleGroupOnly() const { return isSingleGroupOnly; }
    const CMap<CString, Names>& getChangesByGroup() const { return changesByGroup; }

private:
    CArray<CUIParam*, 32> params;
    CAudioInterfaceClient* interfaceClient = nullptr;
    CMap<CString, Names> changesByGroup;
    bool isSingleGroupOnly = true;
    int32_t undoId = -1;
};

} // namespace lumo
