#pragma once
// Fractional-delay interpolator: converts any rate to any other by evaluating, for every
// output, a windowed-sinc fractional-delay filter whose taps are interpolated from a
// shared bank of fractional positions with a second-order spline. The bank is built once
// per process by the library's static start-up.
#include "CDSPProcessor.h"

namespace q4s {

template<int FilterLen, int FilterFracs>
class CDSPFracInterpolator : public CDSPProcessor {
public:
    // A ring of four input blocks' worth (after a doubling stage), so that a block is taken
    // in one or two passes of the output loop rather than in many short ones, whose ends
    // leave vector lanes idle.
    static constexpr int RingLen = 1024;
    // The ring's first RingTail entries are repeated after its end, so that any window
    // (and the vector reads that run past its last tap) is contiguous.
    static constexpr int RingTail = 32;
    static constexpr int BankPositions = FilterFracs + 8;
    static constexpr int MaxHeld = RingLen - FilterLen / 2 + 1; // 1016 for 18 taps
    static constexpr int HistoryTaps = FilterLen / 2 - 1;        // taps before the centre

    // Bank position i, tap j: spline coefficients (c0, c1, c2) at [(i * FilterLen + j) * 3].
    static double FilterBank[BankPositions * FilterLen * 3];
    // The same values by position and coefficient, tap by tap: c0 of position i, tap j at
    // [i * FilterLen * 3 + j], c1 FilterLen later, c2 2 * FilterLen later, so that several
    // taps load at once. Padded for the widest vector reading past the last tap.
    static constexpr int PlanarPadding = 8;
    static double FilterBankPlanar[BankPositions * FilterLen * 3 + PlanarPadding];

    // Builds the bank; guarded, so calling it more than once does nothing.
    static void buildFilterBank();

    CDSPFracInterpolator(double aSrcRate, double aDstRate, double aStartOffset);

    int getLatency() const override { return 0; }
    double getLatencyFrac() const override { return 0.0; }
    int getInLenBeforeOutStart(int nextInLen) const override { return nextInLen + FilterLen / 2; }
    int getMaxOutLen(int maxInLen) const override;
    void clear() override;
    int process(double* ip, int l, double*& op) override;

    double getSrcRate() const { return srcRate; }
    double getDstRate() const { return dstRate; }
    double getStartOffset() const { return startOffset; }
    int getOutCount() const { return outCount; }
    int getHeldCount() const { return heldCount; }

private:
    template<int, int>
    friend struct CFracInterpolatorKernel;

    double ringBuf[RingLen + RingTail];
    double srcRate;
    double dstRate;
    double startOffset;
    int heldCount = 0;
    int writePos = 0;
    int readPos = 0;
    int outCount = 0;
    int wholePos = 0;
    double fracPos = 0.0;
    double anchorFrac = 0.0;

    static void fillFilterBank();
};

extern template class CDSPFracInterpolator<18, 137>;

} // namespace q4s
