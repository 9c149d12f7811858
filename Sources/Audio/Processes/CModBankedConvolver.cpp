#include "CModBankedConvolver.h"

#include "CAudioParamCollector.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CCabinetKernels.h"
#include "CFileSetObject.h"
#include "ErrorCodes.h"
#include "ModuleSlots.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace lumo {

const char* const CModBankedConvolver::LoadErrorText = CCabinetImpulseLoader::LoadErrorText;

std::atomic<bool> CModBankedConvolver::WaitForLoads{ false };

CModBankedConvolver::CModBankedConvolver() = default;

CModBankedConvolver::~CModBankedConvolver()
{
    // The crossfade's old kernels go to the worker; the rest waits at the node's place for the
    // node made there next, or, without a place, goes with state (the loader's worker last).
    retire(fading);
    fading = nullptr;
    if (place != nullptr)
        CCabinetWorkspace::leave(place, state);
}

void CModBankedConvolver::regParam0()
{
    allocateParam(0, indexStorage, &indexMask);
    allocateParam(1, filenameStorage, &filenameMask);
}

long CModBankedConvolver::init()
{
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

    if (place == nullptr && dspContext != nullptr) {
        cptr<CCabinetWorkspace*> workspace;
        dspContext->getWorkspace(workspace);
        place = workspace->claim(def, group, element);
    }
    if (place != nullptr && place->parked.hasLoader()) {
        // What played here before plays on, from silence like any new node.
        state.takeFrom(place->parked);
        if (state.current != nullptr)
            state.current->clear();
        return 0;
    }
    if (state.loader.isEmpty()) {
        state.loader = new CCabinetImpulseLoader;
        state.wanted = new CCabinetImpulseLoader::CRequest;
    }
    // Without a worker nothing loads and the node stays silent; the log says why. The loader
    // sends the status changes in its own name: it outlives the node.
    if (const long error = state.loader->start(fileSet, statusParam, state.loader.get(), getFullName()))
        echoErrorChain(error);
    return 0;
}

void CModBankedConvolver::clear()
{
    CAudioProcessBase::clear();
    if (state.current != nullptr)
        state.current->clear();
    retire(fading);
    fading = nullptr;
}

void CModBankedConvolver::update()
{
    bool reload = false;
    if (inputConfigChanged) {
        initAndActivateMultiChannelOutput(outputs, inputs, nodeChannels, latency, 1.0);
        // Written as negated equalities so that a NaN rate on either side reloads. An input
        // without channels (unlinked) keeps what was loaded for the channels it had.
        if (nodeChannels > 0 && (!(sampleRate == state.loadedRate) || nodeChannels != state.loadedChannels)) {
            state.loadedRate = sampleRate;
            state.loadedChannels = nodeChannels;
            reload = true;
        }
        clear();
    }
    bool indexChanged = false;
    if (indexMask != 0) {
        const int index = roundToIntSaturated(readParamSlot(indexStorage, group, element, 1.0));
        if (index != state.currentIndex) {
            state.currentIndex = index;
            indexChanged = true;
            reload = true;
        }
    }
    // A name set while another index was chosen raised its mask in an earlier update, so the
    // name is read again whenever the index turns to 0.
    if (state.currentIndex == 0 && filenameStorage != nullptr && (filenameMask != 0 || indexChanged)) {
        const int key = roundToIntSaturated(readParamSlot(filenameStorage, group, element, 0.0));
        const CString& name = filenameStorage->getData().getString(key);
        if (name != state.currentFilename) {
            state.currentFilename = name;
            reload = true;
        }
    }
    // Until the input has channels there is nothing to load for; their arrival asks again.
    if (!reload || state.loadedChannels < 1)
        return;
    CCabinetImpulseLoader::CRequest& request = *state.wanted;
    request.index = state.currentIndex;
    request.rate = state.loadedRate;
    request.channels = state.loadedChannels;
    request.nameLength = 0;
    if (state.currentIndex < 1)
        request.setName(state.currentFilename);
    state.isRequestPending = true;
}

void CModBankedConvolver::retire(CCabinetKernels* kernels)
{
    if (kernels == nullptr || state.loader->retire(kernels))
        return;
    for (CCabinetKernels*& slot : state.unretired)
        if (slot == nullptr) {
            slot = kernels;
            return;
        }
    // Every place is taken only when the worker has stalled for many switches: the kernels go
    // here rather than pile up.
    delete kernels;
}

void CModBankedConvolver::exchangeKernels()
{
    if (state.isRequestPending && state.loader->post(*state.wanted))
        state.isRequestPending = false;
    // Kernels for the node's rate and channels are waited for while there are none: the
    // wrapper applies rate and channel changes in its dry cycle when processing starts, off the
    // audio thread, and every render then starts with the same kernels.
    if (WaitForLoads.load(std::memory_order_relaxed) || state.current == nullptr ||
        !state.current->fits(sampleRate, nodeChannels)) {
        // A loader without a worker takes nothing: the node then stays silent.
        while (state.isRequestPending && state.loader->isStarted()) {
            state.loader->waitUntilIdle();
            state.isRequestPending = !state.loader->post(*state.wanted);
        }
        state.loader->waitUntilIdle();
    }
    for (CCabinetKernels*& slot : state.unretired)
        if (slot != nullptr && state.loader->retire(slot))
            slot = nullptr;
    if (fading != nullptr)
        return;
    CCabinetKernels* next = state.loader->takeReady();
    if (next == nullptr)
        return;
    if (!next->fits(sampleRate, nodeChannels)) {
        retire(next);
        return;
    }
    if (state.current != nullptr && state.current->fits(sampleRate, nodeChannels)) {
        fading = state.current;
        fadePos = 0;
        fadeLength = std::max(1, roundToIntSaturated(XFadeSeconds * sampleRate));
    } else
        retire(state.current);
    state.current = next;
}

void CModBankedConvolver::silence(double* const* out, int count)
{
    for (int c = 0; c < count; ++c)
        std::fill_n(out[c], blockLength, 0.0);
}

void CModBankedConvolver::process()
{
    acquireInputData();
    exchangeKernels();
    if (blockLength <= 0) {
        for (int i = 0; i < nodeChannels; ++i)
            publishOutputBlock(outputs[i].id, dspblk());
        closeInputData();
        return;
    }
    const int n = blockLength;
    const int channels = std::min(nodeChannels, MaxPortChannels);
    dspblk out[MaxPortChannels];
    double* outData[MaxPortChannels] = {};
    for (int c = 0; c < channels; ++c) {
        out[c] = blockManager->allocSamples(n);
        outData[c] = out[c].data();
    }
    if (state.current == nullptr || !state.current->fits(sampleRate, nodeChannels)) {
        silence(outData, channels);
    } else {
        // A source without a block this sub-block counts as silence, so that the convolvers'
        // time runs on with the others'.
        dspblk quiet;
        const double* in[MaxPortChannels] = {};
        for (int c = 0; c < channels; ++c) {
            const CAudioBlock* source = inputs[c];
            if (source != nullptr && source->data != nullptr) {
                in[c] = source->data;
                continue;
            }
            if (quiet.isNull()) {
                quiet = blockManager->allocSamples(n);
                std::fill_n(quiet.data(), n, 0.0);
            }
            in[c] = quiet.data();
        }
        state.current->process(in, outData, n);
        if (fading != nullptr) {
            // Both impulses hear the same input from the switch on; the old one's share falls
            // linearly to nothing.
            dspblk old[MaxPortChannels];
            double* oldData[MaxPortChannels] = {};
            for (int c = 0; c < channels; ++c) {
                old[c] = blockManager->allocSamples(n);
                oldData[c] = old[c].data();
            }
            fading->process(in, oldData, n);
            const double step = 1.0 / fadeLength;
            const int fadeEnd = std::min(n, fadeLength - fadePos);
            for (int c = 0; c < channels; ++c) {
                double* y = outData[c];
                const double* x = oldData[c];
                for (int i = 0; i < fadeEnd; ++i)
                    y[i] = x[i] + (y[i] - x[i]) * ((fadePos + i + 1) * step);
                old[c].release();
            }
            fadePos += n;
            if (fadePos >= fadeLength) {
                retire(fading);
                fading = nullptr;
            }
        }
        quiet.release();
    }
    for (int c = 0; c < channels; ++c)
        publishOutputBlock(outputs[c].id, out[c]);
    closeInputData();
}

} // namespace lumo
