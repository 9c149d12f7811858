#pragma once
// Names of banks and presets as lists and menus show them. A name read from data (a store another
// editor wrote, a file, the engine's programs) may be far longer than anything the editor lets a
// user type (15 characters for a bank, 28 for a preset) and than a row can show: a list of a
// thousand names of 60,000 wide characters would cost hundreds of MB to lay out, and seconds to
// open. What is shown is held to MostShown characters, and a name cut says so by ending in "...";
// the records keep their names whole, so nothing stored or exported loses a character.
//
// Pure functions; an empty or short name comes back as it is. Cutting is idempotent: a name cut
// once is cut to itself, so names held cut and names cut where shown compare alike.
#include "CString.h"

namespace lumo::presetname {

// The most characters a shown name takes, its "..." included: far above what the name editors
// take, far below what costs a list its memory (a full list of 4,096 rows of wide characters
// costs 4 MB of text).
constexpr int MostShown = 256;

// text, or its first most - 3 characters and "..." when it is longer than most (at least 4).
CString shown(const CString& text, int most = MostShown);
// A preset's full name (registry id, ":", the name proper) held for showing: the id and the part
// after the first ":" each cut by shown(), so that the part a row shows is the one shown() makes
// of the whole name's part. A name without ":" is cut whole.
CString heldForShowing(const CString& fullName);

} // namespace lumo::presetname
