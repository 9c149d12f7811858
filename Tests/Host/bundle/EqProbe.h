#pragma once
// Entry points of the probed product bundle for the equalizer display: a band written through
// the display's own UI params, the level its bands' sum should show, designed apart from the
// display, and a whole-window redraw with a chosen number of renderer threads. Find them with
// dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

struct DravelEqSumState {
    int bands = -1;          // the band count the engine holds
    double sampleRate = -1;  // the rate the display evaluates at
    double level = 0;        // dB, the product of every band's sections at the frequency
};

// Writes the real value of one element (band) of the UI param at that path, as another control of
// the editor would; false when the object is not a UI param or the write fails.
typedef bool (*DravelEqSetBandProc)(lumo::HostEffectGUI* editor, const char* path, int element, double value);
// The level of the sum of the bands at a frequency: each band designed by the shared
// "audio.drvfilters" from the values the engine's bridges hold, its sections multiplied out in
// std::complex<long double> at the rate of the evaluator at responsePath; false when the
// evaluator, the bridges or the designers are missing.
typedef bool (*DravelEqSumLevelProc)(lumo::HostEffectGUI* editor, const char* responsePath, double frequency,
                                     DravelEqSumState* state);
// Sets "num-threads" of the main window's renderer and marks every sector of the window dirty,
// so that the next frame draws the whole window; false without the renderer or its sector map.
typedef bool (*DravelEqRedrawProc)(lumo::HostEffectGUI* editor, int threads);
}

#define DRAVEL_EQ_SET_BAND "DravelEqSetBand"
#define DRAVEL_EQ_SUM_LEVEL "DravelEqSumLevel"
#define DRAVEL_EQ_REDRAW "DravelEqRedraw"
