#include "ShownName.h"

#include "CTextWrapper.h"
#include "PresetShownName.h"
#include "StoredName.h"

#include <algorithm>

namespace lumo::shownname {

CString of(const CString& name, int maxLength)
{
    const int length = std::max(maxLength, 4);
    // Bytes a name holds outside any character show as U+FFFD, each in its place.
    const CString shown = presetname::shown(storedname::shown(name), length);
    if (CTextWrapper::getItemEnabled(shown))
        return shown;
    // The mark takes a character of the row's room, so that a list holding rows to a length
    // keeps the elision whole.
    const CString marked = presetname::shown(storedname::shown(name), length - 1);
    CString mark;
    mark += InvisibleMark;
    return marked.substr(0, 1) + mark + marked.substr(1);
}

CString typed(const CString& text)
{
    int at = 0;
    while (at < text.getLength() && text[at] != InvisibleMark)
        ++at;
    if (at == text.getLength())
        return text;
    CString out = text.substr(0, at);
    for (int i = at + 1; i < text.getLength(); ++i)
        if (text[i] != InvisibleMark)
            out += text[i];
    return out;
}

} // namespace lumo::shownname
