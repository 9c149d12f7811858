#pragma once
// Entry point of the probed product bundle into how a text view of its open editor wraps its
// text: every line it lays out, where it stands and what it holds. Find it with dlsym. Main
// thread only.
#include "HostEffectGUI.h"

extern "C" {

// One line per laid-out line of the text view at the full path, in text order, fields separated
// by tabs and ended by a line feed, cut to size: the paragraph's index; the line's left, top, width
// and height in window pixels; its characters as drawn (an inline image as "@", a character outside
// ASCII as "?", the marks that keep a bracket from being read as mark-up left out). False without
// an editor or a text view there.
typedef bool (*DravelProductTextLinesProc)(lumo::HostEffectGUI* editor, const char* path, char* text, int size);
}

#define DRAVEL_PRODUCT_TEXT_LINES "DravelProductTextLines"
