#pragma once
// Entry points of the probed product bundle into the analysis displays of its open editor: what a
// level meter holds and exports, and what the spectrum view shows at a column beside the
// analyser's own bins there. Objects are found by their last name anywhere in the editor tree
// (the first in depth-first order). Find the entry points with dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

struct DravelMeterState {
    int found = 0;               // a level meter (base) of that name exists
    double sumValue = -400.0;    // the exported mean level and peak, numerically
    double sumPeak = -400.0;
    char sumValueText[32] = {};  // the exported "sum-value" text
    int activeChannels = -1;
    int lampMeter = 0;           // it is a lamp meter; the fields below are then set
    int rows = -1;               // lamp rows
    int lampCount = -1;
    int densityMode = -1;
    int queueEntries = -1;       // draw queue entries of the last frame
    double densitySum = -1.0;    // the densities of slot 0 added up (density mode)
};
// The meter of that last name; false for null arguments.
typedef bool (*DravelMeterProc)(lumo::HostEffectGUI* editor, const char* name, DravelMeterState* state);

struct DravelSpectrumColumnState {
    int found = 0;                // the view, its builder and a curve exist
    int column = -1;              // the column whose centre frequency lies nearest the one asked
    int columns = -1;             // the curve's points
    double columnFrequency = -1.0;
    double level = -400.0;        // the level the view shows at the column (from its drawn point)
    double correction = 0.0;      // the builder's slope and block-length correction there
    double gainShift = 0.0;
    double slope = 0.0;
    int smoothing = -1;
    int blockLength = 0;          // of the analyser's record
    double sampleRate = 0.0;
    int binCount = 0;
    double binPosition = -1.0;    // the column's centre in bins
    double binLevels[4] = {-400.0, -400.0, -400.0, -400.0}; // bins floor(position) - 1 ... + 2, channel 0, dB
};
// The primary (secondary 0) or secondary (1) spectrum view of the equalizer's container, at the
// column nearest frequency; false for null arguments.
typedef bool (*DravelSpectrumColumnProc)(lumo::HostEffectGUI* editor, int secondary, double frequency,
                                         DravelSpectrumColumnState* state);
// Hands the primary (0) or secondary (1) view a record of its own source for channel 0 of the
// current group: count bins of a 48 kHz analysis, bin b holding magnitudes[b], as the view's
// exchange would; false when the view is missing or the arguments are not usable.
typedef bool (*DravelSpectrumFeedProc)(lumo::HostEffectGUI* editor, int secondary, const double* magnitudes,
                                       int count);
// One frame of the equalizer's spectrum container with both views live, for benchmarks: each view
// gets a record as above (smoothing set on its builder when smoothing >= 0), rebuilds and paints
// itself into the 128-pixel sectors over its area; the curve points built, -1 without a view.
typedef int (*DravelSpectrumFrameProc)(lumo::HostEffectGUI* editor, const double* magnitudes, int count,
                                       int smoothing);
}

#define DRAVEL_METER "DravelMeter"
#define DRAVEL_SPECTRUM_FRAME "DravelSpectrumFrame"
#define DRAVEL_SPECTRUM_FEED "DravelSpectrumFeed"
#define DRAVEL_SPECTRUM_COLUMN "DravelSpectrumColumn"
