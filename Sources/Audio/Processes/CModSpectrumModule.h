#pragma once
// One channel of the spectrum analyser node ("audio:modSpectrum"): frames of N = 2^(index + 6)
// samples (index held to 0..10) taken every hop = round(N (1 - overlap)) samples (at least 1),
// windowed by a periodic Hann window scaled to 2.82842712474619 / N (a full-scale sine on a bin
// reads 1/sqrt(2), a constant 1 reads sqrt(2) in bin 0), transformed, and folded bin by bin
// into a running spectrum of one of five kinds, and into a second one when "sec-enable" is on.
// When a frame ends at least interval / 1.3 after the last record, the running spectra go to
// the collector under the node's full name and that name + "-sec", stamped at the frame's
// centre.
//
// Bins above the framework pool's largest block come from CAudioVizBinPool; when it has none
// spare the record is dropped and counted (droppedRecords), never allocated on the audio thread.
// Without an FFT object from the keeper the module analyses and publishes nothing until it is
// re-initialised. A sink: it declares no outputs. Audio thread only.
#include "CDSPBlockManager.h"
#include "CAudioModule.h"
#include "ModuleSlots.h"

#include <cstdint>

namespace lumo {

class CAudioViz;
class CDSPRealFFT;

class CModSpectrumModule : public CAudioModule {
public:
    static constexpr int SlotCount = 7;
    enum Slot { BlockSize, Overlap, AvgTime, Type, Reset, SecType, SecEnable };
    // What an unbound slot reads, in stored form, in slot order ("reset" is never read).
    static constexpr double Fallbacks[SlotCount] = { 5.0, 0.5, 0.3, 0.0, 0.0, 0.0, 0.0 };
    static constexpr int MaxSizeIndex = 10;
    static constexpr int MinOrder = 6;
    static constexpr double WindowGain = 2.82842712474619;
    // Bin blocks kept in stock per published source.
    static constexpr int StockPerSource = 8;

    enum Kind { RtAvg = 0, Max = 1, Avg = 2, RtMax = 3, RtSigma = 4 };

    ~CModSpectrumModule() override;

    long init() override;
    void clear() override;
    void update() override;
    void regParam0() override;

    void process();
    void initModule();
    // Folds a transformed frame (Perm packing) into acc by the rule of kind; count grows for
    // "Avg" only, mean is used by "RT Sigma" only.
    void combineSpectrum(const double* perm, double* acc, int kind, int32_t& count, double* mean);

    CModSlot slots[SlotCount];
    int32_t fftOrder = 0;
    int32_t frameLength = 0;
    double hopFraction = 0.0;
    double avgTime = 0.0;
    double lastRecordTime = 0.0;
    double clock = 0.0;
    double resetTime = 0.0;
    double interval = 0.0;
    int32_t primaryKind = 0;
    bool secEnabled = false;
    int32_t secKind = 0;
    CAudioViz* primarySource = nullptr;
    CAudioViz* secSource = nullptr;
    CDSPRealFFT* fft = nullptr;
    int32_t hop = 0;
    int32_t countdown = 0;
    int32_t writePos = 0;
    int32_t binCount = 0;
    double coef = 0.0;
    double windowScale = 0.0;
    CDSPBlockRef ring;
    CDSPBlockRef primaryAcc;
    CDSPBlockRef primaryMean;
    CDSPBlockRef secAcc;
    CDSPBlockRef secMean;
    CDSPBlockRef magnitudes;
    int32_t primaryCount = 0;
    int32_t secCount = 0;

    // The window of the current frame length, w(k) for k = 0..N-1, made once per sizing.
    CDSPBlockRef window;
    // Sizing succeeded: an FFT object and every buffer are held.
    bool ready = false;
    // Records not made because the bin store had none spare.
    int64_t droppedRecords = 0;

private:
    double slot(int s) const { return readModuleSlot(*this, slots[s], Fallbacks[s]); }
    double envTime() const;
    double envVizRate() const;
    void analyseFrame();
    void publish(CAudioViz* source, const double* acc, int kind, int32_t count);
    void giveBackFFT();
    // The bin-store stock this module asks for: binCount blocks, count of them.
    void setStock(int bins, int count);

    int32_t stockBins = 0;
    int32_t stockCount = 0;
};

} // namespace lumo
