#pragma once
// Entry points of the probed product bundle for the benchmarks on its main window: the stored
// scale the next editor opens at, the renderer's worker count, and one full redraw (every view
// invalidated, then one frame: prepare and every dirty sector). Find them with dlsym. Main
// thread only.
#include "HostEffectGUI.h"

extern "C" {

struct DravelBenchWindowState {
    int found = 0;       // the main window and its renderer exist
    int width = 0;       // the root view's size in pixels
    int height = 0;
    int sectors = 0;     // the sectors the last full redraw drew
    int threads = -1;    // the renderer's "num-threads"
    int frameNumber = -1;
};

// Stores "ui-scale" in the local application data, as a user's earlier choice; the next editor
// opens at it. False for a null value.
typedef bool (*DravelBenchStoreScaleProc)(const char* scale);
// Sets the main window renderer's "num-threads"; false without the renderer.
typedef bool (*DravelBenchThreadsProc)(lumo::HostEffectGUI* editor, int threads);
// Invalidates every view of the main window and renders one frame; fills state (sectors drawn
// included) when given. False without the window or when the frame fails.
typedef bool (*DravelBenchFullRedrawProc)(lumo::HostEffectGUI* editor, DravelBenchWindowState* state);
// The main window's state without drawing; false without it.
typedef bool (*DravelBenchWindowProc)(lumo::HostEffectGUI* editor, DravelBenchWindowState* state);
}

#define DRAVEL_BENCH_STORE_SCALE "DravelBenchStoreScale"
#define DRAVEL_BENCH_THREADS "DravelBenchThreads"
#define DRAVEL_BENCH_FULL_REDRAW "DravelBenchFullRedraw"
#define DRAVEL_BENCH_WINDOW "DravelBenchWindow"
