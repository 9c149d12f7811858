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
#include "CString.h"

namespace lumo::editedname {

// The text a name editor opens on: each control character (line and paragraph separators and a
// NUL held as a byte included) as a space, each other held byte as U+FFFD, every other character
// as it is; as long as the name.
CString shown(const CString& name);
// What an edit stores: edited is the field's text after an edit of shown(name). The name itself
// when edited is shown(name); otherwise the name's own characters before the first and after the
// last character the edit changed around what the field holds between, with blanks (space, tab,
// CR, LF) trimmed from the start when the edit changed the first character, and from the end
// when it changed the last.
CString merged(const CString& name, const CString& edited);

} // namespace lumo::editedname
