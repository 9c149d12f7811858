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
    int hairlineViews = -1;              // the views of scale ticks beside the slider bars
    int rulerTargets = -1;               // the rulers the surface gives its pixel range
};

// The state of band (0-based) of the editor's equalizer surface; false for null arguments.
typedef bool (*DravelSurfaceBandProc)(lumo::HostEffectGUI* editor, int band, DravelSurfaceBandState* state);
// Writes a real value of the band's "mode", "freq", "gain" or the band "count" (band 0) through the surface's layer, as
// another control of the editor writes it; false when it fails.
typedef bool (*DravelSurfaceWriteProc)(lumo::HostEffectGUI* editor, const char* what, int band, double value);

// ---- Gestures: bandwidth, band count per channel group, the sweep, a view's rectangle ----
struct DravelSurfaceGroupState {
    int found = 0;                 // the surface, its band layer and the group's count exist
    int count = -1;                // the group's band count as the layer's count parameter holds it
    int typeTen = -1;              // bands of the group (of those counted) whose mode is 10
    double bw = -1, mode = -1, prevMode = -1, freq = -1; // real values of the asked band in the group
    int hovered = -1;              // the hovered band of the band layer, -1 for none
    int sweeping = 0;              // a sweep runs
    int sweepGroups = 0;           // the channel groups the sweep puts a band into
};
// The state of band (0-based) in channel group (0-based) of the editor's equalizer surface.
typedef bool (*DravelSurfaceGroupProc)(lumo::HostEffectGUI* editor, int band, int group, DravelSurfaceGroupState* state);
// The sweep's channel groups, at most `size`, into groups; their number, -1 without a surface.
typedef int (*DravelSurfaceSweepGroupsProc)(lumo::HostEffectGUI* editor, int* groups, int size);
// The layout rectangle (x, y, width, height, in its window's pixels) of the view at that path.
typedef bool (*DravelSurfaceViewRectProc)(lumo::HostEffectGUI* editor, const char* path, double* rect);
// ---- end of gestures ----
// ---- Engine side of the bands (helper hF) ----
}
namespace lumo {
class HostEffectParameters;
}
extern "C" {
// The engine's stored value of element `band` in channel group `group` of the equalizer parameter
// "eq-params.<what>" ("mode", "freq", "gain", "bw", "band-count"), as the audio side holds it, not
// the editor's copy; false when the instance or the parameter is missing.
typedef bool (*DravelSurfaceEngineValueProc)(lumo::HostEffectParameters* instance, const char* what, int band, int group,
                                             double* value);
// How many elements of "eq-params.<what>" the engine stores in channel group `group`: what the
// saved state holds; -1 when the instance or the parameter is missing.
typedef int (*DravelSurfaceEngineCountProc)(lumo::HostEffectParameters* instance, const char* what, int group);
// The height of the equalizer display's summary curve at x (0..1 across the curves' area, left to
// right) as a fraction of the area's height from its bottom; false without a graph or a curve.
typedef bool (*DravelSurfaceGraphValueProc)(lumo::HostEffectGUI* editor, double x, double* value);
// ---- end of engine side ----
}

#define DRAVEL_SURFACE_BAND "DravelSurfaceBand"
#define DRAVEL_SURFACE_WRITE "DravelSurfaceWrite"
#define DRAVEL_SURFACE_GROUP "DravelSurfaceGroup"
#define DRAVEL_SURFACE_SWEEP_GROUPS "DravelSurfaceSweepGroups"
#define DRAVEL_SURFACE_VIEW_RECT "DravelSurfaceViewRect"

// ---- Sending without the mouse; hovering (the equalizer display benchmarks) ----
extern "C" {
// One change of a band parameter as the engine echoed it to the editor.
struct DravelSurfaceRun {
    int param = -1; // 0 frequency, 1 gain, 2 bandwidth
    int group = -1, offset = -1, count = -1;
};
struct DravelSurfaceSendState {
    int unholdArmed = -1;  // the surface's unhold timer exists
    int undoParams = -1;   // parameters that wrote into the gesture's undo record
    double bandwidth = -1; // the band's record: its bandwidth (automation value)
};
// "listen" starts recording the engine's echoes of the band frequency, gain and bandwidth, "clear"
// forgets those recorded (the engine answers listening with the whole parameter, a frame later),
// "unlisten" stops; "hold" holds the editable layers,
// "unhold" arms their unhold, "submit" submits the gesture's undo record; false on failure.
typedef bool (*DravelSurfaceSendStepProc)(lumo::HostEffectGUI* editor, const char* step);
// Moves the record of band (0-based) to the visual position (x, y in 0 ... 1) and bandwidth,
// then runs the surface's send path; false when the band or the send fails.
typedef bool (*DravelSurfaceSendProc)(lumo::HostEffectGUI* editor, int band, double x, double y, double bandwidth);
typedef bool (*DravelSurfaceSendStateProc)(lumo::HostEffectGUI* editor, int band, DravelSurfaceSendState* state);
// The recorded echoes, at most `size`, into runs; their number, -1 when not recording.
typedef int (*DravelSurfaceRunsProc)(lumo::HostEffectGUI* editor, DravelSurfaceRun* runs, int size);
// The surface's hoverAt at surface pixels, `times` times, at x0 and x1 by turns (the surface
// found once, so that a benchmark times hoverAt itself); the first error code, -1 without a surface.
typedef long (*DravelSurfaceHoverAtProc)(lumo::HostEffectGUI* editor, double x0, double x1, double y, int times);
}
#define DRAVEL_SURFACE_SEND_STEP "DravelSurfaceSendStep"
#define DRAVEL_SURFACE_SEND "DravelSurfaceSend"
#define DRAVEL_SURFACE_SEND_STATE "DravelSurfaceSendState"
#define DRAVEL_SURFACE_RUNS "DravelSurfaceRuns"
#define DRAVEL_SURFACE_HOVER_AT "DravelSurfaceHoverAt"
// ---- end of sending without the mouse ----
#define DRAVEL_SURFACE_ENGINE_VALUE "DravelSurfaceEngineValue"
#define DRAVEL_SURFACE_ENGINE_COUNT "DravelSurfaceEngineCount"
#define DRAVEL_SURFACE_GRAPH_VALUE "DravelSurfaceGraphValue"

// ---- A ruler's shown labels (the zoom) ----
extern "C" {
struct DravelRulerLabel {
    char title[32] = {};
    double rect[4] = {}; // x, y, width, height in its window's pixels
};
// The labels the ruler at that path shows (laid out and not faded out), at most `size`, into labels
// in the ruler's order; their number, -1 without such a ruler.
typedef int (*DravelRulerLabelsProc)(lumo::HostEffectGUI* editor, const char* path, DravelRulerLabel* labels, int size);
}
#define DRAVEL_RULER_LABELS "DravelRulerLabels"
// ---- end of a ruler's labels ----
