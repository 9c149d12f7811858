#pragma once
// One channel of the level meter node ("audio:modMeter"): the meter kernel on the channel (and,
// in the difference kind, on the port-1 channel that serves it), read out into a meter record at
// every visualisation frame end. A change of a time, a switch or the input configuration
// restarts the analysis; a change of either gain only changes the readout, so the held peak
// stays. The ring of window extremes is a pooled block taken at each restart.
#include "CDSPBlockManager.h"
#include "CDSPModMeter.h"
#include "CModStatsModule.h"
#include "ModuleSlots.h"

namespace lumo {

class CModMeterModule : public CModStatsModule {
public:
    static constexpr int SlotCount = 10;
    enum Slot { PeakTime, RmsTime, Gain, BiasTime, UseBias, Release, PeakGain, RmsTime2, Release2, UseTime2 };
    // What an unbound slot reads, in stored form, in slot order.
    static constexpr double Fallbacks[SlotCount] = { 1.0, 0.15, 1.0, 1.0, 0.0, 0.0, 1.0, 0.15, 0.0, 0.0 };

    ~CModMeterModule() override;

    long init() override;
    void update() override;
    void regParam0() override;
    void resetStats() override;
    void processStats() override;
    CAudioVizData* createVizData() override;
    // This channel and the next one in one pass (CDSPModMeter::analysePair) when their frames
    // and kernels allow it, else one after the other; the node runs its channels in pairs.
    void processWith(CModMeterModule& next);

    CModSlot slots[SlotCount];
    // The port-1 entry compared with in the difference kind (inside port 1, or one of the
    // module's own inputs when there is none).
    const CAudioBlock* const* second = nullptr;
    CDSPModMeter kernel;
    CDSPBlockRef ring;

private:
    double slot(int s) const { return readModuleSlot(*this, slots[s], Fallbacks[s]); }
    // What processStats analyses: the main input and the compared one; false when it analyses
    // nothing this sub-block.
    bool analysedInputs(const double*& x, const double*& y) const;
};

} // namespace lumo
