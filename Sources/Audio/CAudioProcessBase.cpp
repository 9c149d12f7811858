/*
 * Holds the wiring, input gathering, block hand-over and parameter events that audio nodes share.
 * A link places a port data object in the destination's input port; the source publishes counted
 * sample blocks into it, and closeInputData releases them after use. acquireInputData opens a
 * sub-block: it reconfigures after wiring changes, runs due events and update, delays early
 * inputs, mixes channels with several sources and feeds the input routes. Wiring changes only bump
 * configChangeCount, so pointers into port data are rebuilt at the next acquireInputData. A node
 * without its own output forwards links to its child outputs, or routes its input through when it
 * has none.
 */
#include "CAudioProcessBase.h"

#include "CAudioParam.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamFilterDef.h"
#include "CAudioParamInfo.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CAudioProcessPortDataDelayer.h"
#include "CModUtilBuf.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessBase")

namespace lumo {

// ---- Input port ----

CAudioProcessBase::CInputPort::CInputPort(int index) : index(index)
{
    // No real channel has id -1, so the first configuration pass finds a difference in every slot
    // it fills and reports a layout change.
    for (CAudioBlock& channel : channels)
        channel.id = -1;
}

CAudioProcessBase::CInputPort::~CInputPort()
{
    routes.clear();
    // The port owns its port data objects; sources and routes only hold plain pointers to them.
    for (int i = portDataObjs.getCount() - 1; i >= 0; --i)
        delete portDataObjs[i];
}

// ---- Life cycle ----

CAudioProcessBase::CAudioProcessBase()
{
    mainInput = new CInputPort(0);
    // A nonzero count makes the first configuration pass set up the routes of port 0 even when no
    // channel has arrived.
    mainInput->changeCount = 1;
    inputPorts.add(mainInput);
    // The flat lists are walked up to an end mark, not by count, so even an unwired node needs the
    // null entries here and in routeDataObjs and delayers.
    portDataList.add(nullptr);
    routeDataObjs.add(CInputRouteDataObj());
    delayers.add(nullptr);
}

CAudioProcessBase::~CAudioProcessBase()
{
    // Neighbours are not told of the destruction: the lists below are only cleared. If nodes this
    // one feeds live on, disconnect must run first, or their ports keep port data that nobody
    // fills.
    dropParamSubscriptions();
    if (env != nullptr && env->paramCollector != nullptr)
        for (int i = 0; i < remappedNames.getCount(); ++i)
            env->paramCollector->removeParamNameRemap(remappedNames[i]);

    for (int i = paramFilters.getCount() - 1; i >= 0; --i)
        delete paramFilters[i];
    paramFilters.clear();
    remappedNames.clear();
    delayers.clear();
    routeDataObjs.clear();
    combineSources.clear();
    portDataList.clear();
    downlinks.clear();
    childOutputs.clear();
    for (int i = inputPorts.getCount() - 1; i >= 0; --i)
        delete inputPorts[i];
    inputPorts.clear();
}

long CAudioProcessBase::init()
{
    return 0;
}

void CAudioProcessBase::clear()
{
    // Walked through the ports, not the delayers list: a connection removed since the last
    // configuration pass has taken its lines with it, and the list may still name them.
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        const CInputPort* port = inputPorts[p];
        for (int o = 0; o < port->portDataObjs.getCount(); ++o) {
            const CAudioProcessPortData* portData = port->portDataObjs[o];
            for (int d = 0; d < portData->delayers.getCount(); ++d)
                portData->delayers[d]->reset();
        }
    }
}

void CAudioProcessBase::update() {}

void CAudioProcessBase::process() {}

void CAudioProcessBase::regParam0() {}

void CAudioProcessBase::disconnect()
{
    while (!downlinks.isEmpty()) {
        // Copied, because detachDownlink erases the entry from the list while its arguments are
        // still in use. Each pass removes one link, so the loop ends.
        const COutProcess first = downlinks[0];
        detachDownlink(first.dst, first.dstPort, first.srcPort);
    }
    // Only cleared after the loop above, since a node without its own output passes each detach on
    // to these children.
    childOutputs.clear();
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        CInputPort* port = inputPorts[p];
        for (int r = 0; r < port->routes.getCount(); ++r) {
            const CInputRoute& route = port->routes[r];
            dropPortData(route.target, route.targetPort, route.portData);
        }
        port->routes.clear();
    }
    // routeDataObjs stays as it was: a disconnected node is not processed again.
}

const CString& CAudioProcessBase::nodeName() const
{
    return name != nullptr ? *name : CString::EmptyString;
}

// ---- Wiring ----

CAudioProcessBase::CInputPort* CAudioProcessBase::getInputPort(int index)
{
    for (int i = 0; i < inputPorts.getCount(); ++i)
        if (inputPorts[i]->index == index)
            return inputPorts[i];
    // An unknown index creates the port, so asking is enough to add one. A port other than 0 that
    // stays unconnected is dropped by the next updateInputConfig.
    CInputPort* port = new CInputPort(index);
    inputPorts.add(port);
    return port;
}

void CAudioProcessBase::dropPortData(CAudioProcessBase* target, int targetPort, CAudioProcessPortData* portData)
{
    CInputPort* port = target->getInputPort(targetPort);
    // Looked up by address before deleting, so port data that the target no longer lists is left
    // alone.
    const int i = port->portDataObjs.find(portData);
    if (i < 0)
        return;
    delete portData;
    port->portDataObjs.erase(i);
    // The target's channel pointers, combine sources and delayer list may still point into the
    // deleted object. The raised count makes its next acquireInputData rebuild them before it
    // reads any.
    ++target->configChangeCount;
    target->updatePortDataObjsList();
}

void CAudioProcessBase::attachDownlink(CAudioProcessBase* dst, int dstPort, int srcPort)
{
    if (!hasOwnOutput) {
        downlinks.add(COutProcess{ dst, dstPort, srcPort });
        // With no child output the container is a straight wire: its input port 0 is routed to the
        // destination. Otherwise each child output makes the link itself.
        if (childOutputs.isEmpty())
            addInputRoute(0, dst, dstPort);
        else
            for (int i = 0; i < childOutputs.getCount(); ++i)
                childOutputs[i]->attachDownlink(dst, dstPort, srcPort);
        return;
    }
    // outPortData has room for MaxDownlinks entries. A refused link is not recorded, so a later
    // detachDownlink for it finds nothing and returns.
    if (downlinks.getCount() == MaxDownlinks) {
        limitExceeded = true;
        return;
    }
    downlinks.add(COutProcess{ dst, dstPort, srcPort });
    CInputPort* port = dst->getInputPort(dstPort);
    auto* portData = new CAudioProcessPortData(srcPort, &dst->configChangeCount);
    port->portDataObjs.add(portData);
    dst->updatePortDataObjsList();
    // Slot k of outPortData belongs to downlink k; publishOutputBlock and detachDownlink rely on
    // the two staying in step.
    outPortData[downlinks.getCount() - 1] = portData;
    // The current output format is passed on at once, so a link made after the node was configured
    // does not wait for the next activation to learn its channels.
    portData->initConfig(outputRate, outputBlocks, outputBlockCount);
    if (portData->limitExceeded)
        limitExceeded = true;
}

void CAudioProcessBase::detachDownlink(CAudioProcessBase* dst, int dstPort, int srcPort)
{
    const int i = downlinks.find(COutProcess{ dst, dstPort, srcPort });
    if (i < 0)
        return;
    downlinks.erase(i);
    if (!hasOwnOutput) {
        if (childOutputs.isEmpty())
            removeInputRoute(0, dst, dstPort);
        else
            for (int c = 0; c < childOutputs.getCount(); ++c)
                childOutputs[c]->detachDownlink(dst, dstPort, srcPort);
        return;
    }
    dropPortData(dst, dstPort, outPortData[i]);
    // Closes the gap to match the erase in downlinks: with links A, B, C and B removed, C's port
    // data moves from slot 2 to slot 1.
    for (int k = i; k < MaxDownlinks - 1; ++k)
        outPortData[k] = outPortData[k + 1];
    outPortData[MaxDownlinks - 1] = nullptr;
}

void CAudioProcessBase::attachChildOutput(CAudioProcessBase* child)
{
    childOutputs.add(child);
    const bool first = childOutputs.getCount() == 1;
    for (int i = 0; i < downlinks.getCount(); ++i) {
        const COutProcess link = downlinks[i];
        // The first child output replaces the straight wire from the container's input; if the
        // route stayed, the destination would receive the dry input as well as the child's output.
        if (first)
            removeInputRoute(0, link.dst, link.dstPort);
        child->attachDownlink(link.dst, link.dstPort, link.srcPort);
    }
}

void CAudioProcessBase::detachChildOutput(CAudioProcessBase* child)
{
    const int i = childOutputs.find(child);
    if (i < 0)
        return;
    for (int d = 0; d < downlinks.getCount(); ++d)
        child->detachDownlink(downlinks[d].dst, downlinks[d].dstPort, downlinks[d].srcPort);
    childOutputs.erase(i);
    // Once the last child output is gone, every downlink gets the container's input again, the
    // reverse of attachChildOutput.
    if (childOutputs.isEmpty())
        for (int d = 0; d < downlinks.getCount(); ++d)
            addInputRoute(0, downlinks[d].dst, downlinks[d].dstPort);
}

void CAudioProcessBase::addInputRoute(int port, CAudioProcessBase* target, int targetPort)
{
    CInputPort* own = getInputPort(port);
    const int r = own->routes.getCount();
    own->routes.add(CInputRoute{ target, targetPort, nullptr });
    CInputPort* targetInput = target->getInputPort(targetPort);
    auto* portData = new CAudioProcessPortData(0, &target->configChangeCount);
    targetInput->portDataObjs.add(portData);
    target->updatePortDataObjsList();
    own->routes[r].portData = portData;
    // The target sees this port's channels as output port 0 of a source.
    portData->initConfig(sampleRate, own->channels, own->channelCount);
    updateInputRouteDataObjs();
}

void CAudioProcessBase::removeInputRoute(int port, CAudioProcessBase* target, int targetPort)
{
    CInputPort* own = nullptr;
    // Searched by hand because getInputPort would create a missing port just to find no route on
    // it.
    for (int i = 0; i < inputPorts.getCount() && own == nullptr; ++i)
        if (inputPorts[i]->index == port)
            own = inputPorts[i];
    if (own == nullptr)
        return;
    int r = 0;
    while (r < own->routes.getCount() && !(own->routes[r].target == target && own->routes[r].targetPort == targetPort))
        ++r;
    if (r == own->routes.getCount())
        return;
    dropPortData(target, targetPort, own->routes[r].portData);
    own->routes.erase(r);
    // The next configuration pass drops an unconnected port; port 0 always stays.
    if (own->index != 0 && own->portDataObjs.isEmpty() && own->routes.isEmpty())
        ++configChangeCount;
    // Must follow at once: the flat list still holds the pointer to the port data deleted above,
    // and acquireInputData reads it without a further check.
    updateInputRouteDataObjs();
}

void CAudioProcessBase::updatePortDataObjsList()
{
    // Ports keep their order, and the first entry matters: acquireInputData takes the node's block
    // length from it.
    portDataList.clear();
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        const CInputPort* port = inputPorts[p];
        for (int i = 0; i < port->portDataObjs.getCount(); ++i)
            portDataList.add(port->portDataObjs[i]);
    }
    portDataList.add(nullptr);
}

void CAudioProcessBase::updateInputRouteDataObjs()
{
    routeDataObjs.clear();
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        CInputPort* port = inputPorts[p];
        // The entry copies channelCount but points at the port's own channelPtrs array. New
        // pointers in that array show through by themselves; a changed count needs this list
        // rebuilt.
        for (int r = 0; r < port->routes.getCount(); ++r)
            routeDataObjs.add(CInputRouteDataObj{ port->routes[r].portData, port->channelPtrs, port->channelCount });
    }
    routeDataObjs.add(CInputRouteDataObj());
}

// ---- Input configuration and latency alignment ----

namespace {

// Only the channels of the source's output port that the port data object serves are inputs.
bool isInput(const CAudioProcessPortData* portData, const CAudioBlock& entry)
{
    // In a port data entry, count is compared as the source's output port number; in an input
    // port's own channel records the same field holds the number of sources.
    return entry.count == portData->srcPort;
}

// Seconds over which a delay change crossfades.
constexpr double DelayCrossfadeSeconds = 0.015;

} // namespace

bool CAudioProcessBase::updateInputConfig()
{
    const double oldRate = sampleRate;
    const int oldLatency = latency;
    configChangeCount = 0;
    latency = 0;
    // Both lists point into port data and channel records that may have gone or moved, so they are
    // rebuilt from nothing on each pass.
    combineSources.clear();
    combineList = nullptr;
    bool layoutChanged = false;
    bool rateTaken = false;

    for (int p = 0; p < inputPorts.getCount();) {
        CInputPort* port = inputPorts[p];
        // Erasing moves the next port into position p, which is why the loop header does not
        // advance and p is raised only for a port that stays.
        if (port->index != 0 && port->portDataObjs.isEmpty() && port->routes.isEmpty()) {
            delete port;
            inputPorts.erase(p);
            layoutChanged = true;
            continue;
        }
        ++p;
        const int oldCount = port->channelCount;

        // Sources per channel number; the entries themselves are walked again per channel, so
        // that each channel keeps its sources in gathering order without a list of its own.
        int sourceCount[MaxPortChannels] = {};
        for (int o = 0; o < port->portDataObjs.getCount(); ++o) {
            const CAudioProcessPortData* portData = port->portDataObjs[o];
            // The first port data object found sets the rate for the node. With no source at all,
            // the earlier rate stays.
            if (!rateTaken) {
                sampleRate = portData->sampleRate;
                rateTaken = true;
            }
            for (int e = 0; e < portData->channelCount; ++e) {
                const CAudioBlock& entry = portData->channels[e];
                if (!isInput(portData, entry))
                    continue;
                if (entry.id < 0 || entry.id >= MaxPortChannels) {
                    limitExceeded = true;
                    continue;
                }
                // The node runs as late as its latest input on any port; updateDelayers holds the
                // others back to match.
                latency = std::max(latency, entry.latency);
                ++sourceCount[entry.id];
            }
        }

        int j = 0;
        // Channels are packed in rising id order whatever order the sources come in: ids 5 and 2
        // become record 0 with id 2 and record 1 with id 5.
        for (int k = 0; k < MaxPortChannels; ++k) {
            if (sourceCount[k] == 0)
                continue;
            CAudioBlock* first = nullptr;
            const bool combined = sourceCount[k] > 1;
            for (int o = 0; o < port->portDataObjs.getCount(); ++o) {
                CAudioProcessPortData* portData = port->portDataObjs[o];
                for (int e = 0; e < portData->channelCount; ++e) {
                    CAudioBlock& entry = portData->channels[e];
                    if (entry.id != k || !isInput(portData, entry))
                        continue;
                    if (first == nullptr)
                        first = &entry;
                    if (combined)
                        combineSources.add(&entry);
                }
            }
            CAudioBlock& record = port->channels[j];
            // Compared before the record is overwritten. A channel that merely moves to another
            // slot counts as a change too, because findDataPtr hands out slot addresses.
            if (record.id != k || record.tag != first->tag) {
                ++port->changeCount;
                layoutChanged = true;
            }
            record.id = k;
            record.tag = first->tag;
            record.count = sourceCount[k];
            if (combined) {
                // Records are pushed at the front, so combineList runs opposite to combineSources.
                // acquireInputData depends on this when it takes each record's sources from the
                // end of the array.
                record.next = combineList;
                combineList = &record;
                port->channelPtrs[j] = &record;
            } else
                port->channelPtrs[j] = first;
            // A channel with one source is read straight from that source's entry, without a copy;
            // only a mixed channel is read from the port's own record.
            ++j;
        }
        port->channelCount = j;
        if (j != oldCount) {
            for (int c = j; c < oldCount; ++c) {
                // Freed slots go back to id -1, so that a channel returning later is seen as new.
                port->channels[c].id = -1;
                port->channelPtrs[c] = nullptr;
            }
            ++port->changeCount;
            layoutChanged = true;
        }
    }

    const bool rateChanged = sampleRate != oldRate;
    const bool latencyChanged = latency != oldLatency;
    bool routesConfigured = false;
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        CInputPort* port = inputPorts[p];
        // After the delays all inputs line up, so every record carries the common latency, and
        // routes pass that value on to their targets.
        for (int c = 0; c < port->channelCount; ++c)
            port->channels[c].latency = latency;
        if (port->changeCount > 0 || rateChanged || latencyChanged) {
            port->changeCount = 0;
            for (int r = 0; r < port->routes.getCount(); ++r) {
                port->routes[r].portData->initConfig(sampleRate, port->channels, port->channelCount);
                routesConfigured = true;
            }
        }
    }
    if (routesConfigured)
        updateInputRouteDataObjs();

    // Runs even when nothing else changed, because the delayer list may still name lines that went
    // away with a removed connection.
    updateDelayers(rateChanged);
    return rateChanged || layoutChanged || latencyChanged;
}

void CAudioProcessBase::updateDelayers(bool rebuild)
{
    // Starts at the common latency and is lowered only by entries that need a delay, which leaves
    // the smallest latency among the inputs.
    minInputLatency = latency;
    // At 48000 Hz this gives 720 samples. Since the length depends on the rate, a rate change
    // rebuilds every line.
    const int crossfade = roundToIntSaturated(DelayCrossfadeSeconds * sampleRate);
    const bool prime = def != nullptr && def->isCompInput;
    int k = 0;
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        CInputPort* port = inputPorts[p];
        for (int o = 0; o < port->portDataObjs.getCount(); ++o) {
            CAudioProcessPortData* portData = port->portDataObjs[o];
            // i counts the lines within one port data object, so that existing ones are reused in
            // order; k is the position in the node's flat list.
            int i = 0;
            for (int e = 0; e < portData->channelCount; ++e) {
                CAudioBlock& entry = portData->channels[e];
                if (!isInput(portData, entry) || entry.latency == latency || entry.id < 0 ||
                    entry.id >= MaxPortChannels)
                    continue;
                minInputLatency = std::min(minInputLatency, entry.latency);
                if (portData->delayers.getCount() == i)
                    portData->delayers.add(nullptr);
                CAudioProcessPortDataDelayer*& delayer = portData->delayers[i];
                if (delayer == nullptr || rebuild) {
                    delete delayer;
                    delayer = new CAudioProcessPortDataDelayer;
                    // The ring never shrinks below what a crossfade spans.
                    delayer->delay.init(blockManager, CAudioProcessPortDataDelayer::BlockLength, crossfade, prime,
                                        crossfade);
                } else if (delayer->channel != entry.id || delayer->tag != entry.tag)
                    delayer->reset();
                delayer->channel = entry.id;
                delayer->tag = entry.tag;
                delayer->entry = &entry;
                // Each entry is held back by what it lacks: with a common latency of 256 and an
                // entry at 64, the delay is 192 samples.
                delayer->delay.outputTap().setDelayAndFeedback(latency - entry.latency, 0.5);
                if (k < delayers.getCount())
                    delayers[k] = delayer;
                else
                    delayers.add(delayer);
                ++k;
                ++i;
            }
            for (int d = portData->delayers.getCount() - 1; d >= i; --d)
                delete portData->delayers[d];
            portData->delayers.setItemCount(i);
        }
    }
    if (k < delayers.getCount())
        delayers[k] = nullptr;
    else
        delayers.add(nullptr);
    // Cuts the list right after its end mark, which drops pointers to lines deleted above.
    delayers.setItemCount(k + 1);
}

void CAudioProcessBase::processDelayer(CAudioProcessPortDataDelayer* delayer)
{
    CAudioBlock* entry = delayer->entry;
    dspblk block(entry->data);
    // An empty sub-block leaves the line fresh, so priming waits for the first real sample.
    if (block.isNull() || blockLength < 1)
        return;
    // publishOutputBlock gives the same block to every downlink. Delaying a shared block in place
    // would delay it for the other readers too, so the result goes into a block of this node's
    // own.
    if (!block.isShared()) {
        delayer->delay.process(block, block, blockLength);
        return;
    }
    const dspblk own = blockManager->allocSamples(blockLength);
    delayer->delay.process(block, own, blockLength);
    // Gives back only this entry's reference; the entry then owns the new block, which
    // closeInputData releases.
    block.release();
    entry->data = own;
}

// ---- Input acquisition ----

void CAudioProcessBase::acquireInputData()
{
    // Without port data, or with a source's empty sub-block, the sub-block is empty: no block
    // is taken and every reader meets null blocks.
    blockLength = portDataList[0] != nullptr ? std::max(portDataList[0]->blockLength, 0) : 0;
    // Reconfiguring comes first because everything below follows pointers it rebuilds. When the
    // pass reports no change, events still run if paramsChanged is set.
    if (configChangeCount > 0 && updateInputConfig()) {
        inputConfigChanged = true;
        forceFullUpdate = true;
        processEvents();
    } else if (paramsChanged)
        processEvents();

    // Delays run before mixing, so that the sources of a combined channel are aligned when they
    // are added.
    for (int i = 0; delayers[i] != nullptr; ++i)
        processDelayer(delayers[i]);

    const int mode = def != nullptr ? def->inputComboMode : CAudioProcessDefBase::InputComboSum;
    // Sources are taken from the end: for channels with 2 and then 3 sources, the list head is the
    // second record and takes indices 2 to 4, leaving 0 and 1 for the first.
    int end = combineSources.getCount();
    for (CAudioBlock* record = combineList; record != nullptr; record = record->next) {
        combineChannel(record, end, mode);
        end -= record->count;
    }

    for (int r = 0; routeDataObjs[r].portData != nullptr; ++r) {
        const CInputRouteDataObj& route = routeDataObjs[r];
        for (int c = 0; c < route.channelCount; ++c) {
            const CAudioBlock* channel = route.channelPtrs[c];
            if (channel == nullptr)
                continue;
            const dspblk block(channel->data);
            if (CAudioBlock* entry = route.portData->findEntry(channel->id)) {
                // The target releases its block in its own closeInputData, so it needs a reference
                // besides the one this node gives back.
                block.addRef();
                CAudioProcessPortData::handOver(*entry, block.data());
            }
        }
        // Passed on even when no channel matched, since the target may take its own block length
        // from here.
        route.portData->blockLength = blockLength;
    }
}

void CAudioProcessBase::combineChannel(CAudioBlock* record, int end, int mode)
{
    const int first = std::max(end - record->count, 0);
    if (mode == CAudioProcessDefBase::InputComboMax) {
        CModUtilBuf<CModUtilMaxOp> buf(blockManager, blockLength);
        for (int i = end - 1; i >= first; --i)
            if (combineSources[i]->data != nullptr)
                buf.add(dspblk(combineSources[i]->data));
        record->data = buf.finalize().data();
        return;
    }
    CModUtilBuf<CModUtilSumOp> buf(blockManager, blockLength);
    for (int i = end - 1; i >= first; --i)
        if (combineSources[i]->data != nullptr)
            buf.add(dspblk(combineSources[i]->data));
    // The average divides by the number of connected sources, including those without a block: one
    // signal beside one null source comes out at half level.
    record->data = mode == CAudioProcessDefBase::InputComboAvg ? buf.finalizeMul(1.0 / record->count).data()
                                                                : buf.finalize().data();
}

void CAudioProcessBase::findDataPtr(const CAudioBlock* const*& slot, int port, int id, int tag) const
{
    // The caller gets the address of the slot, not the pointer in it, so new sources show through
    // by themselves. A layout change can move the channel to another slot and calls for a new
    // lookup; slot is null when nothing matches.
    slot = nullptr;
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        const CInputPort* input = inputPorts[p];
        if (input->index != port)
            continue;
        for (int c = 0; c < input->channelCount; ++c)
            if (input->channels[c].id == id && input->channels[c].tag == tag) {
                slot = &input->channelPtrs[c];
                return;
            }
        return;
    }
}

// ---- Blocks ----

void CAudioProcessBase::publishOutputBlock(int id, dspblk block)
{
    const int ports = hasOwnOutput ? downlinks.getCount() : 0;
    // The caller's reference is taken over in every case, so a block that nobody reads is released
    // here.
    if (ports == 0) {
        block.release();
        return;
    }
    // One reference per port: with three downlinks, two are added to the caller's one.
    for (int k = 1; k < ports; ++k)
        block.addRef();
    for (int k = 0; k < ports; ++k) {
        CAudioProcessPortData* portData = outPortData[k];
        if (CAudioBlock* entry = portData->findEntry(id)) {
            CAudioProcessPortData::handOver(*entry, block.data());
            portData->blockLength = blockLength;
        } else {
            // A port without an entry for this id gives its reference back, keeping references and
            // ports matched.
            dspblk unused = block;
            unused.release();
            limitExceeded = true;
        }
    }
}

void CAudioProcessBase::closeInputData()
{
    // Pointers are cleared so that a channel not refilled next time is not released twice.
    for (CAudioBlock* record = combineList; record != nullptr; record = record->next) {
        // Only mixed channels hold a block in their own record; single-source channels are covered
        // by the port data loop below.
        dspblk(record->data).release();
        record->data = nullptr;
    }
    for (int i = 0; portDataList[i] != nullptr; ++i) {
        CAudioProcessPortData* portData = portDataList[i];
        for (int c = 0; c < portData->channelCount; ++c) {
            dspblk(portData->channels[c].data).release();
            portData->channels[c].data = nullptr;
        }
    }
}

void CAudioProcessBase::initAndActivateMultiChannelOutput(CAudioBlock* outputs, const CAudioBlock* const*& inputs,
                                                          int& inputCount, int latency, double rateFactor)
{
    outputRate = rateFactor * sampleRate;
    outputBlockCount = 0;
    for (int i = 0; i < mainInput->channelCount; ++i) {
        const CAudioBlock& channel = mainInput->channels[i];
        // The caller's array must have room for every channel of the main input.
        outputs[i].id = channel.id;
        outputs[i].tag = channel.tag;
        outputs[i].latency = latency;
        CAudioBlock& out = outputBlocks[outputBlockCount++];
        out.id = channel.id;
        out.tag = channel.tag;
        out.latency = latency;
    }
    if (hasOwnOutput)
        for (int k = 0; k < downlinks.getCount(); ++k)
            outPortData[k]->initConfig(outputRate, outputBlocks, outputBlockCount);
    // The pointer array is shared but the count is a copy, so this must be called again after the
    // input layout changes.
    inputs = mainInput->channelPtrs;
    inputCount = mainInput->channelCount;
}

// ---- Parameters ----

void CAudioProcessBase::subscribe(const CString& fullName, const CAudioParamStorage*& storage, int32_t* flag,
                                  int paramGroup, int paramElement)
{
    CAudioParam* param = env->paramCollector->getParamRemapped(fullName);
    if (CAudioParamSubscriber* s = param->registerSubscriber(storage, &paramsChanged, flag, paramGroup, paramElement)) {
        // Chained through the subscribers themselves, so processEvents can reach every update flag
        // and dropParamSubscriptions can undo every registration.
        s->ownerNext = subscriptions;
        subscriptions = s;
    }
}

void CAudioProcessBase::allocateParam(int index, const CAudioParamStorage*& storage, int32_t* flag)
{
    if (const CAudioParamAllocDef* const* found = CObject::valueOf(def->allocDefs, index))
        allocateParam(*found, storage, flag);
}

void CAudioProcessBase::allocateParam(const CAudioParamAllocDef* allocDef, const CAudioParamStorage*& storage,
                                      int32_t* flag)
{
    const CString fullName = nodeName() + "." + allocDef->paramName;
    // -1 asks for all groups or elements; otherwise the node's own are used.
    const int paramGroup = allocDef->useAllGroups ? -1 : group;
    const int paramElement = allocDef->useAllElements ? -1 : element;
    // A remapped name is subscribed even if its definition is not global, because its values come
    // from the remap target.
    if (env->paramCollector->isParamRemapped(fullName)) {
        subscribe(fullName, storage, flag, paramGroup, paramElement);
        return;
    }
    const auto* paramDef = dynamic_cast<const CAudioParamDef*>(def->getNamedChild(allocDef->paramName));
    if (paramDef != nullptr && paramDef->info.isGlobal) {
        subscribe(fullName, storage, flag, paramGroup, paramElement);
        return;
    }
    // Nothing signals changes for a fixed default, so processEvents raises this flag itself during
    // a forced update. The flag must not be null and must live as long as the node.
    unboundParamFlags.add(flag);
    storage = paramDef != nullptr ? &paramDef->info.defaultValues : &CAudioParamInfo::DefEmptyStorage;
}

void CAudioProcessBase::attachParamByName(const CString& fullName, const CAudioParamStorage*& storage, int32_t* flag,
                                          bool useAllGroups, bool useAllElements)
{
    subscribe(fullName, storage, flag, useAllGroups ? -1 : group, useAllElements ? -1 : element);
}

long CAudioProcessBase::createParamFilter(const CAudioParamFilterDef* filterDef, const CString& groupName)
{
    CAudioParamFilter* filter = filterDef->createParamFilter();
    // The group name is appended without a separator, so it must bring its own: "eq" with ".band1"
    // gives "eq.band1".
    const CString base = groupName.isEmpty() ? nodeName() : nodeName() + groupName;
    CStructArray<CString, 32> srcNames;
    CStructArray<CString, 32> dstNames;
    for (int i = 0; i < filterDef->srcNames.getCount(); ++i)
        srcNames.add(def->expandParamName(filterDef->srcNames[i], base));
    for (int i = 0; i < filterDef->dstNames.getCount(); ++i)
        dstNames.add(def->expandParamName(filterDef->dstNames[i], base));
    if (long error = filter->init(filterDef, env->paramCollector, srcNames, dstNames)) {
        delete filter;
        return LUMO_ERROR_PASS(error, nodeName());
    }
    // Attached and kept only once init has succeeded; from then on the node owns the filter and
    // its destructor deletes it.
    filter->attach();
    paramFilters.add(filter);
    return 0;
}

void CAudioProcessBase::dropParamSubscriptions()
{
    for (CAudioParamSubscriber* s = subscriptions; s != nullptr;) {
        // Read before unregistering, because the subscriber may not be usable afterwards.
        CAudioParamSubscriber* following = s->ownerNext;
        s->param->unregisterSubscriber(s);
        s = following;
    }
    subscriptions = nullptr;
    unboundParamFlags.clear();
}

void CAudioProcessBase::addParamNameRemapping(const CString& fromName, const CString& target)
{
    // Remembered so that the destructor can withdraw the remap from the collector.
    remappedNames.add(fromName);
    env->paramCollector->addParamNameRemap(fromName, target);
}

void CAudioProcessBase::processEvents()
{
    const bool forced = forceFullUpdate;
    if (forced) {
        // -1 marks everything as changed, so that update recomputes all that depends on
        // parameters.
        for (CAudioParamSubscriber* s = subscriptions; s != nullptr; s = s->ownerNext)
            *s->updateFlag = -1;
        for (int i = 0; i < unboundParamFlags.getCount(); ++i)
            *unboundParamFlags[i] = -1;
    }

    // An event fires at the first sub-block that starts with its time used up.
    const double blockSeconds = blockLength / sampleRate;
    CInternalEvent* prev = nullptr;
    for (CInternalEvent* event = internalEvents.getHead(); event != nullptr;) {
        CInternalEvent* following = event->next;
        if (event->secondsLeft > 0.0) {
            event->secondsLeft -= blockSeconds;
            prev = event;
        } else {
            *event->flag = true;
            // prev stays where it is, since the item before the removed one is also the one before
            // its successor.
            internalEvents.removeItem(prev, event);
        }
        event = following;
    }

    // Runs while the flags, forceFullUpdate and inputConfigChanged are still set, so that it can
    // tell what changed; they are cleared only afterwards.
    update();

    if (forced) {
        forceFullUpdate = false;
        for (int i = 0; i < unboundParamFlags.getCount(); ++i)
            *unboundParamFlags[i] = 0;
    }
    for (CAudioParamSubscriber* s = subscriptions; s != nullptr; s = s->ownerNext)
        *s->updateFlag = 0;
    inputConfigChanged = false;
    // Stays set while events wait, so that the next acquireInputData calls processEvents again and
    // their time keeps running.
    paramsChanged = !internalEvents.isEmpty();
}

bool CAudioProcessBase::addInternalEvent(double seconds, bool* flag)
{
    CInternalEvent* event = internalEvents.allocateItem();
    if (event == nullptr)
        return false;
    // Zero or less fires at the next processEvents call. The flag must outlive the event, and
    // nothing here sets it back to false.
    event->secondsLeft = seconds;
    event->flag = flag;
    paramsChanged = true;
    return true;
}

void CAudioProcessBase::clearIntEvents()
{
    while (CInternalEvent* head = internalEvents.getHead())
        internalEvents.removeItem(nullptr, head);
    paramsChanged = !internalEvents.isEmpty();
}

bool CAudioProcessBase::isOutputHeard() const
{
    return env == nullptr || !env->isBeforeFirstHostBlock;
}

} // namespace lumo
