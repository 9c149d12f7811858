#pragma once
// A look into an editor object of a fixture bundle from the host's side. The bundle keeps its
// own copy of the framework, so the host may not call framework code on the bundle's objects;
// the wrapper fixture exports this entry point instead, which reads the editor's tree from
// inside the bundle. Find it with dlsym.
#include "HostEffectGUI.h"

extern "C" {

struct DravelFixtureEditorState {
    int hasEditorRoot = 0;
    int hasWindowRenderer = 0; // the editor object's renderer, found under the root
    int isEmbedded = 0;        // the renderer's content view sits in the host's view
    int clientId = -1;         // of the client connector
    int undoEntries = -1;      // the undo history the client holds
    char firstUndoName[64] = {};
    double sampleRate = 0.0; // the sample rate the client holds
};

// Fills `state` for an editor object the bundle's editor factory made; false for null arguments.
typedef bool (*DravelFixtureEditorProbeProc)(lumo::HostEffectGUI* editor, DravelFixtureEditorState* state);
}

#define DRAVEL_FIXTURE_EDITOR_PROBE "DravelFixtureEditorProbe"
