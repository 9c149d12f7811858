#pragma once
// What a "popup-toggle" event carries to open the editor's error window ("ui:win-error-message")
// over a window: for views and for the engine-side parts that tell the user of a failure.
#include "CObject.h"

namespace lumo {

// The owner is the full name of the window's root view; an empty title leaves the window's own.
CObject::CAttributeMap errorWindowRequest(const CString& title, const CString& message, const CString& owner,
                                          bool allowCopy = false);

} // namespace lumo
