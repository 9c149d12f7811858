/*
 * Gathers the writes of several parameter handles into one shared undo record and decides at the
 * end whether that record is named and submitted or thrown away. Joining a handle points its
 * bridge at undoId; submit then asks each joined bridge whether it changed, collects the visual
 * names by channel group, and builds the step's name from them. Both endings detach the bridges
 * and open the next record, so handles have to be joined again for each gesture.
 */
#include "CUIParamGroupUndo.h"

#include "CAudioInterfaceClient.h"
#include "CParamBridge.h"
#include "CUIParam.h"

namespace lumo {

void CUIParamGroupUndo::setInterfaceClient(CAudioInterfaceClient* client)
{
    interfaceClient = client;
    restart(false);
}

// Overwrites undoId without closing the record it named, which is why startCombining removes that
// record first. Without a client the id stays -1, and submit then skips the record handling.
void CUIParamGroupUndo::restart(bool combine)
{
    undoId = interfaceClient != nullptr ? interfaceClient->createUndoData(CString(), combine, -1) : -1;
}

void CUIParamGroupUndo::registerParamChange(CUIParam* handle)
{
    if (handle == nullptr || handle->getBridge() == nullptr || params.find(handle) >= 0)
        return;
    params.add(handle);
    CParamBridge* bridge = handle->getBridge();
    // One joined parameter with several groups is enough to make the step's name list its groups;
    // clearParams sets the flag back.
    if (bridge->hasParamInfo() && !bridge->isSingleGroup())
        isSingleGroupOnly = false;
    bridge->setUndoDataId(undoId);
}

void CUIParamGroupUndo::startCombining()
{
    submit(CString());
    // submit opened an ordinary record; left open it would stay on the engine side for good.
    if (undoId != -1 && interfaceClient != nullptr)
        interfaceClient->removeUndoData(undoId);
    restart(true);
}

void CUIParamGroupUndo::submit(const CString& name)
{
    changesByGroup.clear();
    if (undoId != -1) {
        // The changes have to be collected before clearParams below, which detaches the bridges
        // and empties the list being walked.
        for (int i = 0; i < params.getCount(); ++i)
            processParam(i);
        submitUndoData(name);
        undoId = -1;
    }
    clearParams();
    restart(false);
}

void CUIParamGroupUndo::submitCancelled()
{
    changesByGroup.clear();
    if (undoId != -1) {
        // The map is empty: the record is discarded.
        submitUndoData(CString());
        undoId = -1;
    }
    clearParams();
    restart(false);
}

void CUIParamGroupUndo::close(CAudioInterfaceClient* client)
{
    changesByGroup.clear();
    // The joined handles' bridges may be going before the owner: they are not reached. One still
    // holding the id finds the record gone and opens its own at its next gesture.
    params.clear();
    isSingleGroupOnly = true;
    if (undoId != -1 && client != nullptr)
        client->removeUndoData(undoId);
    undoId = -1;
    interfaceClient = nullptr;
}

void CUIParamGroupUndo::clearParams()
{
    // Each joined handle is reached here, so it must still exist when the gesture is submitted or
    // cancelled.
    for (int i = 0; i < params.getCount(); ++i)
        if (CParamBridge* bridge = params[i]->getBridge())
            bridge->setUndoDataId(-1);
    params.clear();
    isSingleGroupOnly = true;
}

void CUIParamGroupUndo::processParam(int index)
{
    CUIParam* handle = params[index];
    CParamBridge* bridge = handle->getBridge();
    if (bridge == nullptr || !bridge->isChanged() || interfaceClient == nullptr)
        return;
    // Indexing creates the group's entry even when the visual name is empty, so a change to an
    // unnamed parameter still counts and the record is submitted.
    Names& names = changesByGroup[interfaceClient->getGroupName(handle->getGroup())];
    const CString visual = getVisualName(index);
    if (names.find(visual) < 0)
        names.add(visual);
}

CString CUIParamGroupUndo::getVisualName(int index) const
{
    const CParamBridge* bridge = params[index]->getBridge();
    return bridge != nullptr ? bridge->getVisualName() : CString();
}

void CUIParamGroupUndo::submitUndoData(const CString& name)
{
    if (interfaceClient == nullptr)
        return;
    if (changesByGroup.getCount() == 0)
        interfaceClient->removeUndoData(undoId);
    else
        interfaceClient->submitUndoData(undoId, getRealUndoName(name));
}

CString CUIParamGroupUndo::getRealUndoName(const CString& name) const
{
    CString result = name;
    auto first = changesByGroup.begin();
    if (first != changesByGroup.end()) {
        const Names& names = first.value();
        // Parameters without a visual name would leave " change": the gesture's own name says more.
        const bool unnamedOnly = names.getCount() == 1 && names[0].isEmpty() && !name.isEmpty();
        // With Cutoff changed in groups 1 and 2 and the given name "Drag", group 1 lists one name,
        // so the result is "Cutoff change (1) (2)". If group 1 lists Cutoff and Gain, it is "Drag
        // (1) (2)".
        if (names.getCount() > 0 && (name.isEmpty() || names.getCount() == 1) && !unnamedOnly) {
            result = names[0];
            result += " change";
        }
    }
    if (!isSingleGroupOnly) {
        for (auto it = changesByGroup.begin(); it != changesByGroup.end(); ++it) {
            result += " (";
            result += it.key();
            result += ")";
        }
    }
    return result;
}

} // namespace lumo
