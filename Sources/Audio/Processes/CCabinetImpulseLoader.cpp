#include "CCabinetImpulseLoader.h"

#include "CAudioParam.h"
#include "CAudioParamDist.h"
#include "CCabinetKernels.h"
#include "CDSPConvolverEven.h"
#include "CFileSet.h"
#include "CInitArray.h"
#include "CMemoryReader.h"
#include "CWaveFile.h"
#include "CWorkerThread.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include "Resampler/CDSPResampler16.h"
#include "Resampler/CFixedBuffer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <sched.h>

LUMO_SOURCE_FILE("Sources/Audio/Processes/CCabinetImpulseLoader")

namespace lumo {

const char* const CCabinetImpulseLoader::LoadErrorText = "[B]Load error[/B]";

std::atomic<CCabinetImpulseLoader::CAllocationHook> CCabinetImpulseLoader::AllocationHook{ nullptr };

namespace {

// The impulse's channels, one system block each: an impulse may be larger than the machine
// can hold, and the pool allocator treats that as fatal where a load must merely fail.
using CImpulseChannels = CInitArray<q4s::CFixedBuffer<double>, 2>;

bool allocChannel(q4s::CFixedBuffer<double>& buffer, int count)
{
    const CCabinetImpulseLoader::CAllocationHook hook = CCabinetImpulseLoader::AllocationHook.load();
    if (hook != nullptr && !hook(static_cast<long long>(count) * static_cast<long long>(sizeof(double)))) {
        buffer.free();
        return false;
    }
    return buffer.alloc(count);
}

// Lends the impulse's blocks to the auto-gain's channel array for one measurement and takes
// them back before the array could free them as blocks of its own allocator.
class CLentChannels {
public:
    CLentChannels(double* const* kernels, int channels, int length)
    {
        for (int c = 0; c < channels; ++c)
            lent.add().attachBlock(kernels[c], length);
    }
    ~CLentChannels()
    {
        for (int c = 0; c < lent.getCount(); ++c)
            lent[c].detachBlock();
    }
    CLentChannels(const CLentChannels&) = delete;
    CLentChannels& operator=(const CLentChannels&) = delete;

    CDSPConvolverAG::CChannels lent;
};

// The id an index plays: its own when the set holds it, otherwise the entry at position
// (index - 1) modulo the set's size, in id order; 0 for an empty set.
int resolveEntry(const CFileSet& set, int index)
{
    if (set.files.findNode(index) != nullptr)
        return index;
    const int count = set.files.getCount();
    if (count == 0)
        return 0;
    int position = (index - 1) % count;
    for (auto it = set.files.begin(); it != set.files.end(); ++it)
        if (position-- == 0)
            return it.key();
    return 0;
}

} // namespace

void CCabinetImpulseLoader::CRequest::setName(const CString& text)
{
    const int n = text.getLength();
    if (n > MaxNameChars) {
        nameLength = -1;
        return;
    }
    for (int i = 0; i < n; ++i)
        name[i] = static_cast<wchar_t>(text[i]);
    nameLength = n;
}

// The worker's body: the loader's loop until the loader ends it.
class CCabinetImpulseLoader::CJob : public CWorkerThread {
public:
    explicit CJob(CCabinetImpulseLoader* owner) : loader(owner) {}
    long performWork() override
    {
        loader->runLoop();
        return 0;
    }

private:
    CCabinetImpulseLoader* loader;
};

CCabinetImpulseLoader::CCabinetImpulseLoader()
{
    sem_init(&wake, 0, 0);
}

CCabinetImpulseLoader::~CCabinetImpulseLoader()
{
    quitting.store(true, std::memory_order_release);
    sem_post(&wake);
    isError(pool.waitJobs());
    sem_destroy(&wake);
    deleteRetired();
    delete ready.exchange(nullptr);
}

long CCabinetImpulseLoader::start(CFileSet* set, CAudioParam* status, const void* statusSender,
                                  const CString& name)
{
    if (started)
        return 0;
    fileSet = set;
    statusParam = status;
    sender = statusSender;
    ownerName = name;
    autoGain = new CDSPConvolverAG;
    slot = new CRequest;
    taken = new CRequest;
    if (const long error = pool.add(new CJob(this)))
        return LUMO_ERROR_PASS(error, ownerName);
    pool.startJobs();
    started = true;
    return 0;
}

bool CCabinetImpulseLoader::post(const CRequest& request)
{
    if (!started || slotFull.load(std::memory_order_acquire))
        return false;
    CRequest& to = *slot;
    to.index = request.index;
    to.rate = request.rate;
    to.channels = request.channels;
    to.nameLength = request.nameLength;
    if (request.nameLength > 0)
        std::copy_n(request.name, request.nameLength, to.name);
    posted.fetch_add(1, std::memory_order_relaxed);
    slotFull.store(true, std::memory_order_release);
    sem_post(&wake);
    return true;
}

bool CCabinetImpulseLoader::retire(CCabinetKernels* kernels)
{
    if (kernels == nullptr)
        return true;
    for (std::atomic<CCabinetKernels*>& place : retired) {
        CCabinetKernels* empty = nullptr;
        if (place.compare_exchange_strong(empty, kernels, std::memory_order_acq_rel)) {
            sem_post(&wake);
            return true;
        }
    }
    return false;
}

void CCabinetImpulseLoader::waitUntilIdle() const
{
    while (started && getFinishedCount() != getPostedCount())
        sched_yield();
}

void CCabinetImpulseLoader::deleteRetired()
{
    for (std::atomic<CCabinetKernels*>& place : retired)
        delete place.exchange(nullptr, std::memory_order_acq_rel);
}

void CCabinetImpulseLoader::runLoop()
{
    for (;;) {
        while (sem_wait(&wake) != 0 && errno == EINTR) {
        }
        deleteRetired();
        if (quitting.load(std::memory_order_acquire))
            return;
        if (!slotFull.load(std::memory_order_acquire))
            continue;
        CRequest& request = *taken;
        request.index = slot->index;
        request.rate = slot->rate;
        request.channels = slot->channels;
        request.nameLength = slot->nameLength;
        if (request.nameLength > 0)
            std::copy_n(slot->name, request.nameLength, request.name);
        slotFull.store(false, std::memory_order_release);

        if (CCabinetKernels* kernels = load(request))
            delete ready.exchange(kernels, std::memory_order_acq_rel);
        finished.fetch_add(1, std::memory_order_release);
    }
}

long CCabinetImpulseLoader::openImpulse(const CRequest& request, CWaveFile& wave, CMemoryReader& memory,
                                        CString& what)
{
    if (request.index < 1) {
        CString name;
        if (request.nameLength > 0) {
            wchar_t* chars = name.setLengthInitWideChar(request.nameLength);
            std::copy_n(request.name, request.nameLength, chars);
        }
        what = CString("file '") + name + "'";
        if (request.nameLength < 0)
            return LUMO_ERROR(0, ownerName, "@lumostr_CCabinetImpulseLoader_NameTooLong The file name is too long.");
        return wave.loadFile(name);
    }
    what = CString("index ") + CString::itos(request.index, 0, 10);
    const int id = fileSet != nullptr ? resolveEntry(*fileSet, request.index) : 0;
    if (id == 0)
        return LUMO_ERROR(0, ownerName, "@lumostr_CCabinetImpulseLoader_NoEntry The impulse set holds no impulse.");
    const unsigned char* bytes = nullptr;
    int byteCount = 0;
    fileSet->getFile(id, bytes, byteCount);
    memory = CMemoryReader(bytes, byteCount);
    return wave.loadFile(&memory);
}

CCabinetKernels* CCabinetImpulseLoader::load(const CRequest& request)
{
    CString what;
    // The reader outlives the wave file that reads from it.
    CMemoryReader memory;
    CWaveFile wave;
    long error = openImpulse(request, wave, memory, what);
    CPtrKeeper<CCabinetKernels*> kernels(new CCabinetKernels(request.channels, request.rate));
    CUse use;
    if (error == 0 && !readKernels(request, wave, *kernels, use))
        error = LUMO_ERROR(0, ownerName, "@lumostr_CCabinetImpulseLoader_Unplayable The impulse cannot be played.");
    if (error == 0)
        kernels->status = statusText(wave, request.rate, use);
    isError(wave.closeInFile());
    // A loader that ends drops the load it broke off, without a word.
    if (quitting.load(std::memory_order_acquire)) {
        isError(error);
        return nullptr;
    }
    if (error != 0) {
        echoErrorChain(LUMO_ERROR(error, ownerName,
                                  "@lumostr_CCabinetImpulseLoader_LoadFailed The cabinet impulse of %1 could not be loaded; the previous impulse plays on.",
                                  what));
        writeStatus(CString(LoadErrorText));
        return nullptr;
    }
    writeStatus(kernels->status);
    return kernels.detach();
}

bool CCabinetImpulseLoader::readKernels(const CRequest& request, CWaveFile& wave, CCabinetKernels& kernels,
                                        CUse& use)
{
    const int fileChannels = wave.channelCount;
    const double fileRate = wave.sampleRate;
    const double rate = request.rate;
    // The reader has checked the announced frames against its stream; a file of more frames than
    // an int counts is no impulse.
    if (fileChannels < 1 || wave.frameCount < 1 || wave.frameCount > INT_MAX || request.channels < 1)
        return false;
    if (!(fileRate > 0.0) || !std::isfinite(fileRate) || !(rate > 0.0) || !std::isfinite(rate))
        return false;
    const long long frames = std::min(roundToLongLongSaturated(MaxSeconds * fileRate), wave.frameCount);
    if (frames < 1)
        return false;
    const bool resampling = !(fileRate == rate);
    const long long wholeLength = resampling ? roundToLongLongSaturated(frames * rate / fileRate) : frames;
    if (wholeLength < 1)
        return false;
    // Taps past the convolver's are never heard, and other channels than the node's are never
    // played: neither is read. A mono node still reads a second channel, over which the
    // auto-gain measures the level of a stereo impulse.
    const int length = static_cast<int>(std::min<long long>(wholeLength, CDSPConvolverEven::MaxKernelLen));
    const int channels = std::min(fileChannels, std::max(request.channels, 2));
    use.taps = length;
    use.wholeTaps = resampling ? roundToLongLongSaturated(wave.frameCount * rate / fileRate) : wave.frameCount;
    use.channels = channels;

    CImpulseChannels kernel;
    kernel.setItemCount(channels);
    double* kernelOf[CWaveFile::MaxChannels] = {};
    for (int c = 0; c < channels; ++c) {
        if (!allocChannel(kernel[c], length))
            return false;
        kernelOf[c] = kernel[c].get();
    }
    if (!(resampling ? readResampled(wave, frames, rate, kernelOf, channels, length)
                     : readSamples(wave, kernelOf, length)))
        return false;

    double gain = 0.0;
    {
        CLentChannels lent(kernelOf, channels, length);
        gain = autoGain->calculate(lent.lent, rate);
    }
    // 0 is no measurement (no transform object); every measurement is positive.
    if (!(gain > 0.0) || quitting.load(std::memory_order_acquire))
        return false;
    return kernels.install(kernelOf, channels, length, gain);
}

bool CCabinetImpulseLoader::readSamples(CWaveFile& wave, double* const* channels, int frames)
{
    int delivered = 0;
    if (const long error = wave.readData(channels, frames, delivered)) {
        isError(error);
        return false;
    }
    return delivered == frames && areSamplesPlayable(channels, wave.channelCount, 0, frames);
}

bool CCabinetImpulseLoader::readResampled(CWaveFile& wave, long long frames, double rate, double* const* kernel,
                                          int channels, int length)
{
    // One resampler per channel, fed in the blocks a whole-signal resampling feeds it, so the
    // taps are the first ones of the impulse resampled whole; the samples beyond the file's
    // (or its first MaxSeconds) are silence.
    CInitArray<CPtrKeeper<q4s::CDSPResampler16*>, 2> resamplers;
    CImpulseChannels blocks;
    resamplers.setItemCount(channels);
    blocks.setItemCount(channels);
    double* blockOf[CWaveFile::MaxChannels] = {};
    for (int c = 0; c < channels; ++c) {
        resamplers[c] = new q4s::CDSPResampler16(wave.sampleRate, rate, ResampleBlock, ResampleTransBand,
                                                 ResampleStopAtten, q4s::fprLinearPhase, true);
        if (!resamplers[c]->isValid() || !allocChannel(blocks[c], ResampleBlock))
            return false;
        blockOf[c] = blocks[c].get();
    }
    long long read = 0;
    int made = 0;
    while (made < length) {
        // The owner may be going (its node unlinked): a long resampling is broken off then.
        if (quitting.load(std::memory_order_acquire))
            return false;
        int n = ResampleBlock;
        if (read < frames) {
            n = static_cast<int>(std::min<long long>(frames - read, ResampleBlock));
            if (!readSamples(wave, blockOf, n))
                return false;
            read += n;
        } else {
            // Decimating stages work in their input: a fresh block of silence every time.
            for (int c = 0; c < channels; ++c)
                std::fill_n(blockOf[c], n, 0.0);
        }
        int taken = 0;
        for (int c = 0; c < channels; ++c) {
            double* out = nullptr;
            const int w = resamplers[c]->process(blockOf[c], n, out);
            taken = std::min(w, length - made);
            std::copy_n(out, taken, kernel[c] + made);
        }
        made += taken;
    }
    // A response keeps its level only with its taps scaled by the rate ratio: taken as a signal,
    // an impulse at 384 kHz filters 8.7 times (19 dB) louder than at 44.1 kHz, and the
    // auto-gain's 30 dB of range then ran out for the louder cabinets.
    const double toRate = wave.sampleRate / rate;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            kernel[c][i] *= toRate;
    return true;
}

bool CCabinetImpulseLoader::areSamplesPlayable(const double* const* channels, int count, int from, int to)
{
    // One infinite, NaN or absurdly large sample would carry into the gain and every output
    // sample. Written as a negated test so that NaN fails it.
    for (int c = 0; c < count; ++c)
        if (channels[c] != nullptr)
            for (int i = from; i < to; ++i)
                if (!(std::fabs(channels[c][i]) <= MaxSampleMagnitude))
                    return false;
    return true;
}

CString CCabinetImpulseLoader::statusText(const CWaveFile& wave, double rate, const CUse& use)
{
    const auto seconds = [](double s) { return CString::convertIntToStringDec(roundToLongLongSaturated(s * 1000.0), 3); };
    CString text = CString("Loaded (") + CString::itos(roundToLongLongSaturated(wave.sampleRate), 0, 10) + ", " +
                   CString::itos(wave.physicalBitDepth, 0, 10) + "-bit, " +
                   seconds(static_cast<double>(wave.frameCount) / wave.sampleRate) + " s";
    const bool fewerChannels = use.channels < wave.channelCount;
    if (use.taps < use.wholeTaps || fewerChannels) {
        text += "; uses ";
        if (fewerChannels)
            text += CString::itos(use.channels, 0, 10) + " of " + CString::itos(wave.channelCount, 0, 10) + " channels, ";
        text += seconds(use.taps / rate) + " s";
    }
    return text + ")";
}

void CCabinetImpulseLoader::writeStatus(const CString& text)
{
    if (statusParam != nullptr)
        statusParam->setStringElement(0, 0, text, sender, nullptr, CAudioParamDist(nullptr, nullptr, false));
}

} // namespace lumo
