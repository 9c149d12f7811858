#include "EditedName.h"

#include "ShownName.h"
#include "StoredName.h"

#include <algorithm>

namespace lumo::editedname {

namespace {

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

CString shown(const CString& name)
{
    CString out;
    for (int i = 0; i < name.getLength(); ++i) {
        const int code = name[i];
        // Before the held bytes: a NUL is one of them, and a control character as well.
        if (shownname::isShownAsSpace(code))
            out += shownname::ControlStandIn;
        else if (storedname::isHeldByte(code))
            out += storedname::Replacement;
        else
            out += code;
    }
    return out;
}

namespace {

// The characters at the start and at the end that the edit left as they were: no more than the
// two texts have in common there, nor than the field saw untouched. The end never reaches into
// the start: "aa" edited to "a" keeps one.
void unchangedEnds(const CString& before, const CString& edited, int untouchedHead, int untouchedTail, int& head,
                   int& tail)
{
    const int length = before.getLength();
    const int editedLength = edited.getLength();
    const int mostHead = std::max(0, untouchedHead);
    head = 0;
    while (head < length && head < editedLength && head < mostHead && before[head] == edited[head])
        ++head;
    const int mostTail = std::max(0, untouchedTail);
    tail = 0;
    while (tail < length - head && tail < editedLength - head && tail < mostTail &&
           before[length - 1 - tail] == edited[editedLength - 1 - tail])
        ++tail;
}

CString trimmed(const CString& text)
{
    int from = 0, to = text.getLength();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return from == 0 && to == text.getLength() ? text : text.substr(from, to - from);
}

} // namespace

CString merged(const CString& name, const CString& edited, int untouchedHead, int untouchedTail)
{
    const CString before = shown(name);
    if (edited == before)
        return name;
    const int length = before.getLength();
    const int editedLength = edited.getLength();
    int head = 0, tail = 0;
    unchangedEnds(before, edited, untouchedHead, untouchedTail, head, tail);
    CString out = name.substr(0, head) + edited.substr(head, editedLength - head - tail) + name.substr(length - tail);
    int from = 0, to = out.getLength();
    if (head == 0)
        while (from < to && isBlank(out[from]))
            ++from;
    if (tail == 0)
        while (to > from && isBlank(out[to - 1]))
            --to;
    return from == 0 && to == out.getLength() ? out : out.substr(from, to - from);
}

bool changesNothing(const CString& name, const CString& edited, int untouchedHead, int untouchedTail)
{
    const CString before = shown(name);
    if (edited == before)
        return true;
    if (trimmed(edited) != trimmed(before))
        return false;
    int head = 0, tail = 0;
    unchangedEnds(before, edited, untouchedHead, untouchedTail, head, tail);
    for (int i = head; i < name.getLength() - tail; ++i)
        if (shownname::isShownAsSpace(name[i]))
            return false;
    return true;
}

bool showsBlank(const CString& name)
{
    return trimmed(shown(name)).isEmpty();
}

} // namespace lumo::editedname
