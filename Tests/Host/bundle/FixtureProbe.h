#pragma once
// A look into the editor and instance objects of a fixture bundle from the host's side. The
// bundle keeps its own copy of the framework, so the host may not call framework code on the
// bundle's objects; the wrapper fixture exports these entry points instead, which work from
// inside the bundle. Find them with dlsym. Main thread only.
#include "HostEffectGUI.h"
#include "HostEffectParameters.h"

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


struct DravelFixtureInstanceState {
    int inputChannelCount = -1;    // side-chain channels included
    int sidechainChannelCount = -1;
    int sidechainLabelCount = -1;  // the labels the side chain gave the inputs
    double hostBPM = 0.0;          // the tempo the instance took from the host
    double hostBPMParam = 0.0;     // the engine parameter that follows it
    char inChannelNames[128] = {}; // the input channel names parameter, comma-separated
};

// Fills `state` for an instance the bundle's factory made; false for null arguments.
typedef bool (*DravelFixtureInstanceProbeProc)(lumo::HostEffectParameters* instance,
                                               DravelFixtureInstanceState* state);
// Runs the instance's import of the host's channel labels, as the editor's request does.
typedef bool (*DravelFixtureImportLabelsProc)(lumo::HostEffectParameters* instance);
}

#define DRAVEL_FIXTURE_EDITOR_PROBE "DravelFixtureEditorProbe"
#define DRAVEL_FIXTURE_INSTANCE_PROBE "DravelFixtureInstanceProbe"
#define DRAVEL_FIXTURE_IMPORT_LABELS "DravelFixtureImportLabels"
