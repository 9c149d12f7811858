/*
 * Copies the window's message to the clipboard: the event registered here reaches a static
 * handler, which casts the object and calls the virtual method, so a subclass changes the copying
 * by overriding that method alone.
 */
#include "CWinErrorMessage.h"

#include "CClipboard.h"
#include "ErrorCodes.h"
#include "ShownName.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CWinErrorMessage")

namespace lumo {

CObject* CWinErrorMessage::create()
{
    return new CWinErrorMessage;
}

void CWinErrorMessage::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("copy-to-clipboard"), &_onCopyToClipboard);
}

long CWinErrorMessage::_onCopyToClipboard(CObject* object)
{
    if (const long error = static_cast<CWinErrorMessage*>(object)->onCopyToClipboard())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CWinErrorMessage::onCopyToClipboard()
{
    // The message as written: without the marks that keep its brackets from being read as mark-up.
    const CString& shown = getStringAttribute(CString("title-message"));
    CString text;
    // Each index is tested against the unfiltered string, so leaving a mark out never shifts the
    // positions still to be checked.
    for (int i = 0; i < shown.getLength(); ++i)
        if (!shownname::isMarkAt(shown, i))
            text += shown[i];
    CClipboard::setText(text);
    return 0;
}

} // namespace lumo
