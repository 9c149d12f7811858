#pragma once
// Zero-latency convolution of one channel, or of a pair of channels run in step, with an impulse
// of up to MaxKernelLen taps (per channel, or one for both): a direct
// head of HeadLen taps plus up to MaxLevels FFT levels. Level i works on segments of
// L = 32 * 4^i samples (transform 2L, overlap-save, 8 segments) and is given exactly
// the taps at or beyond its own latency, 2.5 L plus a short output delay, so head plus levels
// equal the plain convolution sample for sample:
//
//   level   L      first tap   output delay
//   head    -      0           -
//   0       32     80          0
//   1       128    336         16
//   2       512    1360        80
//   3       2048   5456        336
//   4       8192   21840       1360       (last tap 87375)
//
// A level that can hold the rest of the impulse in at most FinalLevelSegments segments takes it
// all, and the next level is never opened: a few more products per sample cost less than the
// next level's two transforms of 8 L points per 4 L samples (at 48 kHz, impulses of 0.46 to
// 0.71 s end in level 3 that way), and the dearest block loses those transforms.
//
// A level keeps the spectra of its last inputs, one per kernel segment, and makes the sums of
// its next output segment over the following segment period, bins in proportion to the samples
// received, so every host block costs about the same; convolvers living at once take different
// phase indices (0, 2, 1, 3 by preference) that place their transforms at different sample
// positions. A new kernel meets, from a level's next period, the input spectra it holds; its
// segments beyond the old count meet silence until newer spectra arrive.
//
// Every block comes from the owner's CDSPBlockManager; after warm-up processing allocates
// nothing and locks nothing. setKernel runs on the graph's thread between blocks: the head
// switches at once over the old input history, each level at its next forward transform,
// without a reset. Taking a real-FFT object (a new level) locks the keeper's mutex.
#include "CDSPBlockManager.h"
#include "CDSPRealFFT.h"

#include "CPtrKeeper.h"
#include "CStructArray.h"
#include "CSyncObject.h"

#include <atomic>
#include <cstdint>

namespace lumo {

// A singly linked list of pooled blocks of 2L + 2 doubles each.
class CDSPConvolverBlockList {
public:
    struct CItem : public CCheckedObject {
        CItem* next = nullptr;
        CDSPBlockRef block;
        double* data() const { return block.data(); }
    };

    CDSPConvolverBlockList() = default;
    ~CDSPConvolverBlockList() { clear(); }
    CDSPConvolverBlockList(const CDSPConvolverBlockList&) = delete;
    CDSPConvolverBlockList& operator=(const CDSPConvolverBlockList&) = delete;

    // A new item holding a fresh block of `count` doubles (its content as the pool gives it).
    static CItem* newItem(CDSPBlockManager* manager, int count);

    void append(CItem* item);
    void prepend(CItem* item);
    CItem* takeFirst();
    // Releases the items from index `keep` on, with their blocks.
    void truncate(int keep);
    void clear() { truncate(0); }
    // Takes over other's items; this list must be empty.
    void takeOver(CDSPConvolverBlockList& other);

    CItem* first() const { return head; }
    int getCount() const { return count; }

private:
    CItem* head = nullptr;
    CItem* tail = nullptr;
    int count = 0;
};

// The direct head: at most HeadLen taps, output set (not added).
class CDSPBruteConvolverEven : public CCheckedObject {
public:
    static constexpr int MaxTaps = 80;

    explicit CDSPBruteConvolverEven(CDSPBlockManager* manager) : blockManager(manager) {}
    CDSPBruteConvolverEven(const CDSPBruteConvolverEven&) = delete;
    CDSPBruteConvolverEven& operator=(const CDSPBruteConvolverEven&) = delete;

    // len taps times gain (at most MaxTaps are used; none or a null kernel: one zero tap); the
    // newest inputs carry over.
    void setKernel(const double* kernel, int len, double gain);
    // out[i] = the head's convolution of in; in and out may be the same array. Silence until
    // a kernel is set.
    void process(const double* in, double* out, int n);
    void clear();

    int getKernelLen() const { return kernelLen; }

private:
    // Samples handled per pass of the block form of the inner product.
    static constexpr int Chunk = 64;

    void processChunk(const double* in, double* out, int n);

    CDSPBlockManager* blockManager;
    CDSPBlockRef kernel;  // kernelLen taps
    int32_t kernelLen = 0;
    int32_t lastIndex = -1;
    // 2 * kernelLen past inputs, newest first from writePos + 1, the second half a copy of the
    // first, so that every window of kernelLen samples is contiguous.
    CDSPBlockRef history;
    int32_t writePos = 0;
};

// One FFT level of segment length L = 2^order, for one channel or a pair of channels that run
// in step (their transforms at the same sample positions), each with its own kernel or both
// with one.
class CDSPConvolverEvenLevel : public CCheckedObject {
public:
    using CItem = CDSPConvolverBlockList::CItem;
    static constexpr int MaxChannels = 2;

    CDSPConvolverEvenLevel() = default;
    ~CDSPConvolverEvenLevel();
    CDSPConvolverEvenLevel(const CDSPConvolverEvenLevel&) = delete;
    CDSPConvolverEvenLevel& operator=(const CDSPConvolverEvenLevel&) = delete;

    // False when no real-FFT object of order + 1 can be had; the level is unusable then.
    bool init(CDSPBlockManager* manager, int order, int preDelay, int outDelayLen, int channels);
    // count segment spectra per channel from the taps at kernel[c], consuming them through
    // every kernel[c] and remaining; `shared` makes one set for all channels from kernel[0].
    // They replace the active ones at the next forward transform.
    void setKernel(int count, const double** kernel, int& remaining, double gain, bool shared);
    // Adds the level's output for n samples of in[c] to out[c], for every channel.
    void process(const double* const* in, double* const* out, int n);
    void updateKernel();
    void performClear();
    void requestClear() { isClearPending = true; }

    int getOrder() const { return order; }
    int getPreDelay() const { return preDelay; }
    int getOutDelayLen() const { return outDelayLen; }
    int getSegmentCount() const { return isKernelPending ? pendingKernel[0].getCount() : segments[0].getCount(); }
    bool isKernelShared() const { return isKernelPending ? isPendingShared : isShared; }

private:
    struct CChannel {
        int32_t outDelayPos = 0;
        CDSPBlockRef outDelayBuf;
        CPtrKeeper<CItem*> inFrame;
        CPtrKeeper<CItem*> outFrame;
        CPtrKeeper<CItem*> buildAccum; // the sums of the next output segment, being made
        CPtrKeeper<CItem*> outAccum;   // the sums of the current one, waiting for the inverse
        CPtrKeeper<CItem*> spareNode;
        CDSPConvolverBlockList spectra; // the input spectra of the last periods, oldest first
    };

    void processMultiplies(int filled);
    void processOutDelay(CChannel& channel, const double* in, double* out, int n);
    // A frame of 2L samples or a spectrum of L + 1 complex bins.
    CItem* newItem() const { return CDSPConvolverBlockList::newItem(blockManager, 2 * blockLen + 2); }

    bool isClearPending = true;
    CDSPBlockManager* blockManager = nullptr;
    int32_t order = 0;
    int32_t blockLen = 0;
    int32_t binCount = 0;
    int32_t channelCount = 1;
    CDSPRealFFTKeeper fft;
    int32_t preDelay = 0;
    int32_t outDelayLen = 0;
    bool isKernelPending = false;
    bool isPendingShared = true;
    bool isShared = true;
    CDSPConvolverBlockList pendingKernel[MaxChannels];
    CDSPConvolverBlockList segments[MaxChannels]; // only the first while shared
    int32_t inLeft = 0;
    int32_t outLeft = 0;
    int32_t binsDone = 0;
    CChannel channels[MaxChannels];
};

class CDSPConvolverEven : public CCheckedObject {
public:
    static constexpr int HeadLen = CDSPBruteConvolverEven::MaxTaps;
    static constexpr int MaxLevels = 5;
    // Segments of a level that the next one follows, and the most a level may take when it ends
    // the impulse (below that: the seam that sets it, for tests and benchmarks comparing layouts).
    static constexpr int MaxSegments = 8;
    static constexpr int MaxFinalSegments = 16;
    static constexpr int DefaultFinalSegments = 14;
    static constexpr int MaxKernelLen = 87376;
    static constexpr int PhaseCount = 4;

    static constexpr int MaxChannels = CDSPConvolverEvenLevel::MaxChannels;

    // Takes a phase index; no taps (silence) until setKernel. With two channels, both run in
    // step through one set of levels: a kernel they share is read once for both.
    explicit CDSPConvolverEven(CDSPBlockManager* manager, int channels = 1);
    // Gives the phase index back.
    ~CDSPConvolverEven();
    CDSPConvolverEven(const CDSPConvolverEven&) = delete;
    CDSPConvolverEven& operator=(const CDSPConvolverEven&) = delete;

    // Installs len taps of kernel times gain (taps beyond MaxKernelLen are dropped). False when
    // a level could not get its real-FFT object (the levels from there on are missing) or when
    // there is no kernel (len below 1 or null: one zero tap, silence, is installed instead).
    // Every channel takes that kernel.
    bool setKernel(const double* kernel, int len, double gain);
    // Channel c takes kernels[c], all of len taps; channels given the same pointer share it.
    bool setKernels(const double* const* kernels, int len, double gain);

    // out[i] = the convolution of the input for n samples; in and out must not overlap. The
    // first form is for one channel, the second for all.
    void process(const double* in, double* out, int n) { process(&in, &out, n); }
    void process(const double* const* in, double* const* out, int n);
    // Silence in the head at once, in every level at its next process.
    void clear();

    int getChannelCount() const { return channelCount; }
    int getPreDelayIndex() const { return preDelayIndex; }
    int getLevelCount() const { return levels.getCount(); }
    const CDSPConvolverEvenLevel& getLevel(int i) const { return levels[i]; }
    const CDSPBruteConvolverEven& getHead(int channel = 0) const { return *brute[channel]; }

    // Live convolvers per phase index, guarded by PreDelaySync.
    static int32_t PreDelays[PhaseCount];
    static CSyncObject PreDelaySync;
    static constexpr int IndexRemap[PhaseCount] = { 0, 2, 1, 3 };

    // The vector code of the head and of the spectral products. Best takes the widest the
    // processor has. The fused paths (Avx512, Avx2) give identical results to each other; Plain,
    // for processors without fused multiply-add, rounds each product twice.
    enum VectorPath { VectorBest, VectorAvx512, VectorAvx2, VectorPlain };
    static bool isVectorPathSupported(int path);
    // Test seam: while set to another path than Best, every convolver runs that one.
    static std::atomic<int> ForcedVectorPath;
    // Read by setKernel, clamped to [MaxSegments, MaxFinalSegments]; MaxSegments gives the plain
    // layout, where a level opens the next one beyond its 8 segments.
    static std::atomic<int> FinalLevelSegments;

private:
    void dropLevelsFrom(int count);

    CDSPBlockManager* blockManager;
    int32_t channelCount;
    CPtrKeeper<CDSPBruteConvolverEven*> brute[MaxChannels];
    CStructArray<CDSPConvolverEvenLevel> levels;
    int32_t preDelayIndex = 0;
};

} // namespace lumo
