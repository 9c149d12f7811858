#pragma once
// The Nyquist marker of the equalizer ("ui:graph-sample-rate"): a vertical one-pixel line at half
// the processing rate and one at half the host rate, as the sample-rate monitor reports them,
// each drawn only while it falls inside the frequency range. A rate not yet known (the monitor
// reports -1) leaves its line where it was. Colour slot 0 ("sample-rate-color") is the colour.
//
// Rates and the range are read in prepareDraw on the UI thread after "sample-rate-update",
// "min-max-freq-update" or a change of the view's area; draw only reads and may run for several
// sectors at once.
#include "CMinMax.h"
#include "CSampleRateMonitor.h"
#include "CTarget.h"
#include "CView.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CGraphSampleRate : public CView {
public:
    static constexpr const char* Tag = "ui:graph-sample-rate";
    static constexpr double Epsilon = DoubleEpsilon;
    // The marker's clip regions, by rate.
    static constexpr int ProcessingLine = 0;
    static constexpr int HostLine = 1;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CGraphSampleRate() override;

    long init() override;
    long initChilds() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;

    virtual long onMinMaxFreqUpdate();
    virtual long onSampleRateUpdate();

    // Places line (ProcessingLine or HostLine) at frequency; frequency <= 0 or an empty range
    // leaves it as it is.
    void calcSampleRate(int line, double frequency);
    int getLineRegion(int line) const { return regions[line]; }

private:
    CTarget<CSampleRateMonitor*> monitor;
    CTarget<CMinMax*> minMaxFreq;
    int regions[2] = {0, 0};
    const CColor* markerColor = nullptr;
    bool isDirty = true;
};

} // namespace lumo
