#include "ShownName.h"

#include "PresetShownName.h"
#include "StoredName.h"

#include <algorithm>

namespace lumo::shownname {

namespace {

// Line and paragraph separators are line breaks too: shown as spaces, as "\n" is.
bool isControl(int code)
{
    return code < 32 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

// The characters of text as shown, each a unit that a cut takes whole or not at all: a "[" with
// its mark is one unit of two characters.
CString escaped(const CString& text, int from, int to)
{
    CString out;
    for (int i = from; i < to; ++i) {
        const int code = text[i];
        if (isControl(code)) {
            out += ControlStandIn;
        } else {
            out += code;
            if (code == '[')
                out += InvisibleMark;
        }
    }
    return out;
}

// text with every "[" marked once and every control character but those kept shown as a space.
CString marked(const CString& text, bool keepLineBreaks)
{
    CString out;
    const int length = text.getLength();
    for (int i = 0; i < length; ++i) {
        const int code = text[i];
        if (keepLineBreaks && code == '\n') {
            out += code;
        } else if (isControl(code)) {
            out += ControlStandIn;
        } else {
            out += code;
            if (code == '[' && (i + 1 >= length || text[i + 1] != InvisibleMark))
                out += InvisibleMark;
        }
    }
    return out;
}

int shownLength(const CString& text, int from, int to)
{
    int length = 0;
    for (int i = from; i < to; ++i)
        length += text[i] == '[' ? 2 : 1;
    return length;
}

} // namespace

CString of(const CString& name, int maxLength)
{
    const int length = std::max(maxLength, 4);
    // The count cut first (it keeps a name held for showing bounded), then the marks; the name's
    // characters stand for as many of the row as they take shown.
    // Bytes a name holds outside any character show as U+FFFD, each in its place.
    const CString held = presetname::shown(storedname::shown(name), presetname::MostShown);
    if (shownLength(held, 0, held.getLength()) <= length)
        return escaped(held, 0, held.getLength());
    int end = 0;
    int used = 0;
    while (end < held.getLength()) {
        const int unit = held[end] == '[' ? 2 : 1;
        if (used + unit > length - 3)
            break;
        used += unit;
        ++end;
    }
    return escaped(held, 0, end) + "...";
}

CString inMessage(const CString& data)
{
    return marked(storedname::shown(data), false);
}

CString plainMessage(const CString& text)
{
    return marked(text, true);
}

bool isMarkAt(const CString& shown, int i)
{
    return i > 0 && i < shown.getLength() && shown[i] == InvisibleMark && shown[i - 1] == '[';
}

CString typed(const CString& text)
{
    int at = 1;
    while (at < text.getLength() && !isMarkAt(text, at))
        ++at;
    if (at >= text.getLength())
        return text;
    CString out = text.substr(0, at);
    for (int i = at + 1; i < text.getLength(); ++i)
        if (!isMarkAt(text, i))
            out += text[i];
    return out;
}

CString marked(const CString& text)
{
    CString out;
    for (int i = 0; i < text.getLength(); ++i) {
        out += text[i];
        if (text[i] == '[')
            out += InvisibleMark;
    }
    return out;
}

} // namespace lumo::shownname
