#include "ShownName.h"

#include "PresetShownName.h"
#include "StoredName.h"

#include <algorithm>

namespace lumo::shownname {

namespace {

// The characters from `from` to `to` of text as shown, each "[" with its mark.
CString escaped(const CString& text, int from, int to)
{
    CString out;
    for (int i = from; i < to; ++i) {
        const int code = text[i];
        if (isShownAsSpace(code)) {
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
        } else if (isShownAsSpace(code)) {
            out += ControlStandIn;
        } else {
            out += code;
            if (code == '[' && (i + 1 >= length || text[i + 1] != InvisibleMark))
                out += InvisibleMark;
        }
    }
    return out;
}

// The name with each held byte as U+FFFD but a NUL, which is held as a byte and is a control
// character all the same: it stays for escaped() to show as the others are shown.
CString withHeldBytesShown(const CString& name)
{
    if (!storedname::holdsBytes(name))
        return name;
    CString out;
    for (int i = 0; i < name.getLength(); ++i) {
        const int code = name[i];
        out += storedname::isHeldByte(code) && code != storedname::ByteBase ? storedname::Replacement : code;
    }
    return out;
}

} // namespace

// Line and paragraph separators are line breaks too: shown as spaces, as "\n" is. A NUL of a
// stored name comes held as a byte.
bool isShownAsSpace(int code)
{
    return code < 32 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           code == storedname::ByteBase;
}

CString of(const CString& name, int maxLength)
{
    const int length = std::max(maxLength, 4);
    // The count cut first (it keeps a name held for showing bounded), then the marks, which take
    // no room on the row and no place in the count.
    // Bytes a name holds outside any character show as U+FFFD, each in its place.
    const CString held = presetname::shown(withHeldBytesShown(name), presetname::MostShown);
    if (held.getLength() <= length)
        return escaped(held, 0, held.getLength());
    return escaped(held, 0, length - 3) + "...";
}

CString inMessage(const CString& data)
{
    return marked(withHeldBytesShown(data), false);
}

CString plainMessage(const CString& text)
{
    return marked(text, true);
}

bool isMarkAt(const CString& shown, int i)
{
    return i > 0 && i < shown.getLength() && shown[i] == InvisibleMark && shown[i - 1] == '[';
}

int typedLength(const CString& shown)
{
    int length = 0;
    for (int i = 0; i < shown.getLength(); ++i)
        if (!isMarkAt(shown, i))
            ++length;
    return length;
}

CString firstTyped(const CString& shown, int count)
{
    int end = 0;
    for (int used = 0; end < shown.getLength(); ++end) {
        if (isMarkAt(shown, end))
            continue;
        if (used == count)
            break;
        ++used;
    }
    return shown.substr(0, end);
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
