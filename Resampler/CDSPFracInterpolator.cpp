#include "CDSPFracInterpolator.h"

#include "CDSPSincFilterGen.h"

#include <cmath>
#include <cstring>

namespace q4s {

template<int FilterLen, int FilterFracs>
double CDSPFracInterpolator<FilterLen, FilterFracs>::FilterBank[BankPositions * FilterLen * 3];

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::buildFilterBank()
{
    // Once per process, whichever caller comes first (static start-up normally).
    static const bool built = (fillFilterBank(), true);
    (void)built;
}

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::fillFilterBank()
{
    // Raw normalised taps first, kept in the c0 slot of every entry.
    double taps[FilterLen];
    for (int k = 0; k < BankPositions; k++) {
        CDSPSincFilterGen gen;
        gen.halfLen = FilterLen / 2;
        gen.halfLenInt = static_cast<int>(std::ceil(gen.halfLen));
        gen.tapCount = FilterLen;
        const double frac = static_cast<double>(FilterFracs + 3 - k) / FilterFracs;
        gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, false, frac);
        gen.generateFracDelay(taps);

        double sum = 0.0;
        for (int j = 0; j < FilterLen; j++) {
            sum += taps[j];
        }
        for (int j = 0; j < FilterLen; j++) {
            FilterBank[(k * FilterLen + j) * 3] = taps[j] / sum;
        }
    }

    // Each position becomes a quadratic over the interval to the next position, fitted
    // through the eight neighbouring positions. Runs in place in increasing order: a
    // position's raw value is read before it is overwritten, later ones are still raw.
    for (int k = 0; k <= FilterFracs; k++) {
        for (int j = 0; j < FilterLen; j++) {
            double y[8];
            for (int m = 0; m < 8; m++) {
                y[m] = FilterBank[((k + m) * FilterLen + j) * 3];
            }
            double* c = FilterBank + (k * FilterLen + j) * 3;
            c[0] = y[3];
            c[1] = (61.0 * (y[4] - y[2]) + 16.0 * (y[1] - y[5]) + 3.0 * (y[6] - y[0])) / 76.0;
            c[2] = (6.0 * y[0] - 167.0 * y[3] + 106.0 * (y[2] + y[4]) - 29.0 * (y[1] + y[5])
                + 10.0 * y[6] - 3.0 * y[7]) / 76.0;
        }
    }
}

template<int FilterLen, int FilterFracs>
CDSPFracInterpolator<FilterLen, FilterFracs>::CDSPFracInterpolator(double aSrcRate, double aDstRate,
    double aStartOffset)
    : srcRate(aSrcRate), dstRate(aDstRate), startOffset(aStartOffset)
{
    buildFilterBank();
    std::memset(ringBuf, 0, sizeof(ringBuf));
    clear();
}

template<int FilterLen, int FilterFracs>
int CDSPFracInterpolator<FilterLen, FilterFracs>::getMaxOutLen(int maxInLen) const
{
    return static_cast<int>(std::ceil(maxInLen * dstRate / srcRate)) + 1;
}

template<int FilterLen, int FilterFracs>
void CDSPFracInterpolator<FilterLen, FilterFracs>::clear()
{
    heldCount = 0;
    writePos = 0;
    readPos = RingLen - HistoryTaps; // 248: eight zeros of history before the first input
    for (int i = readPos; i < RingLen; i++) {
        ringBuf[i] = 0.0;
    }
    outCount = 0;
    wholePos = 0;
    fracPos = startOffset;
    anchorFrac = startOffset;
}

template<int FilterLen, int FilterFracs>
int CDSPFracInterpolator<FilterLen, FilterFracs>::process(double* ip, int l, double*& op)
{
    double* out = op;
    int produced = 0;
    constexpr int Needed = FilterLen / 2 + 1; // samples from the window centre onward

    while (l > 0) {
        int c = RingLen - writePos;
        if (l < c) {
            c = l;
        }
        if (MaxHeld - heldCount < c) {
            c = MaxHeld - heldCount;
        }
        std::memcpy(ringBuf + writePos, ip, sizeof(double) * c);
        std::memcpy(ringBuf + writePos + RingLen, ip, sizeof(double) * c);
        ip += c;
        writePos = (writePos + c) & (RingLen - 1);
        heldCount += c;
        l -= c;

        while (heldCount >= Needed) {
            const double v = fracPos * FilterFracs;
            const int i = static_cast<int>(v);
            const double x = v - i;
            const double* f = FilterBank + i * FilterLen * 3;
            const double* s = ringBuf + readPos;
            double sum = 0.0;
            for (int j = 0; j < FilterLen; j++) {
                sum += (f[0] + (f[1] + f[2] * x) * x) * s[j];
                f += 3;
            }
            out[produced++] = sum;

            outCount++;
            const double p = outCount * srcRate / dstRate + anchorFrac;
            const int n = static_cast<int>(p);
            fracPos = p - n;
            const int d = n - wholePos;
            wholePos = n;
            readPos = (readPos + d) & (RingLen - 1);
            heldCount -= d;
        }
    }
    if (outCount > 1000) {
        outCount = 0;
        wholePos = 0;
        anchorFrac = fracPos;
    }
    return produced;
}

template class CDSPFracInterpolator<18, 137>;

} // namespace q4s
