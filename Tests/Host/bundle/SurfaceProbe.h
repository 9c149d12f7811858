#pragma once
// Entry points of the probed product bundle into the equalizer surface of its open editor: where
// a band's marker lies, the band's values as the editor's parameters hold them, the hold and the
// engine's undo history behind a gesture. Find them with dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

struct DravelSurfaceBandState {
    int found = 0;                       // the surface and the band's drawn marker exist
    int drawnCount = -1;                 // the markers drawn
    int pointCount = -1;                 // the band layer's points
    double markerX = -1, markerY = -1;   // the marker's centre in the surface's pixels
    double surfaceX = -1, surfaceY = -1; // the surface's top-left in its window's pixels
    double areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0; // the drawing area in the surface's pixels
    double mode = -1, prevMode = -1, freq = -1, gain = -1; // real values of the band's element
    int held = -1;                       // the band layer's parameters hold their updates
    int selected = 0;                    // the band is selected
    int isButtonDown = -1;
    int undoEntries = -1;                // the engine's undo history as the editor's client holds it
    char lastUndo[64] = {};
};

// The state of band (0-based) of the editor's equalizer surface; false for null arguments.
typedef bool (*DravelSurfaceBandProc)(lumo::HostEffectGUI* editor, int band, DravelSurfaceBandState* state);
// Writes a real value of the band's "mode", "freq" or "gain" through the surface's layer, as
// another control of the editor writes it; false when it fails.
typedef bool (*DravelSurfaceWriteProc)(lumo::HostEffectGUI* editor, const char* what, int band, double value);
}

#define DRAVEL_SURFACE_BAND "DravelSurfaceBand"
#define DRAVEL_SURFACE_WRITE "DravelSurfaceWrite"
