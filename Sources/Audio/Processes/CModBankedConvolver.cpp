#include "CModBankedConvolver.h"

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDist.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CFileSet.h"
#include "CFileSetObject.h"
#include "CMemoryReader.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"
#include "ModuleSlots.h"
#include "NumericHelpers.h"

#include "Resampler/CDSPResampler16.h"
#include "Resampler/CFixedBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace lumo {

const char* const CModBankedConvolver::LoadErrorText = "[B]Load error[/B]";

std::atomic<CModBankedConvolver::CAllocationHook> CModBankedConvolver::AllocationHook{ nullptr };

namespace {

// The impulse's channels, one system block each: an impulse may be larger than the machine
// can hold, and the pool allocator treats that as fatal where a load must merely fail.
using CImpulseChannels = CInitArray<q4s::CFixedBuffer<double>, 2>;

bool allocChannel(q4s::CFixedBuffer<double>& buffer, int count)
{
    const CModBankedConvolver::CAllocationHook hook = CModBankedConvolver::AllocationHook.load();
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

} // namespace

CModBankedConvolver::~CModBankedConvolver()
{
    // The auto-gain gives its transform back first, then the convolvers their phase indices.
    autoGain = nullptr;
    convolvers.clear();
}

void CModBankedConvolver::regParam0()
{
    allocateParam(0, indexStorage, &indexMask);
    allocateParam(1, filenameStorage, &filenameMask);
}

long CModBankedConvolver::init()
{
    autoGain = new CDSPConvolverAG;
    currentIndex = -1;
    loadedRate = -1.0;
    loadedChannels = 0;

    fileSet = nullptr;
    cptr<CFileSetObject*> found;
    if (const long error = def->findObjectByAttr(found, CString("fileset"), true))
        isError(error);
    else
        fileSet = found->getFileSet();

    statusParam = nullptr;
    const CString statusName = def->getStringAttribute("status-param");
    if (!statusName.isEmpty() && env != nullptr && env->paramCollector != nullptr)
        statusParam = env->paramCollector->getParamRemapped(statusName);
    return 0;
}

void CModBankedConvolver::clear()
{
    CAudioProcessBase::clear();
    for (int i = 0; i < convolvers.getCount(); ++i)
        if (!convolvers[i].isEmpty())
            convolvers[i]->clear();
}

void CModBankedConvolver::update()
{
    bool reload = false;
    if (inputConfigChanged) {
        initAndActivateMultiChannelOutput(outputs, inputs, nodeChannels, latency, 1.0);
        // Written as negated equalities so that a NaN rate on either side reloads.
        if (!(sampleRate == loadedRate) || nodeChannels != loadedChannels) {
            loadedRate = sampleRate;
            loadedChannels = nodeChannels;
            reload = true;
        }
        clear();
    }
    bool indexChanged = false;
    if (indexMask != 0) {
        const int index = roundToIntSaturated(readParamSlot(indexStorage, group, element, 1.0));
        if (index != currentIndex) {
            currentIndex = index;
            indexChanged = true;
            reload = true;
        }
    }
    // A name set while another index was chosen raised its mask in an earlier update, so the
    // name is read again whenever the index turns to 0.
    if (currentIndex == 0 && filenameStorage != nullptr && (filenameMask != 0 || indexChanged)) {
        const int key = roundToIntSaturated(readParamSlot(filenameStorage, group, element, 0.0));
        const CString& name = filenameStorage->getData().getString(key);
        if (name != currentFilename) {
            currentFilename = name;
            reload = true;
        }
    }
    if (!reload)
        return;

    CWaveFile wave;
    const bool loaded = loadImpulse(wave);
    if (!loaded)
        convolvers.clear();
    writeStatus(loaded ? &wave : nullptr);
    if (const long error = wave.closeInFile())
        isError(error);
}

bool CModBankedConvolver::loadImpulse(CWaveFile& wave)
{
    CMemoryReader memory;
    if (currentIndex < 1) {
        if (const long error = wave.loadFile(currentFilename)) {
            isError(error);
            return false;
        }
    } else {
        if (fileSet == nullptr)
            return false;
        // An id the set does not hold reads as an empty stream, which fails to load.
        const unsigned char* bytes = nullptr;
        int byteCount = 0;
        fileSet->getFile(currentIndex, bytes, byteCount);
        memory = CMemoryReader(bytes, byteCount);
        if (const long error = wave.loadFile(&memory)) {
            isError(error);
            return false;
        }
    }

    const int channels = wave.channelCount;
    const double fileRate = wave.sampleRate;
    // The reader has checked the announced frames against its stream; frames beyond an int
    // could not be read in one call anyway.
    if (channels < 1 || wave.frameCount < 1 || wave.frameCount > INT_MAX)
        return false;
    if (!(fileRate > 0.0) || !std::isfinite(fileRate))
        return false;
    const int frames = static_cast<int>(std::min(roundToLongLongSaturated(MaxSeconds * fileRate), wave.frameCount));
    if (frames < 1)
        return false;

    CImpulseChannels impulse;
    impulse.setItemCount(channels);
    // The kernel of each channel: the samples read, or their resampled form.
    double* kernels[CWaveFile::MaxChannels];
    for (int c = 0; c < channels; ++c) {
        if (!allocChannel(impulse[c], frames))
            return false;
        kernels[c] = impulse[c].get();
    }
    int delivered = 0;
    if (const long error = wave.readData(kernels, frames, delivered)) {
        isError(error);
        return false;
    }
    if (delivered != frames)
        return false;
    // One infinite, NaN or absurdly large sample would carry into the gain and every
    // output sample. Written as a negated test so that NaN fails it.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            if (!(std::fabs(kernels[c][i]) <= MaxSampleMagnitude))
                return false;

    int length = frames;
    CImpulseChannels resampled;
    if (!(fileRate == sampleRate)) {
        q4s::CDSPResampler16 resampler(fileRate, sampleRate, ResampleBlock, ResampleTransBand, ResampleStopAtten,
                                       q4s::fprLinearPhase, true);
        if (!resampler.isValid())
            return false;
        const long long newLength = roundToLongLongSaturated(frames * sampleRate / fileRate);
        if (newLength < 1 || newLength > INT_MAX)
            return false;
        length = static_cast<int>(newLength);
        resampled.setItemCount(channels);
        for (int c = 0; c < channels; ++c) {
            if (!allocChannel(resampled[c], length))
                return false;
            if (!resampler.oneshot(ResampleBlock, impulse[c].get(), frames, resampled[c].get(), length))
                return false;
            impulse[c].free();
            kernels[c] = resampled[c].get();
        }
    }

    if (autoGain.isEmpty())
        return false;
    double gain = 0.0;
    {
        CLentChannels lent(kernels, channels, length);
        gain = autoGain->calculate(lent.lent, sampleRate);
    }
    // 0 is no measurement (no transform object); every measurement is positive.
    if (!(gain > 0.0))
        return false;

    // Channels go in pairs that run in step, so that an impulse channel serving both is read
    // once for both.
    const int pairs = (nodeChannels + 1) / 2;
    convolvers.setItemCount(pairs);
    for (int p = 0; p < pairs; ++p) {
        const int first = 2 * p;
        const int count = std::min(2, nodeChannels - first);
        CPtrKeeper<CDSPConvolverEven*>& convolver = convolvers[p];
        if (!convolver.isEmpty() && convolver->getChannelCount() != count)
            convolver = nullptr;
        if (convolver.isEmpty())
            convolver = new CDSPConvolverEven(blockManager, count);
        const double* pairKernels[CDSPConvolverEven::MaxChannels] = {};
        for (int c = 0; c < count; ++c)
            pairKernels[c] = kernels[first + c < channels ? first + c : 0];
        if (!convolver->setKernels(pairKernels, length, gain))
            return false;
    }
    return true;
}

void CModBankedConvolver::writeStatus(const CWaveFile* loaded)
{
    if (statusParam == nullptr)
        return;
    CString text;
    if (loaded == nullptr)
        text = CString(LoadErrorText);
    else {
        const long long rate = roundToLongLongSaturated(loaded->sampleRate);
        const long long millis =
            roundToLongLongSaturated(static_cast<double>(loaded->frameCount) / loaded->sampleRate * 1000.0);
        text = CString("Loaded (") + CString::itos(rate, 0, 10) + ", " + CString::itos(loaded->physicalBitDepth, 0, 10) +
               "-bit, " + CString::convertIntToStringDec(millis, 3) + " s)";
    }
    statusParam->setStringElement(0, 0, text, this, nullptr, CAudioParamDist(nullptr, nullptr, false));
}

void CModBankedConvolver::process()
{
    acquireInputData();
    if (blockLength <= 0) {
        for (int i = 0; i < nodeChannels; ++i)
            publishOutputBlock(outputs[i].id, dspblk());
        closeInputData();
        return;
    }
    const bool hasKernel = convolvers.getCount() > 0;
    for (int first = 0; first < nodeChannels; first += 2) {
        const int count = std::min(2, nodeChannels - first);
        dspblk out[CDSPConvolverEven::MaxChannels];
        for (int c = 0; c < count; ++c)
            out[c] = blockManager->allocSamples(blockLength);
        CDSPConvolverEven* convolver = hasKernel && first / 2 < convolvers.getCount() ? convolvers[first / 2].get() : nullptr;
        if (convolver == nullptr || convolver->getChannelCount() != count) {
            for (int c = 0; c < count; ++c)
                std::fill_n(out[c].data(), blockLength, 0.0);
        } else {
            // A source without a block this sub-block counts as silence, so that the
            // convolver's time runs on with the others'.
            dspblk silence;
            const double* in[CDSPConvolverEven::MaxChannels] = {};
            double* outData[CDSPConvolverEven::MaxChannels] = {};
            for (int c = 0; c < count; ++c) {
                const CAudioBlock* source = inputs[first + c];
                if (source != nullptr && source->data != nullptr)
                    in[c] = source->data;
                else {
                    if (silence.isNull()) {
                        silence = blockManager->allocSamples(blockLength);
                        std::fill_n(silence.data(), blockLength, 0.0);
                    }
                    in[c] = silence.data();
                }
                outData[c] = out[c].data();
            }
            convolver->process(in, outData, blockLength);
            silence.release();
        }
        for (int c = 0; c < count; ++c)
            publishOutputBlock(outputs[first + c].id, out[c]);
    }
    closeInputData();
}

} // namespace lumo
