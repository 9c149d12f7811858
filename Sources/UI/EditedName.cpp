#include "EditedName.h"

#include "ShownName.h"
#include "StoredName.h"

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

CString merged(const CString& name, const CString& edited)
{
    const CString before = shown(name);
    if (edited == before)
        return name;
    const int length = before.getLength();
    const int editedLength = edited.getLength();
    int head = 0;
    while (head < length && head < editedLength && before[head] == edited[head])
        ++head;
    // The unchanged end never reaches into the unchanged start: "aa" edited to "a" keeps one.
    int tail = 0;
    while (tail < length - head && tail < editedLength - head &&
           before[length - 1 - tail] == edited[editedLength - 1 - tail])
        ++tail;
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

} // namespace lumo::editedname
