#pragma once
// The error window ("ui:win-error-message"): the root of the in-editor modal window that shows an
// error message (its "title-message"), made from the run-time template of that name when a view
// shows an error. "copy-to-clipboard" puts the message on the clipboard as text, the empty text
// when there is none; it works whether or not the window shows its copy button.
//
// UI thread.
#include "CWinDrag.h"

namespace lumo {

class CWinErrorMessage : public CWinDrag {
public:
    static constexpr const char* Tag = "ui:win-error-message";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onCopyToClipboard(CObject* object);

    // Always 0: the clipboard reports nothing.
    virtual long onCopyToClipboard();
};

} // namespace lumo
