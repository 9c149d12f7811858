#pragma once
// Entry point of the probed product bundle into where its open editor draws its one-line texts:
// the captions and read-only text views shown below an object (their own and their ancestors'
// opacity above 0), each with the box its text takes, aligned in its view as the view draws it.
// Find it with dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

// One line per shown text below the object at the full path (itself included): its full name,
// its text, and the left, top, width and height of the text's box in window pixels, separated by
// tabs and ended by a line feed, cut to size. False without an editor or the object.
typedef bool (*DravelProductTextBoxesProc)(lumo::HostEffectGUI* editor, const char* path, char* text, int size);
}

#define DRAVEL_PRODUCT_TEXT_BOXES "DravelProductTextBoxes"
