#pragma once
// A name that comes from data (a bank or preset file, a store another editor wrote, the host's
// programs, a colour scheme file, a name typed into a name editor) as a list row, a menu row, a
// title or a message shows it: as the text it is, on one line. Every text the editor draws goes
// through the inline mark-up of its text layer, where "[B]", "[BR]", "[IMG=...]", "[N/A]" or the
// rule would style the name, break its row, draw an image or make a row no one can pick. So every
// "[" of a name gets an invisible mark after it (a code point the editor's fonts draw as nothing),
// which no tag name begins with: the name reads as typed, brackets included. A line break (a line
// or paragraph separator too) or any other control character would break the row or vanish; each
// is shown as a space.
//
// Such a name may also hold hundreds of wide characters even as held for showing
// (presetname::MostShown), which would make a menu wider than any screen. Shown, it keeps its
// first characters up to a row's length and ends in "..." when it is longer (presetname::shown);
// a cut never falls between a "[" and its mark. A length counts the name's characters as the
// user reads and types them, never the marks: a name the user typed up to a name editor's limit
// fits the row that editor belongs to. Where the place draws it narrower than that, the text
// layer ends the row in "..." where it reaches the place's edge.
#include "CString.h"

namespace lumo::shownname {

// Characters a menu row or a title shows of a name: every name a name editor takes shows whole,
// and a row of the widest glyphs stays narrower than a screen at the largest editor scale.
constexpr int MenuLength = 40;
// Drawn as nothing: put after every "[" of a name, so that no mark-up begins there.
constexpr int InvisibleMark = 0x200B;
// What a line break or another control character of a name shows as.
constexpr int ControlStandIn = ' ';

// Whether a character of a name shows as ControlStandIn: a line break, a line or paragraph
// separator or another control character, a NUL that a stored name holds as a byte included.
bool isShownAsSpace(int code);

// The name as shown in at most maxLength characters as typedLength counts them, the "..."
// included; maxLength below 4 counts as 4.
CString of(const CString& name, int maxLength = MenuLength);
// A piece of data put into a message (a path, a file name, a system's error text): every "["
// marked and every control character shown as a space, as `of` shows a name, but nothing cut:
// a message wraps its lines. A "[" that has its mark already keeps that one.
CString inMessage(const CString& data);
// A message made by code, whose own words use no mark-up (a store's refusal, an error chain with
// the names and paths it holds): shown as written, its line breaks kept as breaks, every "["
// marked once and every other control character shown as a space.
CString plainMessage(const CString& text);
// Text typed into a name editor opened on a shown name, without the marks `of` or `marked` put
// in (the mark right after each "["; a zero-width space of the name's own stays).
CString typed(const CString& text);
// Text as typed, each "[" with its mark: a name editor's result as the row it came from holds it.
CString marked(const CString& text);
// Whether the character at i of a shown text is a mark `of` put in (after a "[").
bool isMarkAt(const CString& shown, int i);
// The characters of a shown text as the user reads them: its marks are not counted.
int typedLength(const CString& shown);
// The start of a shown text that holds count characters as typedLength counts them, each "["
// with its mark.
CString firstTyped(const CString& shown, int count);

} // namespace lumo::shownname
