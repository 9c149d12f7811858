#pragma once
// Fractional-delay interpolator: converts any rate to any other by evaluating, for every
// output, a windowed-sinc fractional-delay filter whose taps are interpolated from a
// shared bank of fractional positions with a second-order spline. The bank is built once
// per process by the library's static start-up.
#include "CDSPProcessor.h"
#include "CDSPSampleSink.h"

namespace q4s {

template<int FilterLen, int FilterFracs>
class CDSPFracInterpolator : public CDSPProcessor, public CDSPSampleSink {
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
    // The same values by position for the vector loops, in blocks of TapBlock taps: c0 of
    // taps 8b ... 8b + 7, then their c1, then their c2; the taps after the last whole block
    // (two for 18) follow as c0, c1, c2 of those taps, padded to a whole block. Rows are
    // BankRowLen doubles and start on 64-byte lines, so that no vector load of a row
    // straddles two lines.
    static constexpr int TapBlock = 8;
    static constexpr int WholeBlocks = FilterLen / TapBlock;
    static constexpr int TailTaps = FilterLen % TapBlock;
    static constexpr int BankRowLen = WholeBlocks * 3 * TapBlock + (3 * TailTaps + TapBlock - 1) / TapBlock * TapBlock;
    // Where coefficient c (0, 1, 2) of a tap lies within a row.
    static constexpr int bankOffset(int c, int tap)
    {
        return tap < WholeBlocks * TapBlock ? (tap / TapBlock * 3 + c) * TapBlock + tap % TapBlock
                                            : WholeBlocks * 3 * TapBlock + c * TailTaps + tap - WholeBlocks * TapBlock;
    }
    alignas(64) static double FilterBankPlanar[BankPositions * BankRowLen];

    // Builds the bank; guarded, so calling it more than once does nothing.
    static void buildFilterBank();

    CDSPFracInterpolator(double aSrcRate, double aDstRate, double aStartOffset);

    int getLatency() const override { return 0; }
    double getLatencyFrac() const override { return 0.0; }
    int getInLenBeforeOutStart(int nextInLen) const override { return nextInLen + FilterLen / 2; }
    int getMaxOutLen(int maxInLen) const override;
    void clear() override;
    // One call's input: take() as often as needed, then closeCall(). Where the position base
    // restarts depends on where calls end, so a call's input may arrive in pieces but the
    // call ends only once.
    int process(double* ip, int l, double*& op) override;
    int take(const double* ip, int l, double* op) override;
    void closeCall();

    double getSrcRate() const { return srcRate; }
    double getDstRate() const { return dstRate; }
    double getStartOffset() const { return startOffset; }
    int getOutCount() const { return outCount; }
    int getHeldCount() const { return heldCount; }

private:
    template<int, int>
    friend struct CFracInterpolatorKernel;

    double ringBuf[RingLen + RingTail];
    // Output k lies at quotients[k] + anchorFrac after the last re-anchoring: the same
    // division the position of every output needs, made once for the counts a call of a
    // resampling chain reaches (the rest are divided as they come).
    static constexpr int QuotientLen = 2048;
    double quotients[QuotientLen];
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
