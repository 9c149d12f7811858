#pragma once
// Loads the cabinet node's impulses on a worker thread of the persistent pool: reading,
// resampling, measuring and transforming happen there, and the audio thread only posts what it
// wants and takes the finished kernels at a block boundary. Neither side waits for the other:
//
//   audio thread: post(request)  -- false while the worker has not yet taken the last one
//                 takeReady()    -- the newest finished kernels, or null
//                 retire(kernels) -- kernels no longer played, deleted by the worker
//   worker:       takes the request, loads, publishes the kernels, writes the status text
//
// The request is copied into a slot whose ownership passes by an atomic flag, the kernels by
// atomic pointers, and the worker is woken through a semaphore: the audio thread allocates
// nothing and takes no mutex. A request the worker has not started when a newer one is posted
// is never seen; finished kernels not yet taken are replaced by newer ones (and deleted).
//
// What is loaded: index 0 the user's wave file by name; index n >= 1 the entry of the file set
// with id n, or, when the set holds no such id, the entry in position (n - 1) modulo its size in
// id order, so that every index of the host's range plays an impulse of the set. A load that
// fails publishes nothing (the node keeps its impulse), logs why and writes the load error
// status. Of at most MaxSeconds at the file's rate, only what plays is read: the channels of
// the node (at least two, over which the level is measured) and the frames that make the
// convolver's taps at the node's rate, streamed through the resampler's 512-frame blocks; the
// taps are levelled by the auto-gain. A load so costs a few MB whatever the file's channels,
// rate and length, and the status says what was left out: "Loaded (384000, 32-bit, 15.000 s;
// uses 2 of 64 channels, 1.820 s)". Refused as load errors, beyond what the wave reader
// refuses: no channels or frames, a rate that is not a positive number, a resampling the
// resampler cannot do (ratios beyond its stages, fewer than one frame), samples read that are
// not finite or lie beyond MaxSampleMagnitude, and memory that cannot be had for the impulse.
#include "CCheckedObject.h"
#include "CDSPConvolverAG.h"
#include "CPtrKeeper.h"
#include "CString.h"
#include "CWorkerThreadPool.h"

#include <atomic>
#include <cstdint>
#include <semaphore.h>

namespace lumo {

class CAudioParam;
class CCabinetKernels;
class CFileSet;
class CMemoryReader;
class CWaveFile;

class CCabinetImpulseLoader : public CCheckedObject {
public:
    // Longest user file name taken, in characters; a longer one fails to load.
    static constexpr int MaxNameChars = 4096;
    static constexpr double MaxSeconds = 15.0;
    static constexpr int ResampleBlock = 512;
    static constexpr double ResampleTransBand = 2.0;
    static constexpr double ResampleStopAtten = 136.45;
    // Largest sample magnitude an impulse may hold (+193 dB over full scale): no recording
    // comes near it, and with it the measurement and the convolution of any sane input stay
    // far from overflowing.
    static constexpr double MaxSampleMagnitude = 0x1p32;
    // Kernels retired and not yet deleted by the worker.
    static constexpr int RetireSlots = 8;

    static const char* const LoadErrorText;

    // What the node wants played: an impulse for its rate and channel count.
    struct CRequest {
        int32_t index = 0;
        double rate = 0.0;
        int32_t channels = 0;
        int32_t nameLength = 0; // -1: the name was too long
        wchar_t name[MaxNameChars];

        // Copies the text's characters without allocating.
        void setName(const CString& text);
    };

    // Test seam: asked with the byte count of every impulse buffer before it is allocated; a
    // false answer fails that allocation as the system would. Null outside tests.
    using CAllocationHook = bool (*)(long long bytes);
    static std::atomic<CAllocationHook> AllocationHook;

    CCabinetImpulseLoader();
    // Ends the worker's loop and waits for it; deletes every kernel set it still holds.
    ~CCabinetImpulseLoader();
    CCabinetImpulseLoader(const CCabinetImpulseLoader&) = delete;
    CCabinetImpulseLoader& operator=(const CCabinetImpulseLoader&) = delete;

    // Off the audio thread, once: the set entries come from, the text parameter the status goes
    // to (null: none) with the sender of its changes, and the name for log lines. Takes a
    // worker; 0 or the pool's error.
    long start(CFileSet* set, CAudioParam* status, const void* statusSender, const CString& ownerName);

    // Whether start() got a worker.
    bool isStarted() const { return started; }

    // ---- Audio thread ----
    // False while the worker has not taken the last request, or without a worker.
    bool post(const CRequest& request);
    CCabinetKernels* takeReady() { return ready.exchange(nullptr, std::memory_order_acq_rel); }
    // False when every retire slot is taken: retire again later.
    bool retire(CCabinetKernels* kernels);

    // ---- Any thread ----
    // Requests posted, and requests the worker has finished with (loaded or failed).
    uint32_t getPostedCount() const { return posted.load(std::memory_order_acquire); }
    uint32_t getFinishedCount() const { return finished.load(std::memory_order_acquire); }
    // Returns once every posted request is finished. For offline renders and tests only: it
    // yields the processor until then.
    void waitUntilIdle() const;

private:
    class CJob;

    void runLoop();
    void deleteRetired();
    // The kernels of the request, or null after logging why not and writing the error status.
    CCabinetKernels* load(const CRequest& request);
    // The impulse's wave file opened: from the set or the user's file; 0 or an error chain.
    long openImpulse(const CRequest& request, CWaveFile& wave, CMemoryReader& memory, CString& what);
    // What a load takes of its file: the taps and channels read, and the taps the whole file
    // would make at the node's rate.
    struct CUse {
        int taps = 0;
        long long wholeTaps = 0;
        int channels = 0;
    };
    bool readKernels(const CRequest& request, CWaveFile& wave, CCabinetKernels& kernels, CUse& use);
    // frames frames of the file into the channels' arrays (null: passed over), refused when a
    // sample is not playable.
    static bool readSamples(CWaveFile& wave, double* const* channels, int frames);
    // The first length taps of the file's first frames, resampled to rate, into kernel.
    bool readResampled(CWaveFile& wave, long long frames, double rate, double* const* kernel, int channels,
                       int length);
    static bool areSamplesPlayable(const double* const* channels, int count, int from, int to);
    // "Loaded (rate, depth-bit, duration s)", with what of the file is used when that is less.
    static CString statusText(const CWaveFile& wave, double rate, const CUse& use);
    void writeStatus(const CString& text);

    CFileSet* fileSet = nullptr;
    CAudioParam* statusParam = nullptr;
    const void* sender = nullptr;
    CString ownerName;
    CPtrKeeper<CDSPConvolverAG*> autoGain;
    CPtrKeeper<CRequest*> slot;     // written by the audio thread while slotFull is false
    CPtrKeeper<CRequest*> taken;    // the worker's copy
    std::atomic<bool> slotFull{ false };
    std::atomic<bool> quitting{ false };
    std::atomic<CCabinetKernels*> ready{ nullptr };
    std::atomic<CCabinetKernels*> retired[RetireSlots] = {};
    std::atomic<uint32_t> posted{ 0 };
    std::atomic<uint32_t> finished{ 0 };
    sem_t wake;
    bool started = false;
    CWorkerThreadPool pool;
};

} // namespace lumo
