#include "LoggedText.h"

#include "ShownName.h"

namespace lumo {

LoggedText::LoggedText(const CString& text)
{
    shownname::typed(text).convertToUTF8(bytes);
}

} // namespace lumo
