/*
 * Feeds one channel's samples to a meter kernel and copies its reading into visualisation records.
 * init takes the kind from the definition, update decides between a full restart and a mere change
 * of gain, and resetStats sizes the ring and sets the kernel up. Samples are then analysed by
 * processStats, or by processWith for two channels at once; both go through analysedInputs, which
 * settles what is compared with what.
 */
#include "CModMeterModule.h"

#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminalBase.h"
#include "CAudioVizData.h"

namespace lumo {

CModMeterModule::~CModMeterModule() = default;

long CModMeterModule::init()
{
    if (const long error = CModStatsModule::init())
        return error;
    kernel.difference = node->def->getBoolAttribute(CString("is-diff"));
    kernel.compression = node->def->getBoolAttribute(CString("is-compression"));
    kernel.inverted = node->def->getBoolAttribute(CString("is-inverted"));
    return 0;
}

void CModMeterModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModMeterModule::update()
{
    static constexpr int Restarting[] = { PeakTime, RmsTime, BiasTime, UseBias, Release, RmsTime2, Release2, UseTime2 };
    bool restart = configChanged;
    for (int s : Restarting)
        restart = restart || slots[s].changed;
    if (restart) {
        second = nullptr;
        node->findBlockPtrs(&second, inputs, 1, 1);
        // Without a port-1 channel, the second of the module's own inputs is compared, or the only
        // one with itself.
        if (second == nullptr && inputCount > 0)
            second = inputs[inputCount > 1 ? 1 : 0];
        prepared = true;
        outputCount = 0;
        clear();
    }
    if (slots[Gain].changed || configChanged)
        kernel.gain = slot(Gain);
    if (slots[PeakGain].changed || configChanged)
        kernel.peakGain = slot(PeakGain);
}

void CModMeterModule::resetStats()
{
    const double peakTime = slot(PeakTime);
    const bool useSecond = slot(UseTime2) >= 0.5;
    // UseTime2 from 0.5 swaps both times together: RmsTime2 and Release2 replace RmsTime and
    // Release.
    const double integration = slot(useSecond ? RmsTime2 : RmsTime);
    const double release = slot(useSecond ? Release2 : Release);
    const double bias = slot(BiasTime);
    const bool useBias = slot(UseBias) >= 0.5;
    const int n = CDSPModMeter::holdLength(sampleRate, fps, peakTime);
    ring.reset();
    double* storage = ring.allocSamples(blockManager, n);
    if (storage == nullptr)
        return;
    kernel.setup(sampleRate, fps, peakTime, integration, release, bias, useBias, storage);
}

bool CModMeterModule::analysedInputs(const double*& x, const double*& y) const
{
    // Without ring storage the kernel has nowhere to keep its window extremes, so nothing is
    // analysed.
    if (ring.get().isNull() || inputCount < 1)
        return false;
    x = inputData(0);
    if (x == nullptr)
        return false;
    // A compared channel without data falls back to x, so a true result comes with two usable
    // pointers.
    y = second != nullptr && *second != nullptr && (*second)->data != nullptr ? (*second)->data : x;
    return true;
}

void CModMeterModule::processStats()
{
    const double* x = nullptr;
    const double* y = nullptr;
    if (analysedInputs(x, y))
        kernel.analyse(x + chunkOffset, y + chunkOffset, chunkLength);
}

void CModMeterModule::processWith(CModMeterModule& next)
{
    const double *x = nullptr, *y = nullptr, *nextX = nullptr, *nextY = nullptr;
    // The tests fill the pointers as they run, so the pair pass below is reached only with all
    // four set.
    if (!framesInStepWith(next) || !analysedInputs(x, y) || !next.analysedInputs(nextX, nextY) ||
        !CDSPModMeter::canPair(kernel, next.kernel)) {
        process();
        next.process();
        return;
    }
    processInStep(next, [&] {
        CDSPModMeter::analysePair(kernel, x + chunkOffset, y + chunkOffset, next.kernel, nextX + chunkOffset,
            nextY + chunkOffset, chunkLength);
    });
}

CAudioVizData* CModMeterModule::createVizData()
{
    auto* record = new CAudioVizDataMeter;
    kernel.readout(record->level, record->peak);
    return record;
}

} // namespace lumo
