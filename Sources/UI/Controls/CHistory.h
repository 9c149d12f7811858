#pragma once
// The undo and redo buttons of the editor ("ui:history"), with an optional button listing the
// undo steps to pick one ("is-log-enabled"). The control keeps no history: it copies the
// interface client's last copy of the engine's history into its ".history-list", enables the
// buttons from the position, and asks the client to move the engine; the new state comes back
// with the client's next "undo-history-changed".
//
// Without an interface client the list is empty, both buttons are disabled, and clicks and
// picks do nothing.
#include "CAudioInterfaceClient.h"
#include "CTarget.h"
#include "CValueList.h"
#include "CView.h"

namespace lumo {

class CHistory : public CView {
public:
    static constexpr const char* Tag = "ui:history";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onHistoryChange(CObject* object);
    static long _onRedoClicked(CObject* object);
    static long _onUndoClicked(CObject* object);

    ~CHistory() override;

    long initChilds() override;
    // Asks for the position in "index" (0 when missing or no integer); never passed on.
    long onPopupResult(CAttributeMap& params) override;

    virtual long onHistoryChange();
    virtual long onRedoClicked();
    virtual long onUndoClicked();

    // Asks for the client's position + delta; the engine ignores a position out of range.
    void moveInHistory(int delta);
    long updateUndoRedo();

    CValueList* getHistoryList() const { return historyList; }

private:
    // The client's position, -1 without a client.
    int currentPosition();

    CObject* undoButton = nullptr;
    CObject* selectButton = nullptr;
    CObject* redoButton = nullptr;
    CValueList* historyList = nullptr;
    CTarget<CAudioInterfaceClient*> interfaceClient;
};

} // namespace lumo
