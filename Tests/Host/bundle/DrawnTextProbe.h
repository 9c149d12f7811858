#pragma once
// Entry point of the probed product bundle into where the windows of its open editor draw text:
// every shown caption, and every shown paragraph of every text view (list rows and read-outs
// too), of one window, with the box it takes and how it is drawn. Find it with dlsym. Main thread
// only.
#include "HostEffectGUI.h"

extern "C" {

// One line per shown text of the window whose root view is at the full path (the views of other
// windows below it left out), fields separated by tabs, ended by a line feed, cut to size: the
// view's full name; its state: "caption", "plain", "selected" or "hovered" (a list row drawn on
// the fill of its state) or "disabled" (a row drawn faded); the paragraph's index in its view (-1
// for a caption); the left, top, width and height of
// its box in window pixels (a paragraph's band, as far as the view shows it); the composed name
// of the view's text colour; where its text starts and ends along the line as the view lays it
// out whole, in window pixels; its text (at most 80 characters, control characters as blanks).
// False without an editor or the view.
typedef bool (*DravelProductDrawnTextsProc)(lumo::HostEffectGUI* editor, const char* path, char* text, int size);
}

#define DRAVEL_PRODUCT_DRAWN_TEXTS "DravelProductDrawnTexts"
