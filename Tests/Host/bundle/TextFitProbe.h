#pragma once
// Entry point of the probed product bundle into the texts its open editor shows: the captions and
// one-line texts of every open window that do not show whole (CutTexts.h). Find it with dlsym.
// Main thread only.
#include "HostEffectGUI.h"

extern "C" {

// One line per cut text of the editor's windows ("view \"text\" what it lacks"), each ended by a
// line feed, cut to size; empty when every text shows whole. False without an editor.
typedef bool (*DravelProductCutTextsProc)(lumo::HostEffectGUI* editor, char* text, int size);
}

#define DRAVEL_PRODUCT_CUT_TEXTS "DravelProductCutTexts"
