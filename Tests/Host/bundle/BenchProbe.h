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

// ---- Recorded blits ----
// The image layer draws (blits) of one full redraw of the main window on one thread, kept for
// replaying them on other rasters. Release a recording before its editor closes.
extern "C" {

struct DravelBenchBlits;

// One blit as pixman may composite it: what the blit puts over the raster, a premultiplied
// R, G, B, A image (4 bytes a pixel, tightly packed) of width × height to go at (x, y) of the
// window raster with the OVER operator. Null pixels with a size ask for the size alone.
struct DravelBenchBlitPixels {
    int x = 0, y = 0, width = 0, height = 0;
    unsigned char* pixels = nullptr;
};

// Records the blits of one full redraw; null without the window. count gets their number.
typedef DravelBenchBlits* (*DravelBenchRecordBlitsProc)(lumo::HostEffectGUI* editor, int* count, int* width,
                                                        int* height);
typedef void (*DravelBenchReleaseBlitsProc)(DravelBenchBlits* blits);
// Draws every recorded blit, in order, onto a window-sized raster as the views drew them,
// `times` times over (the raster cleared to black before the first); the raster's pixels (R, G,
// B, x; stride width × 4) are returned, valid until the next call or the release.
typedef const unsigned char* (*DravelBenchReplayBlitsProc)(DravelBenchBlits* blits, int times);
// Blit i as an image for pixman: the box of pixels it changes over black or white; false for
// an index out of range.
typedef bool (*DravelBenchBlitImageProc)(DravelBenchBlits* blits, int i, DravelBenchBlitPixels* image);
}

extern "C" {

// Blit i as a resampling reference does it, when the raster resamples the layer (a layer on an
// atlas page drawn off its own scale or off whole pixels): the layer's page pixels with their
// replicated margins, premultiplied and coloured through the blit's ramp (R, G, B, A, tightly
// packed), and the mapping of the raster's sampling. A window pixel (u, v) inside the box at
// (x, y) of width × height samples the source bilinearly at (step × (u + ½) + tx − ½,
// step × (v + ½) + ty − ½) in source pixels; strength (0 to 64) scales the whole blit.
// "filtered" is 0 for a blit the raster draws one to one (then nothing else is filled). Null
// pixels ask for the sizes alone.
struct DravelBenchLayerSource {
    int filtered = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int sourceWidth = 0, sourceHeight = 0;
    double step = 1, tx = 0, ty = 0;
    int strength = 64;
    unsigned char* pixels = nullptr;
};
typedef bool (*DravelBenchBlitSourceProc)(DravelBenchBlits* blits, int i, DravelBenchLayerSource* source);
}

#define DRAVEL_BENCH_RECORD_BLITS "DravelBenchRecordBlits"
#define DRAVEL_BENCH_RELEASE_BLITS "DravelBenchReleaseBlits"
#define DRAVEL_BENCH_REPLAY_BLITS "DravelBenchReplayBlits"
#define DRAVEL_BENCH_BLIT_IMAGE "DravelBenchBlitImage"
#define DRAVEL_BENCH_BLIT_SOURCE "DravelBenchBlitSource"
// ---- end of recorded blits ----
