#pragma once
// Entry points of the editor fixture bundle that drive and read the parameter layer of its
// editor from the host's side: the handle of a direct-mode owner ("ui.owner.value") and the
// slot-mode handle of a view in the main window ("ui.main-window.knob"), both on the bridge of
// the drive parameter, and the owner's handle on the output gain ("ui.owner.out"). Find them with dlsym. Main thread only.
#include "HostEffectGUI.h"
#include "HostEffectParameters.h"

extern "C" {

struct DravelFixtureHandleState {
    int found = 0;          // both owners and their handles exist
    int ownerUpdates = 0;   // updates the direct-mode owner heard since the last probe
    int viewChanges = 0;    // changes the view heard since the last probe
    int viewDisabled = -1;  // the view's disabled state
    double ownerValue = -1; // the owner's handle, normalised (-1 while inactive)
    double viewValue = -1;  // the view's handle, normalised (-1 while inactive)
    int undoEntries = -1;   // the undo history the editor's client holds, its start included
    int undoPosition = -1;
    char lastUndoName[64] = {};
};

// Reads and resets the counts; false for null arguments.
typedef bool (*DravelFixtureHandleProbeProc)(lumo::HostEffectGUI* editor, DravelFixtureHandleState* state);
// Writes the values through the owner's handle, one after another; with `bracket` set, inside
// one change bracket (count 0: an empty bracket). False when the handle is missing or a write
// fails.
typedef bool (*DravelFixtureHandleWriteProc)(lumo::HostEffectGUI* editor, const double* values, int count,
                                             int bracket);
// One gesture of `count` rounds over both handles of the owner, joined in one group-undo record:
// each round writes drive[i] and then out[i]; the record is submitted unnamed at the end.
typedef bool (*DravelFixtureGroupWriteProc)(lumo::HostEffectGUI* editor, const double* drive, const double* out,
                                            int count);
// The drive parameter's copy that the block processing reads (real units), for an instance of the
// bundle. Only while no block runs.
typedef bool (*DravelFixtureAudioDriveProc)(lumo::HostEffectParameters* instance, double* value);
// Moves the editor client's undo position.
typedef bool (*DravelFixtureSetUndoPosProc)(lumo::HostEffectGUI* editor, int position);
}

#define DRAVEL_FIXTURE_HANDLE_PROBE "DravelFixtureHandleProbe"
#define DRAVEL_FIXTURE_HANDLE_WRITE "DravelFixtureHandleWrite"
#define DRAVEL_FIXTURE_GROUP_WRITE "DravelFixtureGroupWrite"
#define DRAVEL_FIXTURE_AUDIO_DRIVE "DravelFixtureAudioDrive"
#define DRAVEL_FIXTURE_SET_UNDO_POS "DravelFixtureSetUndoPos"
