#pragma once
// Entry points of the gesture fixture bundle: knobs of the main window ("ui.main-window.<knob>")
// that own a handle and a gesture controller and turn the pointer's press, drag, release, wheel
// and double-click into its gestures; the group controllers "ui.drive-controller" and
// "ui.param-group-controller". Find them with dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

struct DravelGestureState {
    int found = 0;            // the knob, its handle and its controller exist
    int inside = 0;           // the pointer lies on the knob
    double localX = 0, localY = 0; // the pointer in the knob's coordinates
    double value[3] = {-1, -1, -1}; // the knob's handle, normalised, in groups 0..2
    int dragging = 0;
    int pendingCount = 0;
    int undoEntries = -1;     // the engine's undo history through the editor's client, start included
    int undoPosition = -1;
    char undoNames[6][64] = {}; // the last six names, newest last
    // The controller's attributes as the template and the description left them.
    double sensitivity = -1;
    int isVertical = -1, isAxisZero = -1, isParamMinMaxEnabled = -1, useFirstElementReset = -1, isClickThrough = -1;
    int updateFPS = -1;
    char timerTag[32] = {};
    char emptyPaths[256] = {}; // the names of the template's path attributes that are empty, joined by ","
    // The modifiers the knob's last press, move, release and wheel step carried: "is-shift" 1,
    // "is-ctrl" 2, "is-alt" 4; -1 before the first. Whether the last press came as a left ('L') or right ('R') one.
    int inputFlags[4] = {-1, -1, -1, -1};
    int pressButton = -1;
};

// The state of the knob of that name; false for null arguments.
typedef bool (*DravelGestureProbeProc)(lumo::HostEffectGUI* editor, const char* knob, DravelGestureState* state);
// Sets an attribute of the object at that path of the editor tree (a number when it reads as
// one). False when the object is missing or the setter fails.
typedef bool (*DravelGestureSetProc)(lumo::HostEffectGUI* editor, const char* path, const char* name,
                                     const char* value);
// Arms the knob's controller for the multi-group change with the list items ("label;n"), or
// disarms it with count 0.
typedef bool (*DravelGestureArmProc)(lumo::HostEffectGUI* editor, const char* knob, const char* const* items,
                                     int count);
// Runs an event on the object at that path, with one text parameter when key is not null.
typedef bool (*DravelGestureEventProc)(lumo::HostEffectGUI* editor, const char* path, const char* event,
                                       const char* key, const char* value);
// Moves the editor client's undo position.
typedef bool (*DravelGestureUndoProc)(lumo::HostEffectGUI* editor, int position);
}

#define DRAVEL_GESTURE_PROBE "DravelGestureProbe"
#define DRAVEL_GESTURE_SET "DravelGestureSet"
#define DRAVEL_GESTURE_ARM "DravelGestureArm"
#define DRAVEL_GESTURE_EVENT "DravelGestureEvent"
#define DRAVEL_GESTURE_UNDO "DravelGestureUndo"
