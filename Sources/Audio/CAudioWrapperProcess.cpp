// The instance's block loop on the host's audio thread.
#include "CAudioEnv.h"
#include "CAudioEventList.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "CAudioParamCollector.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessPortData.h"
#include "CAudioWrapper.h"
#include "CDSPBlockManager.h"
#include "CModOutput.h"
#include "CSyncKeeperSpin.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace lumo {

// Runs one host block through the engine as a chain of shorter sub-blocks. performProcess sorts
// the queued external events, then cuts at the sub-block limit or the next event's offset, so an
// event takes effect at the start of a sub-block. For each piece the host samples are copied into
// the input port as doubles, the main graph runs, and the output node's blocks are written to the
// host buffers, with silence where they fall short. The event cursor, the host offset and the
// engine time advance together, and the queue is emptied at the end.
int ExtEventsSortFnAscend(const void* a, const void* b)
{
    const uint32_t x = static_cast<const CAudioWrapper::CExtEvent*>(a)->offset;
    const uint32_t y = static_cast<const CAudioWrapper::CExtEvent*>(b)->offset;
    // The unsigned difference wraps and the cast restores its sign: offsets 3 and 5 give -2. This
    // holds while two offsets lie less than 2^31 apart.
    return static_cast<int>(x - y);
}

bool CAudioWrapper::addExtEvent(const CExtEvent& event)
{
    if (extEventCount >= extEvents.getCapacity())
        return false;
    extEvents[extEventCount++] = event;
    return true;
}

// Must run before the first handleExtEvents of a block: that method looks only at the event under
// the read index, so it relies on ascending offsets and on both cursors starting at zero.
void CAudioWrapper::prepareExtEvents()
{
    if (extEventCount > 1)
        std::qsort(extEvents.getPtr(), static_cast<size_t>(extEventCount), sizeof(CExtEvent), &ExtEventsSortFnAscend);
    extEventReadIndex = 0;
    extEventBlockPos = 0;
}

// Dispatches the events due at the current block position and shortens length so that the
// sub-block ends where the next one is due. With one event at 100 in a 512-sample block, the first
// call cuts length to 100 and returns false; the second, at position 100, handles the event and
// leaves the remaining 412 samples whole.
bool CAudioWrapper::handleExtEvents(int& length)
{
    bool handled = false;
    while (extEventReadIndex < extEventCount) {
        const CExtEvent& event = extEvents[extEventReadIndex];
        if (static_cast<int>(event.offset) != extEventBlockPos) {
            const int until = static_cast<int>(event.offset) - extEventBlockPos;
            if (until > 0 && until < length)
                length = until;
            break;
        }
        if (event.type == CExtEvent::TypeMIDI)
            handleExtEventMIDI(event);
        else if (event.type == CExtEvent::TypeAutomation)
            handleExtEventAutomation(event);
        ++extEventReadIndex;
        handled = true;
    }
    return handled;
}

// The event is ignored here but still counts as handled, so it splits the block and triggers
// another hand-over of pending parameter events.
void CAudioWrapper::handleExtEventMIDI(const CExtEvent&) { }

void CAudioWrapper::handleExtEventAutomation(const CExtEvent& event)
{
    if (extParamList != nullptr && event.index >= 0 && event.index < extParamList->getCount())
        (*extParamList)[event.index]->setAutomationValueFromHost(event.value);
}

// performProcess calls this after its loop, so a latency that moves several times within one host
// block is announced once.
void CAudioWrapper::setLatencyChange()
{
    latencyChanged = true;
    latencyReset = false;
    setEngineParam(hostLatencyChangeParam, 1.0);
}

namespace {

// A host sample that is NaN or infinite would stay in every recursive state behind it: it is
// taken as silence. One compare, which the compiler turns into a select.
inline double finiteOrZero(double x)
{
    // Comparisons with NaN are false, so NaN takes the zero branch, as infinity does by exceeding
    // the largest finite double.
    return std::fabs(x) <= std::numeric_limits<double>::max() ? x : 0.0;
}

} // namespace

void CAudioWrapper::addInPortData(void** buffers, int length, int offset, bool interleaved, bool isDouble,
                                  int firstChannel, int channelCount)
{
    for (int i = 0; i < channelCount; ++i) {
        // A channel without an entry in the port data is skipped, and its host samples are not
        // read.
        CAudioBlock* entry = inputPortData->findEntry(firstChannel + i);
        if (entry == nullptr)
            continue;
        double* block = blockManager->allocSamples(length).data();
        const void* source = buffers != nullptr ? (interleaved ? buffers[0] : buffers[i]) : nullptr;
        // Offset counts samples per channel. For interleaved stereo at offset 100, channel 1
        // starts at index 201 and steps by 2.
        const long start = interleaved ? static_cast<long>(offset) * channelCount + i : offset;
        const long stride = interleaved ? channelCount : 1;
        // A missing buffer yields a block of zeros, so the graph still finds valid data of the
        // full length.
        if (source == nullptr) {
            for (int s = 0; s < length; ++s)
                block[s] = 0.0;
        } else if (isDouble) {
            const double* in = static_cast<const double*>(source) + start;
            for (int s = 0; s < length; ++s)
                block[s] = finiteOrZero(in[s * stride]);
        } else {
            const float* in = static_cast<const float*>(source) + start;
            for (int s = 0; s < length; ++s)
                block[s] = finiteOrZero(in[s * stride]);
        }
        entry->data = block;
    }
    inputPortData->blockLength = length;
}

void CAudioWrapper::performProcess(void** inputs, void** outputs, int length)
{
    // Kept for the comparison after the loop, since the latency may change while the sub-blocks
    // run.
    const int latency = audioEnv->latency;
    prepareExtEvents();
    lastSubBlocks.clear();
    int offset = 0;
    bool first = true;
    int remaining = length;
    while (remaining > 0) {
        int sub = remaining < MaxSubBlockLength ? remaining : MaxSubBlockLength;
        const bool handled = handleExtEvents(sub);
        // Cuts made only by the length limit skip this step; pending parameter events are taken at
        // the block's start and after an external event.
        if (handled || first) {
            if (first)
                handOverViz(sub);
            // The collector takes the spin lock itself for the few stores of the hand-over.
            CPtrKeeper<CAudioEventList*> events;
            processEnv.paramCollector->takePendingEvents(events);
            processEnv.paramCollector->distributeEvents(events);
        }
        if (lastSubBlocks.getCount() < MaxLastSubBlocks)
            lastSubBlocks.add(sub);

        // Sidechain channels follow the main ones in the port: 4 inputs with 2 sidechain channels
        // put main at 0 and 1, sidechain at 2 and 3.
        const int mainCount = inputChannelCount - sidechainChannelCount;
        addInPortData(inputs, sub, offset, mainInInterleaved, mainInDouble, 0, mainCount);
        if (sidechainChannelCount > 0)
            addInPortData(sidechainBuffers, sub, offset, sidechainInterleaved, sidechainDouble, mainCount,
                          sidechainChannelCount);

        mainGraph->process();
        // From here on the host hears the output: later changes fade.
        processEnv.isBeforeFirstHostBlock = false;

        const bool outDouble = outputModule->isDoubleSamples;
        const bool outInterleaved = outputModule->isInterleaved;
        const int hostOutputs = outputModule->hostOutputCount;
        const int outCount = hostOutputs < MaxOutputChannels ? hostOutputs : MaxOutputChannels;
        // Samples already written per channel in this sub-block; it places further blocks of the
        // same channel and tells the silence fill where to begin.
        int written[MaxOutputChannels] = {};
        outputNode->acquireInputData();
        const CAudioProcessBase::CInputPort* port = outputNode->mainInput;
        for (int j = 0; port != nullptr && j < port->channelCount; ++j) {
            const CAudioBlock* block = port->channelPtrs[j];
            if (block == nullptr)
                continue;
            // The low four bits of the id select the host channel, so id 18 goes to channel 2 and
            // the result stays within the 16 counters.
            const int channel = block->id & 15;
            if (channel >= outCount || block->data == nullptr)
                continue;
            // Blocks of one channel are laid end to end, not mixed: with a node block length of
            // 256 and a sub-block of 512, the second block fills samples 256 to 511, and a third
            // has no room left.
            int n = sub - written[channel];
            if (outputNode->blockLength < n)
                n = outputNode->blockLength;
            if (n <= 0)
                continue;
            const long at = offset + written[channel];
            void* target = outputs != nullptr ? (outInterleaved ? outputs[0] : outputs[channel]) : nullptr;
            if (target != nullptr) {
                const long stride = outInterleaved ? outCount : 1;
                const long base = outInterleaved ? at * outCount + channel : at;
                if (outDouble) {
                    double* out = static_cast<double*>(target) + base;
                    for (int s = 0; s < n; ++s)
                        out[s * stride] = block->data[s];
                } else {
                    float* out = static_cast<float*>(target) + base;
                    for (int s = 0; s < n; ++s)
                        out[s * stride] = static_cast<float>(block->data[s]);
                }
            }
            written[channel] += n;
        }
        // The port is released only after the copying, which reads through its channel pointers.
        outputNode->closeInputData();

        for (int c = 0; c < outCount; ++c) {
            void* target = outputs != nullptr ? (outInterleaved ? outputs[0] : outputs[c]) : nullptr;
            if (target == nullptr)
                continue;
            // Channels that received no block start at zero and are silenced for the whole
            // sub-block, so old host buffer contents are not heard.
            for (long s = written[c]; s < sub; ++s) {
                const long at = outInterleaved ? (offset + s) * outCount + c : offset + s;
                if (outDouble)
                    static_cast<double*>(target)[at] = 0.0;
                else
                    static_cast<float*>(target)[at] = 0.0f;
            }
        }

        offset += sub;
        extEventBlockPos += sub;
        // Advanced after the graph has run, so during processing the time position is that of the
        // sub-block's start.
        audioEnv->timePosition += sub / audioEnv->sampleRate;
        remaining -= sub;
        first = false;
    }
    if (audioEnv->latency != latency)
        setLatencyChange();
    // Offsets are relative to one host block, so events not reached in it are dropped, not carried
    // over.
    extEventCount = 0;
}

} // namespace lumo
