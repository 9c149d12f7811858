#pragma once
// The magnitude response of the equalizer's bands ("ui:filter-response"): an editor object
// without a view that designs each band with the very filter generators the processing graph
// uses (its "gen-array") and evaluates the sections on a logarithmic grid the graph sets, one
// point per pixel column. It keeps one curve per spline filter, then one per band, their sum
// and a weighted variant of each band curve; it filters no audio.
//
// Curves are lazy: a change only marks the curves it affects stale and sends "update"; a stale
// curve is recomputed when it is read. The read-outs return buffers owned by the evaluator,
// valid until the next call that changes curves; an empty buffer means no curve.
//
// Grid: w0 = 2 pi fL / fs, r = (fH / fL)^(1 / (N - 1)), point i at fL r^i; points at or above
// the Nyquist angle are dropped. A grid with fL <= 0 or fL >= fH, or a rate below 2 fL, gives
// empty curves; a rate not yet reported (negative, or no monitor to read it from) is 44100 Hz.
//
// UI thread only, except the two jobs that share a non-recursive section's points: they run on
// persistent worker threads while the caller computes its own third and then spins on them.
#include "CArray.h"
#include "CAudioFilterGenArray.h"
#include "CBuffer.h"
#include "CInitArray.h"
#include "CLevelMeterListenerOwner.h"
#include "CMap.h"
#include "CObject.h"
#include "CSampleRateMonitor.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CWorkerThread.h"
#include "cptr.h"

#include <cstdint>

namespace lumo {

class CUIParam;

// The sum of coeffs[k] e^(-jkw) as re + j im, by the Chebyshev recurrence over cos w (one
// cosine and sine for the whole sum). Only the magnitude is meaningful: the recurrence turns
// the other way.
void calcFIRFilterResponse(const double* coeffs, int count, double omega, double& re, double& im);

class CFilterResponse : public CObject, public CUIParamUpdateHandler, public CLevelMeterListenerOwner {
public:
    static constexpr const char* Tag = "ui:filter-response";
    // A recursive section's power never goes below this, so its level stays finite (-2000 dB).
    static constexpr double MinPower = 1e-200;
    // The rate used until the monitor reports one.
    static constexpr double UnreportedSampleRate = 44100.0;
    static constexpr double TwoPi = 6.283185307179586;
    // 10 / ln 10 and 20 / ln 10.
    static constexpr double PowerToDB = 4.342944819032518;
    static constexpr double MagnitudeToDB = 8.685889638065037;
    // A weight at or above this shows the plain curve.
    static constexpr double FullWeight = 0.99;

    using CPointBuffer = CBuffer<double, 48>;

    struct CFilterPlot {
        bool stale = true;
        bool weightedStale = false;
        // Time stamp of the newest band value report taken.
        double lastTime = 0.0;
        double weight = 1.0;
        CPointBuffer power;         // |H|^2 per grid point
        CPointBuffer level;         // 10 log10 |H|^2
        CPointBuffer weightedLevel; // the curve blended toward 0 dB by the weight
    };

    // One range of grid points of a non-recursive section. power and level point at grid point
    // 0; the range is first .. first + count - 1.
    struct CCalcParams {
        const double* coeffs = nullptr;
        int coeffCount = 0;
        double* power = nullptr;
        double* level = nullptr;
        double firstAngle = 0.0;
        double ratio = 1.0;
        int count = 0;
        int first = 0;
        bool isFirstSection = true;
    };

    // A worker-pool job evaluating one range; the pool deletes it.
    class CFIRThread : public CWorkerThread {
    public:
        explicit CFIRThread(const CCalcParams& params) : params(params) {}
        static void calcResponse(const CCalcParams& params);
        long performWork() override;

        CCalcParams params;
    };

    // The grid actually evaluated at rate fs: its first angle, ratio and point count n <= N.
    struct CGrid {
        double firstAngle = 0.0;
        double ratio = 0.0;
        int count = 0;
    };
    static CGrid computeGrid(double lowest, double highest, int requested, double sampleRate);
    // Where the two worker jobs of a non-recursive section over count points begin: job 1 at
    // count / 3, job 2 at 2 count / 3 (the caller takes the points before job 1).
    static int firstPointOfJob(int count, int job);

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onSampleRateChange(CObject* object);

    CFilterResponse();
    ~CFilterResponse() override;

    long init() override;
    long initChilds() override;
    // A parameter released on its own is forgotten, so that no pointer outlives it.
    void removeChild(CObject* child) override;

    // Marks everything stale and sends "update"; always 0.
    virtual long onSampleRateChange();
    void registerParam(CUIParam* param) override;
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int first, int count) override;
    bool getIsRawData() const override { return true; }
    void handleNewBandValue(int listenerId, int band, double time) override;

    // Sets the grid (0 < lowest < highest, one point per pixel column); a change of any of the
    // three values (a NaN always differs) marks every curve stale and sends "update".
    void updateVisibleArea(double lowest, double highest, int count);
    // Recomputes the power and level values of curve index.
    void updatePlot(int index);
    // Evaluates one section at count grid points and assigns (isFirstSection) or combines its
    // response into power and level. Sections of an unknown form leave them unchanged.
    void calcResponse(const CAudioFilterStackItem& section, double* power, double* level, double firstAngle,
                      double ratio, int count, bool isFirstSection);

    // Recounts the curves; "update" only when the count changed.
    void updateFilterCount();
    void forceFullUpdate();
    void sendUpdateNotification();

    int getPlotCount() const { return plots.getCount(); }
    // The level values (dB) of curve i, recomputed first when stale; null for no curve.
    const CPointBuffer* getPlot(int i);
    // The weighted values, else the level values, else null.
    const CPointBuffer* getWeightedPlot(int i);
    void updateWeightedPlot(int i);
    // The sum of every curve's level values over the shortest non-empty length; null without
    // curves, empty when curve 0 has no values.
    const CPointBuffer* getSumPlot();

    // Direct access for the graph, which pushes a band's last time and weight when its filter
    // mode changes.
    CFilterPlot* getPlotRecord(int i) { return i >= 0 && i < plots.getCount() ? &plots[i] : nullptr; }
    double getInactiveTimeout() const { return inactiveTimeout; }
    double getLowestFrequency() const { return lowestFrequency; }
    double getHighestFrequency() const { return highestFrequency; }
    int getRequestedPointCount() const { return requestedPointCount; }
    int getSplineCount() const { return splineNames.getCount(); }
    int getDefaultBandCount() const { return defaultBandCount; }
    // The rate the evaluation uses: the monitor's, or 44100 Hz while none is reported.
    double getSampleRate();

private:
    // Grid: true when a curve can be evaluated (rate, range and points); fills the grid.
    bool prepareGrid(CGrid& grid, double& sampleRate);
    void computeNonRecursive(const CCalcParams& params);
    void computeRecursive(const CAudioFilterStackItem& section, double* power, double* level, double firstAngle,
                          double ratio, int count, bool isFirstSection);
    void rebuildAngleTable(double firstAngle, double ratio, int count);
    // Curve i (a valid index), recomputed first when stale.
    CFilterPlot& refreshPlot(int i);
    void markAllStale();
    void markStale(int first, int end);
    void emptyPlot(CFilterPlot& plot);
    // The count of curves by the counting rule.
    int countPlots();
    int filterParamIndex(const CUIParam* param) const;
    void logMissingArray(const char* text);

    int defaultBandCount = 1;
    bool sumStale = true;
    CUIParam* bandCountParam = nullptr;
    CMap<CString, int32_t> valueNames;
    CStructArray<CFilterPlot, 32> plots;
    CUIParam* filterTypeParam = nullptr;
    CTarget<CAudioFilterGenArray*> genArray;
    CTarget<CAudioFilterGenArray*> genArrayPoints;
    double inactiveTimeout = 0.0;
    CArray<bool, 32> splineFlags;
    double highestFrequency = 1.0;
    double lowestFrequency = 0.1;
    CInitArray<cptr<CUIParam*>, 32> filterParams;
    int requestedPointCount = 0;
    CStructArray<CString, 32> splineNames;
    CTarget<CSampleRateMonitor*> sampleRateMonitor;
    CPointBuffer sum;
    // cos w, sin w, cos 2w, sin 2w per grid point, for the key they were made for.
    CPointBuffer tableCos, tableSin, tableCos2, tableSin2;
    int tableCount = 0;
    double tableFirstAngle = 0.0;
    double tableRatio = 0.0;
};

} // namespace lumo
