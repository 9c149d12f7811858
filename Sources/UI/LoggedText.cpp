/*
 * Builds the UTF-8 once, at construction, from what shownname::typed returns.
 */
#include "LoggedText.h"

#include "ShownName.h"

namespace lumo {

LoggedText::LoggedText(const CString& text) : utf8(shownname::typed(text)) { }

} // namespace lumo
