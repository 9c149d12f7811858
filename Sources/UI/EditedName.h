#pragma once
// A stored name as a name editor edits it, and what an edit stores. A stored name may hold
// what no one can type or see on one line: bytes outside any character (held as
// storedname::ByteBase + b), tabs, line breaks and other control characters (a NUL among them,
// though held as a byte), blanks at its ends. The editor shows each of those as one character
// (U+FFFD, a space), so the text it edits lines
// up with the name character for character; the edit is then laid back over the name: what the
// user left as it was before the first change and after the last keeps the name's own
// characters and bytes, and only the part in between is what the field holds. Blanks at an end
// of the result are trimmed only where the edit reached that end: a stored name's own blanks
// stay while the user works elsewhere in it.
//
// Characters between two changes made in one opening of the editor are taken as the field
// shows them: a tab or a held byte there is stored as the space or U+FFFD it showed.
//
// "Blanks at an end change nothing" holds for blanks: a control character shown as a space is a
// character of the name, and one the user deleted at an end is gone from what is stored.
#include "CString.h"

namespace lumo::editedname {

// The text a name editor opens on: each control character (line and paragraph separators and a
// NUL held as a byte included) as a space, each other held byte as U+FFFD, every other character
// as it is; as long as the name.
CString shown(const CString& name);
// How many characters at an end of the field no edit has reached, when the field does not say.
constexpr int Untouched = 999999999;

// What an edit stores: edited is the field's text after an edit of shown(name). The name itself
// when edited is shown(name); otherwise the name's own characters before the first and after the
// last character the edit changed around what the field holds between, with blanks (space, tab,
// CR, LF) trimmed from the start when the edit changed the first character, and from the end
// when it changed the last. untouchedHead and untouchedTail: how many characters at the field's
// start and end the field itself saw no edit reach; the edit's first and last change are then
// known where the texts alone cannot tell alike neighbours apart (a tab and a space, both shown
// as a space).
CString merged(const CString& name, const CString& edited, int untouchedHead = Untouched,
               int untouchedTail = Untouched);
// Whether such an edit changes nothing: the field reads as shown(name) apart from blanks at its
// ends, and the edit removed none of the name's characters that show as a space without being
// one (a tab, a NUL, another control character). A blank typed at an end, or a space of the
// name's own deleted there, changes nothing; a control character deleted is a change.
bool changesNothing(const CString& name, const CString& edited, int untouchedHead = Untouched,
                    int untouchedTail = Untouched);
// Whether a name shows as blanks alone, or as nothing: its control characters show as spaces.
bool showsBlank(const CString& name);

} // namespace lumo::editedname
