/*
 * Fills the map that asks for the error window. An empty title leaves its key out altogether, and
 * the copy switch is inverted: allowCopy true sends is-copy-to-clipboard-hidden as 0, the default
 * sends 1.
 */
#include "ErrorWindowRequest.h"

namespace lumo {

CObject::CAttributeMap errorWindowRequest(const CString& title, const CString& message, const CString& owner,
                                          bool allowCopy)
{
    CObject::CAttributeMap params;
    params[CString("is-popup-toggle-always-create")] = 1;
    params[CString("popup-tag")] = CString("ui:win-error-message");
    if (!title.isEmpty())
        params[CString("title")] = title;
    params[CString("is-copy-to-clipboard-hidden")] = allowCopy ? 0 : 1;
    params[CString("title-message")] = message;
    params[CString("owner-window")] = owner;
    // Told once a gesture, after it (CWindowSharedData::admitErrorMessage).
    params[CString("is-error-message")] = 1;
    return params;
}

} // namespace lumo
