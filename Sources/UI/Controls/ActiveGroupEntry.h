#pragma once
// The entries of an "active-audio-groups" list in their full form: "name;number", the number
// counted from 1. The knob's overlay and the gesture controller read the same entries, so that
// the overlay lists exactly the groups a multi-group change writes.
#include "CString.h"

namespace lumo {

// The two pieces of text split at ';' with empty pieces dropped; false unless there are exactly
// two.
inline bool splitActiveGroupEntry(const CString& text, CString& name, CString& number)
{
    CString pieces[2];
    int found = 0;
    int start = 0;
    for (int pos = 0; pos <= text.getLength() && found <= 2; ++pos) {
        if (pos < text.getLength() && text[pos] != ';')
            continue;
        if (pos > start) {
            if (found < 2)
                pieces[found] = text.substr(start, pos - start);
            ++found;
        }
        start = pos + 1;
    }
    if (found != 2)
        return false;
    name = pieces[0];
    number = pieces[1];
    return true;
}

// A group number counted from 1 in decimal digits (an optional '-'), as a 0-based group; -1 when
// the text is no such number or names no group.
inline int groupFromPiece(const CString& piece)
{
    const int length = piece.getLength();
    int i = length > 0 && piece[0] == '-' ? 1 : 0;
    if (i == length)
        return -1;
    for (; i < length; ++i)
        if (piece[i] < '0' || piece[i] > '9')
            return -1;
    bool ok = false;
    const long long n = piece.stoi(&ok);
    if (!ok)
        return -1;
    return n - 1 < 0 ? -1 : static_cast<int>(n - 1);
}

} // namespace lumo
