#pragma once
// Entry point of the probed product bundle into the fonts its open editor writes with: the glyph
// of a view's font that takes the most room at the scale the view is drawn at, so that a test of
// cuts writes names of the letters that need the most, whatever the font holds. Find it with
// dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

// The view at the full path names its font by "font-name"; of the printable code points of that
// font's regular style, the one whose pen advance at the UI scale (the view's when 0 or less;
// rounded to a pixel, as every row and caption advances) is the largest, ties going to the glyph
// whose ink reaches furthest right; its advance in pixels. False without an editor, the view or
// its font.
typedef bool (*DravelProductWidestGlyphProc)(lumo::HostEffectGUI* editor, const char* path, double uiScale,
                                             int* codePoint, double* advance);
}

#define DRAVEL_PRODUCT_WIDEST_GLYPH "DravelProductWidestGlyph"
