/*
 * Connects one engine instance to the host's effect interface: set-up, parameters, saved state and
 * audio. EffectInit builds the engine and the host parameters on its first successful pass, and on
 * each call reads the stem formats again, lays out the routing and restarts processing. Parameter
 * changes from the host reach the engine through parameterMap by identifier, while changes from
 * the engine reach the host through hostParameters by index. State travels as a single chunk,
 * stored by GetChunkSize and copied out by GetChunk. processContext runs the audio and gives
 * silence while the instance is unusable; routingLock covers the channel labels and the routing
 * built from them.
 */
#include "CAudioWrapperAAX.h"

#include "BinaryTaper.h"
#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "CAudioParam.h"
#include "CAudioParamSync.h"
#include "CAudioWrapperAAXDisplayDelegate.h"
#include "CConsole.h"
#include "CSyncKeeper.h"
#include "CSyncKeeperSpin.h"
#include "ErrorCodes.h"
#include "LinearTaper.h"
#include "PlugInParameter.h"

#include <cstring>

namespace lumo {

namespace {

struct CChannelNameRow {
    HostStemFormat format;
    const char* label;
};

// The labels of the stem formats, grouped by format in channel order.
constexpr CChannelNameRow ChannelNames[] = {
    { 0x00000001, "M" },
    { 0x00010002, "L" }, { 0x00010002, "R" },
    { 0x00020003, "L" }, { 0x00020003, "C" }, { 0x00020003, "R" },
    { 0x00030004, "L" }, { 0x00030004, "C" }, { 0x00030004, "R" }, { 0x00030004, "S" },
    { 0x00040004, "L" }, { 0x00040004, "R" }, { 0x00040004, "Ls" }, { 0x00040004, "Rs" },
    { 0x00050005, "L" }, { 0x00050005, "C" }, { 0x00050005, "R" }, { 0x00050005, "Ls" }, { 0x00050005, "Rs" },
    { 0x00060006, "L" }, { 0x00060006, "C" }, { 0x00060006, "R" }, { 0x00060006, "Ls" }, { 0x00060006, "Rs" },
    { 0x00060006, "LFE" },
    { 0x00070006, "L" }, { 0x00070006, "C" }, { 0x00070006, "R" }, { 0x00070006, "Ls" }, { 0x00070006, "Cs" },
    { 0x00070006, "Rs" },
    { 0x00080007, "L" }, { 0x00080007, "C" }, { 0x00080007, "R" }, { 0x00080007, "Ls" }, { 0x00080007, "Cs" },
    { 0x00080007, "Rs" }, { 0x00080007, "LFE" },
    { 0x00090007, "L" }, { 0x00090007, "Lc" }, { 0x00090007, "C" }, { 0x00090007, "Rc" }, { 0x00090007, "R" },
    { 0x00090007, "Ls" }, { 0x00090007, "Rs" },
    { 0x000A0008, "L" }, { 0x000A0008, "Lc" }, { 0x000A0008, "C" }, { 0x000A0008, "Rc" }, { 0x000A0008, "R" },
    { 0x000A0008, "Ls" }, { 0x000A0008, "Rs" }, { 0x000A0008, "LFE" },
    { 0x000B0007, "L" }, { 0x000B0007, "C" }, { 0x000B0007, "R" }, { 0x000B0007, "Lss" }, { 0x000B0007, "Rss" },
    { 0x000B0007, "Lsr" }, { 0x000B0007, "Rsr" },
    { 0x000C0008, "L" }, { 0x000C0008, "C" }, { 0x000C0008, "R" }, { 0x000C0008, "Lss" }, { 0x000C0008, "Rss" },
    { 0x000C0008, "Lsr" }, { 0x000C0008, "Rsr" }, { 0x000C0008, "LFE" },
    { 0, "" },
};

// Used both as the host parameter's identifier and as its key in parameterMap; the two must agree,
// or host changes to the bypass would not find the engine's parameter.
constexpr const char* MasterBypassId = "MasterBypassID";

} // namespace

HostEffectParameters* CAudioWrapperAAX::Create()
{
    return new CAudioWrapperAAX;
}

CAudioWrapperAAX::~CAudioWrapperAAX() = default;

// Appends to labels without clearing them, so the caller empties the list first. A format without
// rows gets numbered labels instead: three channels give IN1, IN2 and IN3.
void CAudioWrapperAAX::setChannelNames(HostStemFormat format, CStructArray<CString, 16>& labels)
{
    bool found = false;
    for (const CChannelNameRow& row : ChannelNames) {
        // The end row is caught before its format is compared; otherwise format 0 would match it
        // and receive one empty label.
        if (row.label[0] == 0)
            break;
        if (row.format == format) {
            labels.add(CString(row.label));
            found = true;
        }
    }
    if (found)
        return;
    const int count = hostStemChannelCount(format);
    for (int i = 1; i <= count; ++i)
        labels.add(CString("IN") + CString::itos(i));
}

// Marks the instance as failed before releasing the engine. From then on EffectInit refuses at
// once, the chunk calls stay away from the engine and processContext only clears the outputs.
void CAudioWrapperAAX::failInit(long error)
{
    echoErrorChain(error);
    initFailed = true;
    releaseEngine();
}

HostResult CAudioWrapperAAX::EffectInit()
{
    if (initFailed)
        return HostResults::InitFailed;
    // A missing controller does not set initFailed, so a later call can still initialise the
    // instance.
    HostController* controller = Controller();
    if (controller == nullptr)
        return HostResults::InitFailed;
    if (!effectInitialized) {
        if (long error = init()) {
            failInit(error);
            // Silence needs to know how many channels to clear.
            controller->GetOutputStemFormat(&outputStemFormat);
            return HostResults::InitFailed;
        }
        postInit();
        effectInitialized = true;
        // Must run before createHostParameters, which takes the current automation values as the
        // host's defaults; in the other order a bypass left on by the default preset would become
        // the default.
        startWithBypassOff();
        // Made once: a later initialisation keeps the host's parameters.
        createHostParameters();
    } else {
        // A repeated call stops the engine before its formats change. startProcessing below runs
        // it again only once the new formats have passed the check.
        finishProcessing();
    }

    HostStemFormat in = 0, out = 0;
    controller->GetInputStemFormat(&in);
    controller->GetOutputStemFormat(&out);
    const int outputs = hostStemChannelCount(out);
    const int inputs = hostStemChannelCount(in);
    // The output copy counts at most 16 channels; a host with none has nothing to receive.
    if (outputs < 1 || outputs > MaxOutputChannels || inputs > MaxInternalChannels)
        return HostResults::InitFailed;
    // Kept only after the check, because silence and the side chain handling count their channels
    // from these members.
    inputStemFormat = in;
    outputStemFormat = out;
    // The side chain labels are cleared below and the input format is set without a side chain, so
    // the flag has to match. A side chain in the next block then counts as a change, and
    // processContext installs it again.
    sidechainPresent = false;

    {
        CSyncKeeper keeper(routingLock);
        inputChannelLabels.clear();
        sidechainChannelLabels.clear();
        setChannelNames(inputStemFormat, inputChannelLabels);
        updateRouting(true, nullptr, nullptr);
    }
    setInputFormat(inputs, false, false, 0, false, false);
    setOutputChannelCount(outputs);
    setOutputFormat(false, false, outputs);

    float rate = 0.0f;
    // Without an answer from the host the engine keeps the rate it already has.
    if (controller->GetSampleRate(&rate) == HostResults::Ok)
        updateSampleRate(rate);
    startProcessing();

    controller->SetSignalLatency(audioEnv->latency);
    // Done once per instance. The latency has just been reported, so the pending flag is dropped;
    // it is cleared before the parameter is set, so that a change raised by that call would still
    // be picked up by processContext.
    if (!latencyReset) {
        latencyReset = true;
        latencyChanged = false;
        setEngineParam(hostLatencyChangeParam, 0.0);
    }
    return HostResults::Ok;
}

void CAudioWrapperAAX::startWithBypassOff()
{
    // Every capture holds the bypass, so a preset saved while bypassed and then made the
    // default would otherwise start every new instance bypassed.
    for (int i = 0; i < extParamList->getCount(); ++i) {
        CAudioExtParam* ext = (*extParamList)[i];
        if (ext->getExtName().convertToASCII() != "Bypass" || ext->getParam() == nullptr)
            continue;
        bool described = false;
        {
            // The scope ends the sync before the value is set below, so the set does not run
            // inside it. A parameter without info is left as it is.
            CAudioParamSync sync(ext->getParam(), nullptr);
            described = ext->getParam()->getInfo() != nullptr;
        }
        if (described)
            ext->setAutomationValueFromHost(ext->getDefAutomationValue());
    }
}

// Makes one host parameter for each external parameter, in list order, so an index into
// extParamList is also an index into hostParameters. The engine's "Bypass" becomes the host's
// master bypass with two steps; the others run linearly from 0 to 1 and are known by their ASCII
// name.
void CAudioWrapperAAX::createHostParameters()
{
    for (int i = 0; i < extParamList->getCount(); ++i) {
        CAudioExtParam* ext = (*extParamList)[i];
        const CString name = ext->getExtName().convertToASCII();
        const float def = static_cast<float>(ext->getAutomationValue());
        std::unique_ptr<PlugInParameter> parameter;
        if (name == "Bypass") {
            parameter = std::make_unique<PlugInParameter>(MasterBypassId, "Master Bypass", def,
                                                          std::make_unique<BinaryTaper>(),
                                                          std::make_unique<CAudioWrapperAAXDisplayDelegate>(ext), true);
            parameter->SetNumberOfSteps(2);
            parameter->SetType(0);
            parameterMap[CString(MasterBypassId)] = ext;
        } else {
            parameter = std::make_unique<PlugInParameter>(name.getASCIIPtr(), name.getASCIIPtr(), def,
                                                          std::make_unique<LinearTaper>(0.0f, 1.0f),
                                                          std::make_unique<CAudioWrapperAAXDisplayDelegate>(ext), true);
            parameter->SetNumberOfSteps(55);
            parameterMap[name] = ext;
        }
        // The raw pointer is taken before ownership moves to Parameters(); hostParameters only
        // borrows it. A refused parameter is entered as null rather than skipped, which keeps the
        // later indexes aligned and is why the users of the list test for null.
        PlugInParameter* raw = parameter.get();
        hostParameters.add(Parameters().AddParameter(std::move(parameter)) == HostResults::Ok ? raw : nullptr);
    }
}

// Stops the engine before the base class shuts down.
HostResult CAudioWrapperAAX::Uninitialize()
{
    finishProcessing();
    return PlugInEffectParameters::Uninitialize();
}

// Passes a host change to the engine first and then to the base class, which also receives
// identifiers that parameterMap lacks.
HostResult CAudioWrapperAAX::UpdateParameterNormalizedValue(const char* identifier, double value,
                                                             HostUpdateSource source)
{
    if (identifier != nullptr) {
        if (const auto* node = parameterMap.findNode(CString(identifier)))
            node->value->setAutomationValueFromHost(value);
    }
    return PlugInEffectParameters::UpdateParameterNormalizedValue(identifier, value, source);
}

// The engine's way to the host. Until createHostParameters has run the list is empty, so the range
// check drops every index.
void CAudioWrapperAAX::setAutomationValue(int index, double value)
{
    if (initialized && index >= 0 && index < hostParameters.getCount() && hostParameters[index] != nullptr)
        hostParameters[index]->SetNormalizedValue(value);
}

// Opens an edit that performEndParamEdit closes. Both apply the same test, so an index with no
// host parameter gets neither Touch nor Release.
void CAudioWrapperAAX::performBeginParamEdit(int index)
{
    if (index >= 0 && index < hostParameters.getCount() && hostParameters[index] != nullptr)
        hostParameters[index]->Touch();
}

void CAudioWrapperAAX::performEndParamEdit(int index)
{
    if (index >= 0 && index < hostParameters.getCount() && hostParameters[index] != nullptr)
        hostParameters[index]->Release();
}

// True means the request was sent, not that the host has resized its window. The payload is two
// 32-bit integers, width and then height.
bool CAudioWrapperAAX::setHostWindowSize(int width, int height)
{
    if (Controller() == nullptr)
        return false;
    const int32_t payload[2] = { width, height };
    Controller()->SendNotification(WindowSizeNotification, payload, sizeof payload);
    return true;
}

// Stores this instance's address in the private block that DescribeAlgorithmComponent reserved and
// AAXProcessFunction reads for each context. It is a plain copy of the pointer and owns nothing,
// so it must not be used after the instance is gone.
HostResult CAudioWrapperAAX::ResetFieldData(int32_t field, void* data, uint32_t size)
{
    if (field != ContextFieldPrivateData)
        return PlugInEffectParameters::ResetFieldData(field, data, size);
    if (data == nullptr || size < sizeof(CAudioWrapperAAX*))
        return HostResults::BadArgument;
    CAudioWrapperAAX* self = this;
    std::memcpy(data, &self, sizeof self);
    return HostResults::Ok;
}

HostResult CAudioWrapperAAX::GetNumberOfChunks(int32_t* count) const
{
    if (count == nullptr)
        return HostResults::BadArgument;
    *count = 1;
    return HostResults::Ok;
}

HostResult CAudioWrapperAAX::GetChunkIDFromIndex(int32_t index, HostTypeId* chunkId) const
{
    if (chunkId == nullptr)
        return HostResults::BadArgument;
    if (index != 0) {
        *chunkId = 0;
        return HostResults::BadChunkIndex;
    }
    *chunkId = StateChunkId;
    return HostResults::Ok;
}

// Does the actual storing: the state is written to chunkBuffer here, and GetChunk only copies it.
// The host therefore has to ask for the size before each chunk it wants up to date. Any failure
// leaves the buffer empty and both sizes at 0.
HostResult CAudioWrapperAAX::GetChunkSize(HostTypeId, uint32_t* size)
{
    if (size == nullptr)
        return HostResults::BadArgument;
    chunkBuffer.freeData();
    chunkSize = 0;
    *size = 0;
    if (initFailed || masterRegistry == nullptr)
        return HostResults::ChunkStoreFailed;
    if (long error = storePresetData(chunkBuffer, true, 0)) {
        echoErrorChain(error);
        chunkBuffer.freeData();
        return HostResults::ChunkStoreFailed;
    }
    chunkSize = chunkBuffer.getCapacity();
    *size = static_cast<uint32_t>(chunkSize);
    return HostResults::Ok;
}

HostResult CAudioWrapperAAX::GetChunk(HostTypeId chunkId, HostChunk* chunk)
{
    if (chunkId != StateChunkId)
        return HostResults::BadChunkId;
    if (chunk == nullptr)
        return HostResults::BadArgument;
    // Never more than the host's chunk holds; nothing without a size request before.
    int count = chunkSize;
    // With 1000 bytes stored and room for 600, 600 are copied and reported as the size.
    if (count > chunk->size)
        count = chunk->size;
    if (count < 0 || chunk->data == nullptr)
        count = 0;
    if (count > 0)
        std::memcpy(chunk->data, chunkBuffer.getPtr(), static_cast<size_t>(count));
    chunk->size = count;
    chunk->version = 1;
    chunk->chunkId = StateChunkId;
    std::memset(chunk->name, 0, sizeof chunk->name);
    return HostResults::Ok;
}

// A wrong chunk id is the one error returned. An uninitialised instance logs the call and answers
// Ok, while empty or refused data also answers Ok but sends ChunkRefusedNotification.
HostResult CAudioWrapperAAX::SetChunk(HostTypeId chunkId, const HostChunk* chunk)
{
    if (chunkId != StateChunkId)
        return HostResults::BadChunkId;
    if (initFailed || masterRegistry == nullptr) {
        CConsole::log(CString::EmptyString, "State chunk ignored: the instance was not initialised");
        return HostResults::Ok;
    }
    long error = 0;
    if (chunk == nullptr || chunk->data == nullptr || chunk->size <= 0)
        CConsole::log(CString::EmptyString, "State chunk ignored: it holds no data");
    else if ((error = loadPresetData(chunk->data, chunk->size, true, false)) != 0)
        echoErrorChain(error);
    else
        return HostResults::Ok;
    // The call succeeds whatever the chunk held; a host that must know listens for this.
    if (HostController* controller = Controller())
        controller->SendNotification(ChunkRefusedNotification, nullptr, 0);
    return HostResults::Ok;
}

HostResult CAudioWrapperAAX::CompareActiveChunk(const HostChunk* chunk, bool* isEqual)
{
    if (chunk == nullptr || isEqual == nullptr)
        return HostResults::BadArgument;
    if (chunk->chunkId != StateChunkId)
        return HostResults::BadChunkId;
    *isEqual = false;
    if (initFailed || masterRegistry == nullptr)
        return HostResults::ChunkStoreFailed;
    // Stores the state into a local buffer, so a size request still waiting for its GetChunk keeps
    // its bytes. The sizes are compared before the contents, which keeps memcmp within both
    // buffers; the result is true only for identical bytes.
    CBuffer<unsigned char, 48> fresh;
    if (long error = storePresetData(fresh, true, 0)) {
        echoErrorChain(error);
        return HostResults::ChunkStoreFailed;
    }
    *isEqual = chunk->data != nullptr && chunk->size == fresh.getCapacity() &&
               std::memcmp(chunk->data, fresh.getPtr(), static_cast<size_t>(chunk->size)) == 0;
    return HostResults::Ok;
}

// The count stays 0 whatever is edited, so it cannot tell whether the state has changed;
// CompareActiveChunk can.
HostResult CAudioWrapperAAX::GetNumberOfChanges(int32_t* count) const
{
    if (count == nullptr)
        return HostResults::BadArgument;
    *count = 0;
    return HostResults::Ok;
}

// Clears length floats in each output channel. The channel count comes from outputStemFormat, not
// from the context, which is why EffectInit reads that format even when init fails.
void CAudioWrapperAAX::silence(const HostAlgorithmContext& context, int length) const
{
    const int outputs = hostStemChannelCount(outputStemFormat);
    for (int c = 0; context.outputs != nullptr && c < outputs; ++c)
        if (context.outputs[c] != nullptr)
            std::memset(context.outputs[c], 0, sizeof(float) * static_cast<size_t>(length));
}

// Runs one block: tempo first, then any change of side chain, then the engine, and last the
// latency. A missing or non-positive length ends the call with the outputs untouched.
void CAudioWrapperAAX::processContext(const HostAlgorithmContext& context)
{
    const int length = context.bufferLength != nullptr ? *context.bufferLength : 0;
    if (length <= 0)
        return;
    if (initFailed || !effectInitialized || mainGraph == nullptr) {
        silence(context, length);
        return;
    }

    // The tempo is asked for on each block, so a change in the host's tempo reaches the engine
    // before the audio it applies to.
    if (followHostBPM) {
        if (HostTransport* transport = Transport()) {
            double tempo = 0.0;
            if (transport->GetCurrentTempo(&tempo) == HostResults::Ok)
                updateHostBPM(tempo);
        }
    }

    if (useSidechain) {
        const int inputs = hostStemChannelCount(inputStemFormat);
        // An index outside the inputs names no channel: no side chain.
        const bool present = context.sideChain != nullptr && *context.sideChain >= 0 && *context.sideChain < inputs &&
                             context.inputs != nullptr;
        if (present) {
            // The side chain is a single host channel given to the engine as a pair, so both
            // pointers name the same buffer. They are taken again for each block because they come
            // from this context.
            sidechainPointers[0] = context.inputs[*context.sideChain];
            sidechainPointers[1] = context.inputs[*context.sideChain];
            sidechainBuffers = sidechainPointers;
        }
        // The labels and routing are rebuilt only when the side chain appears or disappears, so an
        // unchanged block takes no routing lock here.
        if (present != sidechainPresent) {
            sidechainPresent = present;
            CSyncKeeper keeper(routingLock);
            sidechainChannelLabels.clear();
            sidechainChanged = true;
            if (present) {
                sidechainChannelLabels.add(CString("C"));
                sidechainChannelLabels.add(CString("C"));
                // The 2 goes with the two labels and the two pointers set above.
                setInputFormat(inputs, false, false, 2, false, false);
            } else {
                setInputFormat(inputs, false, false, 0, false, false);
            }
            if (inputChanged)
                applyInputChange();
            updateRouting(true, nullptr, nullptr);
        }
    }

    performProcess(reinterpret_cast<void**>(const_cast<float**>(context.inputs)),
                   reinterpret_cast<void**>(const_cast<float**>(context.outputs)), length);

    // Checked after performProcess, so a latency change raised during this block is reported at
    // its end. The flag is cleared before the value is read, so a change arriving later sets it
    // again.
    if (latencyChanged) {
        latencyChanged = false;
        if (Controller() != nullptr)
            Controller()->SetSignalLatency(audioEnv->latency);
        // EffectInit normally does this already. The branch matters when EffectInit built the
        // engine but turned the stem formats down before reaching its own reset.
        if (!latencyReset) {
            latencyReset = true;
            latencyChanged = false;
            setEngineParam(hostLatencyChangeParam, 0.0);
        }
    }
}

} // namespace lumo
