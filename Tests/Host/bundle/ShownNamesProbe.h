#pragma once
// Entry point of the probed product bundle into what the windows of its open editor draw of each
// text, as the editor lays it out: for every shown paragraph of every text view and every caption
// of one window, the characters drawn, in which style, on how many lines, and where the drawing
// ends beside the room its view gives it. Find it with dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

// One line per shown text of the window whose root view is at the full path (other windows' views
// left out), fields separated by tabs, ended by a line feed, cut to size: the view's full name;
// the paragraph's index (-1 for a caption); its line count; the left and right edges of what is
// drawn and of the room for it, in window pixels; the text drawn, in UTF-8, where a glyph of
// another style or colour than the regular text (bold, superscript, colour 1) is written "{S}",
// an inline image "{I}" and a glyph the font does not draw is left out. An active paragraph's
// prefix is left out. False without an editor or the view.
typedef bool (*DravelProductShownNamesProc)(lumo::HostEffectGUI* editor, const char* path, char* text, int size);
}

#define DRAVEL_PRODUCT_SHOWN_NAMES "DravelProductShownNames"
