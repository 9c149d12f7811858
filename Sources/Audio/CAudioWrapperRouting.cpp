// Channel routing: the routing parameters follow the host's channel layout while they still
// hold an automatic layout; a layout the user edited is left alone.
#include "CAudioWrapper.h"

#include "CAttribute.h"
#include "CAudioEnv.h"
#include "CAudioInterfaceBase.h"
#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamSync.h"
#include "CAudioParamUndoData.h"
#include "CSyncKeeper.h"
#include "CSyncKeeperSpin.h"

#include <vector>

namespace lumo {

namespace {

bool holds(const CAudioParamSync& sync, int dataType)
{
    const CAudioParamStorage& storage = sync.getStorage();
    // The storage must be defined before its info is read, so an undefined parameter counts as
    // holding neither type.
    return storage.isDefined() && storage.getInfo().dataType == dataType;
}

bool holdsStrings(const CAudioParamSync& sync)
{
    return holds(sync, CAudioParamStorageInfo::DataTypeString);
}

bool holdsNumbers(const CAudioParamSync& sync)
{
    return holds(sync, CAudioParamStorageInfo::DataTypeReal);
}

// Element j of group 0 rounded to an integer, or missing when the group does not hold it.
int numberAt(const CAudioParamSync& sync, int j, int missing)
{
    const CAudioParamStorage& storage = sync.getStorage();
    if (!storage.isElementExists(0, j))
        return missing;
    int value = 0;
    // Element j starts at j * elementSize: with two values per element, element 3 is read at index
    // 6, its first value.
    CAttribute::roundToInt(storage.getGroupValues(0)[j * storage.getInfo().elementSize], value);
    return value;
}

bool isGroupNumber(const CString& text, int number)
{
    // For number 2 the accepted texts are "2", "G2" and "G-2"; the last is the form updateRouting
    // writes.
    const CString digits = CString::itos(number);
    return text == digits || text == CString("G") + digits || text == CString("G-") + digits;
}

} // namespace

void CAudioWrapper::setInputFormat(int mainChannels, bool mainDouble, bool mainInterleaved, int sidechainChannels,
                                   bool sidechainIsDouble, bool sidechainIsInterleaved)
{
    mainInDouble = mainDouble;
    mainInInterleaved = mainInterleaved;
    sidechainDouble = sidechainIsDouble;
    sidechainInterleaved = sidechainIsInterleaved;
    CSyncKeeperSpin keeper(&audioEnv->envLock);
    // The total and the sidechain count together fix the main count, so comparing these two is
    // enough. Going from 2 + 2 to 4 + 0 keeps the total at 4 but changes the sidechain count, and
    // so still raises inputChanged.
    if (mainChannels + sidechainChannels == inputChannelCount && sidechainChannels == sidechainChannelCount)
        return;
    inputChannelCount = mainChannels + sidechainChannels;
    sidechainChannelCount = sidechainChannels;
    inputChanged = true;
}

void CAudioWrapper::acquireRoutingInfo(CAudioParamUndoData* undo, CAudioEventList* events)
{
    // The routing lock is held around the whole update, ahead of the parameter locks updateRouting
    // takes. Passing false means work is done only if routingUpdateRequested is already set.
    CSyncKeeper keeper(routingLock);
    updateRouting(false, undo, events);
}

// Works in two halves: the first compares the stored values with the automatic pattern and returns
// at the first deviation, before anything is changed; the second writes the parameters anew from
// the label lists. The parameter locks span both halves, so what was checked is what gets
// replaced. A change to the written pattern has to be made in the checks too, or the next run
// takes its own output for a user's edit.
void CAudioWrapper::updateRouting(bool force, CAudioParamUndoData* undo, CAudioEventList* events)
{
    if (force)
        routingUpdateRequested = true;
    else if (!routingUpdateRequested)
        return;
    if (!useRouting)
        return;

    // Locked in this order, released in reverse at every exit.
    CAudioParamSync names(inChannelNamesParam, nullptr);
    CAudioParamSync groupNames(groupNamesParam, nullptr);
    CAudioParamSync inRouting(inRoutingParam, nullptr);
    CAudioParamSync grouping(groupingParam, nullptr);
    CAudioParamSync outRouting(outRoutingParam, nullptr);
    CAudioParamSync msPairs;
    if (useMidSide)
        msPairs.assign(msPairsParam, nullptr);
    CAudioParamSync sidechain;
    CAudioParamSync sidechainMute;
    if (useSidechain) {
        sidechain.assign(sidechainParam, nullptr);
        sidechainMute.assign(sidechainMuteParam, nullptr);
    }
    // Types are settled before any element is read. The channel names get no check beyond this
    // one, so edited channel names alone do not stop the rewrite.
    if (!holdsStrings(names) || !holdsStrings(groupNames) || !holdsNumbers(inRouting) || !holdsNumbers(grouping) ||
        !holdsNumbers(outRouting))
        return;
    if (useMidSide && !holdsNumbers(msPairs))
        return;
    if (useSidechain && (!holdsNumbers(sidechain) || !holdsNumbers(sidechainMute)))
        return;

    const int n = internalChannelCount;
    // Any pair value other than 0 counts as an edit, and so does a missing element, which reads as
    // -1.
    if (useMidSide)
        for (int c = 0; c < n; ++c)
            if (numberAt(msPairs, c, -1) != 0)
                return;

    // Group names must be the automatic ones.
    {
        const CString first = groupNamesParam->getStringElement(0, 0, groupNames);
        if (!(first == "1" || first == "G1" || first == "G-1" || first == "MONO" || first == "STEREO" ||
              first == "ALL CH" || first == "MULTI"))
            return;
        for (int i = 1; i < GroupNameCount; ++i)
            if (!isGroupNumber(groupNamesParam->getStringElement(0, i, groupNames), i + 1))
                return;
    }

    int muted = 0, firstMuted = -1, lastMuted = -1;
    if (useSidechain) {
        for (int c = 0; c < n; ++c)
            if (numberAt(sidechainMute, c, 0) != 0) {
                ++muted;
                if (firstMuted < 0)
                    firstMuted = c;
                lastMuted = c;
            }
        // Without mutes each channel must feed from itself. With mutes they must form one unbroken
        // run and sidechainChanged must be set: channels 2 and 3 span 2 and count 2, while 2 and 4
        // span 3 but count 2 and are refused.
        if (muted == 0) {
            for (int c = 0; c < n; ++c)
                if (numberAt(sidechain, c, -1) != c)
                    return;
        } else if (lastMuted - firstMuted + 1 != muted || !sidechainChanged) {
            return;
        }
    }

    // In and out routing must be automatic.
    int expected = 1;
    // Input routing must count 1, 2, 3 and may then drop to 0, but not climb again: 1, 2, 0, 0
    // gives zero = 2, whereas 1, 0, 2 returns at the last channel.
    int zero = -1;
    for (int c = 0; c < n; ++c) {
        const int in = numberAt(inRouting, c, 0);
        if (in != expected) {
            if (in != 0)
                return;
            if (zero < 0)
                zero = c;
            expected = 0;
        }
        const int out = numberAt(outRouting, c, 0);
        const bool mutedChannel = muted > 0 && c >= firstMuted && c <= lastMuted;
        if (out != in && !(mutedChannel && out == 0))
            return;
        if (expected != 0)
            ++expected;
    }
    if (zero < 0)
        zero = n;

    // Routed channels share group 0 and the rest go in pairs by index: with zero = 4 and n = 6 the
    // values are 0, 0, 0, 0, 2, 2.
    for (int c = 0; c < n; ++c)
        if (numberAt(grouping, c, -1) != (c < zero ? 0 : c / 2))
            return;

    if (useSidechain && muted > 0) {
        // The muted run has to be the tail of the routed channels: with zero = 4 and two muted, it
        // must start at 2.
        if (zero - muted != firstMuted)
            return;
        for (int c = firstMuted; c <= lastMuted; ++c)
            if (numberAt(sidechain, c, -1) != c)
                return;
        for (int c = 0; c < firstMuted; ++c) {
            // One sidechain channel feeds all main channels. Several are dealt out one to one, and
            // main channels left over feed from themselves: four main and two sidechain channels
            // want 4, 5, 2, 3.
            const int want = muted == 1 ? firstMuted : (c < muted ? firstMuted + c : c);
            if (numberAt(sidechain, c, -1) != want)
                return;
        }
    }

    // The rewrite.
    const int a = inputChannelLabels.getCount();
    const int b = sidechainChannelLabels.getCount();
    if (a == 0)
        return;
    const int t = a + b;
    const CAudioParamDist dist(undo, events, false);

    // Text travels as keys: addString puts each string into items and returns the number that goes
    // into values. The record only points to items and keys, so both must live until setElements
    // returns.
    auto writeStrings = [&](CAudioParam* param, CAudioParamSync& sync, const std::vector<CString>& texts) {
        CAudioParamData items;
        std::vector<double> keys;
        for (const CString& text : texts)
            keys.push_back(items.addString(text));
        CAudioParamChangeData record;
        record.group = 0;
        record.elementOffset = 0;
        record.elementCount = static_cast<int>(texts.size());
        record.isReplacing = true;
        record.sender = this;
        record.storageInfo = sync.getStorage().getInfo();
        record.values = keys.data();
        record.data = &items;
        param->setElements(record, &sync, dist);
    };
    auto writeNumbers = [&](CAudioParam* param, CAudioParamSync& sync, const std::vector<double>& values) {
        CAudioParamChangeData record;
        record.group = 0;
        record.elementOffset = 0;
        record.elementCount = static_cast<int>(values.size());
        record.isReplacing = true;
        record.sender = this;
        record.storageInfo = sync.getStorage().getInfo();
        record.values = values.empty() ? nullptr : values.data();
        param->setElements(record, &sync, dist);
    };

    std::vector<CString> labels;
    for (int i = 0; i < a; ++i)
        labels.push_back(inputChannelLabels[i]);
    for (int i = 0; i < b; ++i)
        labels.push_back(sidechainChannelLabels[i]);
    writeStrings(inChannelNamesParam, names, labels);

    std::vector<CString> groups;
    groups.push_back(CString(a == 1 ? "MONO" : (a == 2 ? "STEREO" : "MULTI")));
    for (int i = 1; i < GroupNameCount; ++i)
        groups.push_back(CString("G-") + CString::itos(i + 1));
    writeStrings(groupNamesParam, groupNames, groups);

    std::vector<double> values(n);
    for (int j = 0; j < n; ++j)
        values[j] = j < t ? j + 1 : 0;
    writeNumbers(inRoutingParam, inRouting, values);

    int scFirst = -1, scLast = -1;
    if (useSidechain) {
        std::vector<double> feed(n), mute(n);
        // The test n > a leaves room for at least one sidechain channel, and scLast is cut to n -
        // 1 when they do not all fit. With a = 2, b = 2 and n = 6, scLast is 3 and k is 2, so feed
        // becomes 2, 3, 2, 3, 0, 0 and mute 0, 0, 1, 1, 0, 0.
        if (sidechainChanged && b > 0 && n > a) {
            scFirst = a;
            scLast = n - 1 < a + b - 1 ? n - 1 : a + b - 1;
            const int k = scLast - a + 1;
            for (int j = 0; j < n; ++j) {
                if (j >= a && j <= scLast)
                    feed[j] = j;
                else if (j < a)
                    feed[j] = k == 1 ? a : (j < k ? a + j : j);
                else
                    feed[j] = 0;
                mute[j] = j >= a && j <= scLast ? 1 : 0;
            }
        } else {
            for (int j = 0; j < n; ++j) {
                feed[j] = j;
                mute[j] = 0;
            }
        }
        writeNumbers(sidechainParam, sidechain, feed);
        writeNumbers(sidechainMuteParam, sidechainMute, mute);
    }

    // Sidechain channels are kept out of the output: the same example gives 1, 2, 0, 0, 0, 0. If
    // no sidechain was set up, scFirst is -1 and the output equals the input routing.
    for (int j = 0; j < n; ++j)
        values[j] = j >= t || (scFirst >= 0 && j >= scFirst && j <= scLast) ? 0 : j + 1;
    writeNumbers(outRoutingParam, outRouting, values);

    for (int j = 0; j < n; ++j)
        values[j] = j < t ? 0 : j / 2;
    writeNumbers(groupingParam, grouping, values);
}

void CAudioWrapper::importChannelLabels()
{
    if (!useRouting || inChannelNamesParam == nullptr)
        return;
    // Filled under the routing lock so that the write further down can work without it.
    std::vector<CString> labels;
    {
        // The routing lock comes before any parameter lock.
        CSyncKeeper routing(routingLock);
        CAudioParamSync sync(inChannelNamesParam, nullptr);
        if (!holdsStrings(sync))
            return;
        const int a = inputChannelLabels.getCount();
        const int b = sidechainChannelLabels.getCount();
        if (a + b == 0)
            return;
        // Equal names end the call here, so a repeated import adds no undo step.
        bool same = true;
        for (int i = 0; i < a && same; ++i)
            same = inChannelNamesParam->getStringElement(0, i, sync) == inputChannelLabels[i];
        for (int i = 0; i < b && same; ++i)
            same = inChannelNamesParam->getStringElement(0, a + i, sync) == sidechainChannelLabels[i];
        if (same)
            return;
        for (int i = 0; i < a; ++i)
            labels.push_back(inputChannelLabels[i]);
        for (int i = 0; i < b; ++i)
            labels.push_back(sidechainChannelLabels[i]);
    }

    // The keeper owns the undo record until detach, so the early return below deletes it.
    CPtrKeeper<CAudioParamUndoData*> undo(new CAudioParamUndoData);
    undo->name = CString("Channel label import");
    {
        CAudioParamSync sync(inChannelNamesParam, nullptr);
        // Checked again because the parameter was unlocked since the first test.
        if (!holdsStrings(sync))
            return;
        CAudioParamData items;
        std::vector<double> keys;
        for (const CString& text : labels)
            keys.push_back(items.addString(text));
        CAudioParamChangeData record;
        record.group = 0;
        record.elementCount = static_cast<int>(labels.size());
        record.isReplacing = true;
        record.sender = this;
        record.storageInfo = sync.getStorage().getInfo();
        record.values = keys.data();
        record.data = &items;
        inChannelNamesParam->setElements(record, &sync, CAudioParamDist(undo.get(), nullptr, false));
    }
    // The parameter is released before the undo lock is taken.
    audioInterface->addUndoData(undo.detach());
}

} // namespace lumo
