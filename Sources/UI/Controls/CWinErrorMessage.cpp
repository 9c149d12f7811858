#include "CWinErrorMessage.h"

#include "CClipboard.h"
#include "ErrorCodes.h"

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
    CClipboard::setText(getStringAttribute(CString("title-message")));
    return 0;
}

} // namespace lumo
