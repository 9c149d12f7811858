/*
 * Keeps chains of node copies in step with the arriving channels and with a level count parameter,
 * and runs them. After a change, update settles the set of groups, then each group's input
 * channels and chain length, and last derives two flat lists from the result. process walks those
 * lists, handing input blocks to the first copies by reference and then running the copies in
 * order. Both lists end in a null entry, and code that rebuilds one must put that end back, since
 * the loops have no other stop.
 */
#include "CAudioProcessStack.h"

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessStack")

namespace lumo {

CAudioProcessStack::CAudioProcessStack()
{
    hasOwnOutput = false;
    // The null ends are in place from the start, so process and clear find valid empty lists
    // before the first update.
    processOrder.add(nullptr);
    feedList.add(CFeed());
}

CAudioProcessStack::~CAudioProcessStack()
{
    // init handed out the address of stackChangeMask, so the subscriptions end before the fields
    // go.
    dropParamSubscriptions();
    feedList.clear();
    processOrder.clear();
    for (int i = groupStacks.getCount() - 1; i >= 0; --i)
        destroyGroupStack(groupStacks[i]);
    groupStacks.clear();
}

void CAudioProcessStack::destroyGroupStack(CGroupStack* gs)
{
    // Later levels go first, so a copy is gone before the one that feeds it.
    for (int l = gs->levels.getCount() - 1; l >= 0; --l) {
        CLevel* level = gs->levels[l];
        for (int c = level->getCount() - 1; c >= 0; --c)
            delete (*level)[c];
        delete level;
    }
    delete gs;
}

long CAudioProcessStack::init()
{
    stackStorage = nullptr;
    stackChangeMask = 0;
    if (!def->stackParam.isEmpty()) {
        const CString fullName = def->expandParamName(def->stackParam, name != nullptr ? *name : CString());
        attachParamByName(fullName, stackStorage, &stackChangeMask, false, false);
        const CAudioParam* param = env->paramCollector->getParamRemapped(fullName);
        const CAudioParamInfo* info = param != nullptr ? param->getInfo() : nullptr;
        // A negative maximum becomes 0, which allows no level at all; the field's -1 is kept for
        // "no clamp".
        if (info != nullptr && info->maxValues.getCount() > 0)
            maxLevels = std::max(roundToIntSaturated(info->maxValues[0]), 0);
    }
    processOrder.clear();
    processOrder.add(nullptr);
    feedList.clear();
    feedList.add(CFeed());
    return 0;
}

void CAudioProcessStack::createProcess(CPtrKeeper<CAudioProcessBase*>& keeper, int copyGroup, int copyElement)
{
    if (long error = def->createProcess(keeper, name, env, copyGroup, copyElement, blockManager, true, false)) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        isError(error);
    }
}

// ---- Per sub-block ----

void CAudioProcessStack::update()
{
    if (!inputConfigChanged && stackChangeMask == 0)
        return;
    updateGroupStacks();
}

void CAudioProcessStack::process()
{
    // This comes first because it can run update, which rebuilds the feed list read below.
    acquireInputData();
    for (int i = 0; feedList[i].target != nullptr; ++i) {
        const CFeed& feed = feedList[i];
        const CAudioBlock* block = *feed.source;
        if (block == nullptr)
            continue;
        CAudioBlock* entry = feed.target->findEntry(block->id);
        if (entry == nullptr)
            continue;
        // handOver keeps the reference it is given, so the input block needs one more count here.
        // A null block is handed over as well, which clears what the entry held.
        if (block->data != nullptr)
            dspblk(block->data).addRef();
        CAudioProcessPortData::handOver(*entry, block->data);
        feed.target->blockLength = blockLength;
    }
    // The fed entries hold references of their own by now, so the inputs can be released before
    // the copies run.
    closeInputData();
    for (int i = 0; processOrder[i] != nullptr; ++i)
        processOrder[i]->process();
}

void CAudioProcessStack::clear()
{
    CAudioProcessBase::clear();
    for (int i = 0; processOrder[i] != nullptr; ++i)
        processOrder[i]->clear();
}

void CAudioProcessStack::disconnect()
{
    for (int g = 0; g < groupStacks.getCount(); ++g) {
        const CGroupStack* gs = groupStacks[g];
        for (int l = 0; l < gs->levels.getCount(); ++l)
            for (int c = 0; c < gs->levels[l]->getCount(); ++c)
                (*gs->levels[l])[c]->process->disconnect();
    }
    CAudioProcessBase::disconnect();
}

// ---- Group stacks ----

void CAudioProcessStack::updateGroupStacks()
{
    // The groups are kept sorted and free of duplicates, as the binary search in inSet requires.
    // Tags 3, 1, 3 give first 3, then 1, 3 with the 3 moved up one place; the second 3 is found
    // and skipped.
    int groups[MaxPortChannels];
    int groupCount = 0;
    for (int j = 0; j < mainInput->channelCount; ++j) {
        const CAudioBlock& channel = mainInput->channels[j];
        if (channel.id < 0 || channel.id >= MaxPortChannels)
            continue;
        int* end = groups + groupCount;
        int* at = std::lower_bound(groups, end, channel.tag);
        if (at != end && *at == channel.tag)
            continue;
        std::copy_backward(at, end, end + 1);
        *at = channel.tag;
        ++groupCount;
    }
    const auto inSet = [&](int g) { return std::binary_search(groups, groups + groupCount, g); };

    for (int i = 0; i < groupStacks.getCount();) {
        CGroupStack* gs = groupStacks[i];
        if (inSet(gs->group)) {
            ++i;
            continue;
        }
        removeGroupStackConnections(*gs);
        destroyGroupStack(gs);
        // The next stack moves into position i, so i does not advance.
        groupStacks.erase(i);
    }
    for (int k = 0; k < groupCount; ++k) {
        bool found = false;
        for (int i = 0; i < groupStacks.getCount() && !found; ++i)
            found = groupStacks[i]->group == groups[k];
        if (found)
            continue;
        auto* gs = new CGroupStack;
        gs->group = groups[k];
        groupStacks.add(gs);
    }
    // Inputs come before size: a new group has no levels yet, so its channels only record columns,
    // and updateStackSize then builds one copy per column in each level. Where levels already
    // exist, columns are added to them or removed from them directly.
    for (int i = 0; i < groupStacks.getCount(); ++i) {
        updateStackInputs(*groupStacks[i]);
        updateStackSize(*groupStacks[i]);
    }

    processOrder.clear();
    for (int i = 0; i < groupStacks.getCount(); ++i) {
        const CGroupStack* gs = groupStacks[i];
        // Level by level, so that each copy runs after the one that feeds it.
        for (int l = 0; l < gs->levels.getCount(); ++l)
            for (int c = 0; c < gs->levels[l]->getCount(); ++c)
                processOrder.add((*gs->levels[l])[c]->process.get());
    }
    processOrder.add(nullptr);
    // Comes last because it stores pointers to the port data of the first-level copies, which the
    // steps above may create or delete.
    updatePortSeq();
}

void CAudioProcessStack::removeGroupStackConnections(CGroupStack& gs)
{
    if (gs.levels.isEmpty())
        return;
    // Only the last level is registered as this node's child outputs, so only its copies have to
    // be taken out there.
    const CLevel& last = *gs.levels[gs.levels.getCount() - 1];
    for (int c = 0; c < last.getCount(); ++c) {
        detachChildOutput(last[c]->process.get());
        last[c]->process->disconnect();
    }
}

void CAudioProcessStack::addCopyPortData(CSubProcess* sub, const CGroupStack& gs, int k)
{
    // A repeated call for the same copy and input does nothing, so callers need not track which
    // copies are new.
    if (sub->portData[k] != nullptr)
        return;
    CAudioProcessBase* copy = sub->process.get();
    // The object counts changes in the copy's own counter, so a differing configuration announced
    // by updatePortSeq shows up at the copy.
    auto* portData = new CAudioProcessPortData(0, &copy->configChangeCount);
    copy->getInputPort(gs.inputs[k].port)->portDataObjs.add(portData);
    copy->updatePortDataObjsList();
    sub->portData[k] = portData;
}

void CAudioProcessStack::dropCopyPortData(CSubProcess* sub, const CGroupStack& gs, int k)
{
    CAudioProcessPortData* portData = sub->portData[k];
    if (portData == nullptr)
        return;
    CAudioProcessBase* copy = sub->process.get();
    CInputPort* port = copy->getInputPort(gs.inputs[k].port);
    const int i = port->portDataObjs.find(portData);
    // The object is deleted only while the copy's port still lists it, since the port is its
    // owner.
    if (i >= 0) {
        delete portData;
        port->portDataObjs.erase(i);
    }
    // initConfig will not run for this object again, so the count is raised by hand to let the
    // copy notice the loss.
    ++copy->configChangeCount;
    copy->updatePortDataObjsList();
    sub->portData[k] = nullptr;
}

CAudioProcessStack::CSubProcess* CAudioProcessStack::newSubProcess(const CGroupStack& gs, int level)
{
    auto* sub = new CSubProcess;
    createProcess(sub->process, gs.group, level);
    // portData runs parallel to gs.inputs, one slot per input. The slots start null and
    // addCopyPortData fills them.
    if (level == 0)
        for (int k = 0; k < gs.inputs.getCount(); ++k)
            sub->portData.add(nullptr);
    return sub;
}

void CAudioProcessStack::updateStackInputs(CGroupStack& gs)
{
    // Mark and sweep: updateGroupStackInput marks the record of each port that exists, and records
    // left unmarked are removed below.
    for (int k = 0; k < gs.inputs.getCount(); ++k)
        gs.inputs[k].seen = false;
    for (int p = 0; p < inputPorts.getCount(); ++p)
        updateGroupStackInput(gs, inputPorts[p]);
    for (int k = 0; k < gs.inputs.getCount();) {
        if (gs.inputs[k].seen) {
            ++k;
            continue;
        }
        // The port is gone: its channels leave as they would one by one.
        while (gs.inputs[k].channelCount > 0)
            detachGroupStackChannel(gs, gs.inputs[k].channels[--gs.inputs[k].channelCount]);
        if (!gs.levels.isEmpty()) {
            CLevel& first = *gs.levels[0];
            // Slot k leaves each remaining copy together with input k, or the later slots would
            // belong to the wrong inputs.
            for (int c = 0; c < first.getCount(); ++c) {
                dropCopyPortData(first[c], gs, k);
                first[c]->portData.erase(k);
            }
        }
        gs.inputs.erase(k);
    }
}

// Compares the channels recorded for this port with those it carries now and attaches or detaches
// only the difference, so an unchanged channel does not cost its copies. With 0 and 1 recorded and
// 1 and 2 present, 0 is detached, 1 stays and 2 is attached.
void CAudioProcessStack::updateGroupStackInput(CGroupStack& gs, CInputPort* port)
{
    int k = 0;
    while (k < gs.inputs.getCount() && gs.inputs[k].port != port->index)
        ++k;
    if (k == gs.inputs.getCount()) {
        CGroupStackInput input;
        input.port = port->index;
        gs.inputs.add(input);
        // Existing first-level copies need a slot for the new input too, to stay parallel to
        // gs.inputs.
        if (!gs.levels.isEmpty()) {
            CLevel& first = *gs.levels[0];
            for (int c = 0; c < first.getCount(); ++c)
                first[c]->portData.add(nullptr);
        }
    }
    gs.inputs[k].input = port;
    gs.inputs[k].seen = true;

    bool wanted[MaxPortChannels] = {};
    for (int j = 0; j < port->channelCount; ++j) {
        const CAudioBlock& channel = port->channels[j];
        if (channel.tag == gs.group && channel.id >= 0 && channel.id < MaxPortChannels)
            wanted[channel.id] = true;
    }
    bool recorded[MaxPortChannels] = {};
    for (int i = 0; i < gs.inputs[k].channelCount;) {
        const int channel = gs.inputs[k].channels[i];
        if (wanted[channel]) {
            recorded[channel] = true;
            ++i;
            continue;
        }
        CGroupStackInput& input = gs.inputs[k];
        std::copy(input.channels + i + 1, input.channels + input.channelCount, input.channels + i);
        --input.channelCount;
        detachGroupStackChannel(gs, channel);
    }
    for (int channel = 0; channel < MaxPortChannels; ++channel) {
        if (!wanted[channel] || recorded[channel])
            continue;
        CGroupStackInput& input = gs.inputs[k];
        input.channels[input.channelCount++] = channel;
        attachGroupStackChannel(gs, channel);
    }

    if (gs.levels.isEmpty())
        return;
    CLevel& first = *gs.levels[0];
    // This also reaches copies made earlier: the first channel on the port brings port data to all
    // of them, and the last one to leave takes it away.
    for (int c = 0; c < first.getCount(); ++c) {
        if (gs.inputs[k].channelCount > 0)
            addCopyPortData(first[c], gs, k);
        else
            dropCopyPortData(first[c], gs, k);
    }
}

// Counts one attachment and adds a column when none serves it yet. With channel stacks that is the
// first port to carry the channel, otherwise the first attachment of the whole group. Channels 0
// and 1 on one port and 0 on another are three attachments: two columns with channel stacks, one
// without.
void CAudioProcessStack::attachGroupStackChannel(CGroupStack& gs, int channel)
{
    ++gs.channelRefs[channel];
    ++gs.attachTotal;
    if (gs.channelRefs[channel] > 1 || (!def->isChannelStack && gs.attachTotal > 1))
        return;
    const int column = gs.columnCount;
    gs.columnOfChannel[channel] = column;
    gs.channelOfColumn[column] = channel;
    ++gs.columnCount;
    for (int l = 0; l < gs.levels.getCount(); ++l) {
        CSubProcess* sub = newSubProcess(gs, l);
        // The copy lands at index column, because each level holds columnCount copies in the same
        // order. This is what lets one column number index any level.
        gs.levels[l]->add(sub);
        if (l == 0) {
            // Inputs handled earlier in this pass are not visited again, so the new copy gets its
            // port data for them here.
            for (int k = 0; k < gs.inputs.getCount(); ++k)
                if (gs.inputs[k].channelCount > 0)
                    addCopyPortData(sub, gs, k);
        } else
            (*gs.levels[l - 1])[column]->process->attachDownlink(sub->process.get(), 0, 0);
        if (l == gs.levels.getCount() - 1)
            attachChildOutput(sub->process.get());
    }
}

void CAudioProcessStack::detachGroupStackChannel(CGroupStack& gs, int channel)
{
    // The counts before the decrement mirror the test in attachGroupStackChannel: the column goes
    // only with the last attachment that needs it.
    const int refsBefore = gs.channelRefs[channel]--;
    const int totalBefore = gs.attachTotal--;
    if (refsBefore >= 2 || (!def->isChannelStack && totalBefore >= 2))
        return;
    // Without channel stacks the last channel to leave may not be the one that made the column,
    // but columnOfChannel is then 0 for each channel, which is the only column.
    const int column = gs.columnOfChannel[channel];
    // Columns behind the gap move down by one in both maps, as erase does in each level. With
    // channels 0, 1, 2 in columns 0, 1, 2, removing channel 1 puts channel 2 in column 1.
    for (int c = column + 1; c < gs.columnCount; ++c) {
        --gs.columnOfChannel[gs.channelOfColumn[c]];
        gs.channelOfColumn[c - 1] = gs.channelOfColumn[c];
    }
    --gs.columnCount;
    for (int l = 0; l < gs.levels.getCount(); ++l) {
        CLevel& level = *gs.levels[l];
        CSubProcess* sub = level[column];
        if (l == gs.levels.getCount() - 1)
            detachChildOutput(sub->process.get());
        sub->process->disconnect();
        delete sub;
        level.erase(column);
    }
}

int CAudioProcessStack::getStackCount(const CGroupStack& gs) const
{
    if (stackStorage == nullptr)
        return 1;
    // A group without values of its own falls back to the defaults, and the 1 stays when there are
    // none either. A single-group parameter serves each channel group from its group 0.
    double x = 1.0;
    if (stackStorage->isDefined()) {
        const int g = stackStorage->getInfo().isSingleGroup ? 0 : gs.group;
        const double* run = stackStorage->getGroupValues(g);
        if (g >= 0 && g < stackStorage->getGroupCount() && stackStorage->getElementCount(g) > 0 && run != nullptr)
            x = run[0];
        else if (const double* first = stackStorage->getDefaultValues())
            x = first[0];
    }
    // Rounding comes before the clamps: with a maximum of 8, a value of 2.5 gives 3, 12 gives 8
    // and -0.7 gives 0.
    int n = std::max(roundToIntSaturated(x), 0);
    if (maxLevels >= 0)
        n = std::min(n, maxLevels);
    return n;
}

// Changes a chain at its end only, so the copies of the remaining levels are kept. From 3 to 2,
// level 2 stops being the output, its links from level 1 are cut, it is deleted, and level 1
// becomes the output. From 1 to 3, level 0 gives up the output and levels 1 and 2 are added behind
// it.
void CAudioProcessStack::updateStackSize(CGroupStack& gs)
{
    const int old = gs.levelCount;
    const int n = getStackCount(gs);
    if (n == old)
        return;
    if (old > 0) {
        const CLevel& last = *gs.levels[old - 1];
        for (int c = 0; c < last.getCount(); ++c)
            detachChildOutput(last[c]->process.get());
    }
    if (n < old) {
        if (n > 0) {
            // The surviving level lets go of its followers before they are deleted. Links between
            // two doomed levels are not cut one by one.
            const CLevel& keep = *gs.levels[n - 1];
            const CLevel& next = *gs.levels[n];
            for (int c = 0; c < keep.getCount(); ++c)
                keep[c]->process->detachDownlink(next[c]->process.get(), 0, 0);
        }
        for (int l = old - 1; l >= n; --l) {
            CLevel* level = gs.levels[l];
            for (int c = level->getCount() - 1; c >= 0; --c)
                delete (*level)[c];
            delete level;
            gs.levels.erase(l);
        }
    } else {
        for (int l = old; l < n; ++l) {
            auto* level = new CLevel;
            gs.levels.add(level);
            for (int c = 0; c < gs.columnCount; ++c) {
                CSubProcess* sub = newSubProcess(gs, l);
                level->add(sub);
                if (l > 0)
                    (*gs.levels[l - 1])[c]->process->attachDownlink(sub->process.get(), 0, 0);
            }
        }
    }
    gs.levelCount = n;
    if (n == 0)
        return;
    // The first level is new and its slots are null; updateStackInputs ran while there was no
    // level, so the port data is made here.
    if (old == 0) {
        CLevel& first = *gs.levels[0];
        for (int c = 0; c < first.getCount(); ++c)
            for (int k = 0; k < gs.inputs.getCount(); ++k)
                if (gs.inputs[k].channelCount > 0)
                    addCopyPortData(first[c], gs, k);
    }
    const CLevel& last = *gs.levels[n - 1];
    for (int c = 0; c < last.getCount(); ++c)
        attachChildOutput(last[c]->process.get());
}

void CAudioProcessStack::updatePortSeq()
{
    feedList.clear();
    for (int g = 0; g < groupStacks.getCount(); ++g) {
        const CGroupStack& gs = *groupStacks[g];
        if (gs.levelCount < 1)
            continue;
        const CLevel& first = *gs.levels[0];
        for (int k = 0; k < gs.inputs.getCount(); ++k) {
            const CGroupStackInput& input = gs.inputs[k];
            if (input.channelCount == 0)
                continue;
            CAudioBlock descriptors[MaxPortChannels];
            CAudioBlock* const* sources[MaxPortChannels] = {};
            for (int e = 0; e < input.channelCount; ++e) {
                const CAudioBlock* const* slot = nullptr;
                // What is stored is the address of the block pointer, not the block, so process
                // reads the current block in each sub-block without a rebuild.
                findDataPtr(slot, input.port, input.channels[e], gs.group);
                sources[e] = const_cast<CAudioBlock* const*>(slot);
                descriptors[e].id = input.channels[e];
                descriptors[e].tag = gs.group;
                descriptors[e].latency = latency;
            }
            for (int e = 0; e < input.channelCount; ++e) {
                const int column = def->isChannelStack ? gs.columnOfChannel[input.channels[e]] : 0;
                CAudioProcessPortData* target = first[column]->portData[k];
                if (target == nullptr)
                    continue;
                // A column's port data carries just its own channel. In a shared chain one object
                // carries them all, and initConfig takes the complete set, so it is called once,
                // at the first channel; a call per channel would replace the set each time.
                if (def->isChannelStack)
                    target->initConfig(sampleRate, &descriptors[e], 1);
                else if (e == 0)
                    target->initConfig(sampleRate, descriptors, input.channelCount);
                // A channel without a source stays announced to the copy but gets no feed.
                if (sources[e] != nullptr)
                    feedList.add(CFeed{ target, sources[e] });
            }
        }
    }
    feedList.add(CFeed());
}

} // namespace lumo
