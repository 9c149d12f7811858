#pragma once
// A name that comes from data (a bank or preset file, a store another editor wrote, the host's
// programs) as a list row, a menu row, a title or a message shows it. Such a name may hold
// anything: hundreds of wide characters even as held for showing (presetname::MostShown), which
// would make a menu wider than any screen, or the list mark-up that shows a row disabled or as a
// rule, which no one could pick. Shown, it keeps its first characters up to a row's length and
// ends in "..." when it is longer (presetname::shown); a name that would read as a disabled row or
// as the rule gets an invisible mark after its "[" (a code point the editor's fonts draw as
// nothing), so that it is a row like any other. Styles and images in a name stay the mark-up they
// are.
#include "CString.h"

namespace lumo::shownname {

// Characters a menu row or a title shows of a name: every name a name editor takes shows whole,
// and a row of the widest glyphs stays narrower than a screen at the largest editor scale.
constexpr int MenuLength = 40;
// Drawn as nothing: put after the "[" of a name that would read as list mark-up.
constexpr int InvisibleMark = 0x200B;

// The name as shown in at most maxLength characters, the mark included; maxLength below 4 counts
// as 4.
CString of(const CString& name, int maxLength = MenuLength);
// Text typed into a name editor opened on a shown name, without the marks `of` put in.
CString typed(const CString& text);

} // namespace lumo::shownname
