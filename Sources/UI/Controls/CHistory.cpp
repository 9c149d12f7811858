/*
 * Keeps the undo, redo and list children in step with the interface client. initChilds finds the
 * children and binds the client, whose undo-history-changed event leads to onHistoryChange, which
 * refreshes the list, the selected entry and the button states in that order. Clicks and popup
 * picks go the other way and only ask the client for a new position, so the buttons change once
 * the client reports back.
 */
#include "CHistory.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CHistory")

namespace lumo {

CObject* CHistory::create()
{
    return new CHistory;
}

void CHistory::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("history-change"), &_onHistoryChange);
    handlers.regEvent(CString("redo-clicked"), &_onRedoClicked);
    handlers.regEvent(CString("undo-clicked"), &_onUndoClicked);
}

long CHistory::_onHistoryChange(CObject* object)
{
    if (const long error = static_cast<CHistory*>(object)->onHistoryChange())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CHistory::_onRedoClicked(CObject* object)
{
    if (const long error = static_cast<CHistory*>(object)->onRedoClicked())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CHistory::_onUndoClicked(CObject* object)
{
    if (const long error = static_cast<CHistory*>(object)->onUndoClicked())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CHistory::~CHistory()
{
    interfaceClient.reset();
}

long CHistory::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CObject*> redo;
    if (const long error = findObjectChecked(redo, CString(".button-redo")))
        return LUMO_ERROR_PASS(error, getFullName());
    redoButton = redo;
    cptr<CObject*> undo;
    if (const long error = findObjectChecked(undo, CString(".button-undo")))
        return LUMO_ERROR_PASS(error, getFullName());
    undoButton = undo;
    cptr<CValueList*> list;
    if (const long error = findObjectChecked(list, CString(".history-list")))
        return LUMO_ERROR_PASS(error, getFullName());
    historyList = list;
    // Without the log the button is not looked up and selectButton stays null, which
    // onHistoryChange takes as nothing to select.
    if (getBoolAttribute(CString("is-log-enabled"))) {
        cptr<CObject*> select;
        if (const long error = findObjectChecked(select, CString(".button-select")))
            return LUMO_ERROR_PASS(error, getFullName());
        selectButton = select;
    }
    // Bound after the lookups, so a history-change from now on finds the children set.
    // updateUndoRedo uses both buttons without a null check and relies on this order.
    interfaceClient.bindRequired(this, CString(), CString("history-change"), this, CString("interface-client"));
    interfaceClient.listen(CString("undo-history-changed"), CString("history-change"));
    return 0;
}

int CHistory::currentPosition()
{
    CAudioInterfaceClient* client = interfaceClient.get();
    return client != nullptr ? client->getUndoHistoryPos() : -1;
}

long CHistory::onHistoryChange()
{
    // Bound before the children are found: the binding's first run has nothing to update.
    if (historyList == nullptr)
        return 0;
    CAudioInterfaceClient* client = interfaceClient.get();
    const int position = client != nullptr ? client->getUndoHistoryPos() : -1;
    // The list has to be filled before updateUndoRedo runs, because that takes its entry count
    // from the list and not from the client.
    if (const long error = historyList->setValues(client != nullptr ? client->getUndoHistory() : CValueList::Strings()))
        return LUMO_ERROR_PASS(error, getFullName());
    if (selectButton != nullptr)
        if (const long error = selectButton->setAttribute(CString("selected-item"), position, true))
            return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateUndoRedo())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CHistory::updateUndoRedo()
{
    const int count = historyList != nullptr ? historyList->getValues(true).getCount() : 0;
    const int position = currentPosition();
    // With three entries, position 2 is the newest and disables redo, position 0 disables undo,
    // and position 1 leaves both enabled. A single entry at position 0 disables both, as do an
    // empty list and position -1.
    const bool usable = count != 0 && position != -1;
    const int redoDisabled = usable ? (position == count - 1 ? 1 : 0) : 1;
    const int undoDisabled = usable ? (position == 0 ? 1 : 0) : 1;
    if (const long error = redoButton->setAttribute(CString("is-disabled"), redoDisabled, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = undoButton->setAttribute(CString("is-disabled"), undoDisabled, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CHistory::moveInHistory(int delta)
{
    // The sum is not clamped here: undo at position 0 asks for -1, which is left to the engine to
    // ignore.
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->setUndoHistoryPos(client->getUndoHistoryPos() + delta);
}

long CHistory::onUndoClicked()
{
    moveInHistory(-1);
    return 0;
}

long CHistory::onRedoClicked()
{
    moveInHistory(1);
    return 0;
}

long CHistory::onPopupResult(CAttributeMap& params)
{
    // A pick gives an absolute position, not a step, so it bypasses moveInHistory.
    auto* node = params.findNode(CString("index"));
    const int index = node != nullptr ? node->value.getInt(0) : 0;
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->setUndoHistoryPos(index);
    return 0;
}

} // namespace lumo
