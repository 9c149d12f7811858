#include "WriteErrorWindow.h"

#include "CConsole.h"
#include "CView.h"
#include "ErrorCodes.h"
#include "LoggedText.h"

namespace lumo {

void showWriteError(CView& view, long error)
{
    // The message may hold line feeds of its own (a folder on its line): it is the chain's first
    // entry, not its first line of text.
    CString text;
    if (!isError(error, text, false))
        return;
    text = text.trim();
    CConsole::logText(view.getFullName(), LoggedText(text).get());
    view.showError(text, CString("Not stored"), false);
}

} // namespace lumo
