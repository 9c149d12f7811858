/*
 * Carries visualisation records from the audio thread to the editor and keeps the listener counts
 * that decide whether a source produces any. Listener changes collect in a pending list, cross
 * over under the environment's spin lock and end in changeVizRefCount, which switches the source's
 * enable parameter. submitVizData sends a record to the export slot held for its group, to the
 * local queue, or to both, and requestVizData drains the queue and then the slots subscribed to.
 * Shared containers are mostly detached under a short lock and worked on after it. init must have
 * run first, since the other methods use env and paramCollector unchecked.
 */
#include "CAudioVizCollector.h"

#include "CAudioEnv.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamSync.h"
#include "CAudioVizBinPool.h"
#include "CAudioVizSlotManager.h"
#include "COutputStream.h"
#include "CSyncKeeper.h"
#include "CSyncKeeperSpin.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"
#include "StaticInitOrder.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/CAudioVizCollector")

namespace lumo {

// Guards the test, the creation and the first use of the manager below, so that two instances set
// up at the same time share one manager.
LUMO_STATIC_ORDER(LUMO_ORDER_VIZ_SLOTS) CSyncObject CAudioVizCollector::GlobalVizSlotManagerSync;
LUMO_STATIC_ORDER(LUMO_ORDER_VIZ_SLOTS) CPtrKeeper<CAudioVizSlotManager*> CAudioVizCollector::GlobalVizSlotManager;

namespace {

// The -1 that updateAttachments passes for local listeners falls outside this range, which is how
// changeVizRefCount knows to leave the export counters alone.
bool isGroup(int group)
{
    return group >= 0 && group < CAudioViz::GroupCount;
}

} // namespace

CObject* CAudioVizCollector::create()
{
    return new CAudioVizCollector;
}

CAudioVizCollector::~CAudioVizCollector()
{
    // The listeners leave their notifiers before the tables go.
    exportSlotParamListener.reset();
    for (auto& listener : nameParamListeners)
        listener.reset();
}

// Resolves the objects the collector works with, then sets up the export part if it is configured.
// Any lookup that fails ends the set-up with its error, before a listener has been attached.
long CAudioVizCollector::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Made here, on the main thread, before an analyser of this instance can ask for bins.
    CAudioVizBinPool::global();
    cptr<CAudioParamDef*> enableDef;
    if (const long error = findObjectChecked(enableDef, CString("shared::audio.param-enable-viz")))
        return LUMO_ERROR_PASS(error, getFullName());
    // The lookup can succeed and still leave the pointer null, so that case gets an error of its
    // own; changeVizRefCount later reads enableTemplate->info without a test.
    if (enableDef.get() == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioVizCollector_init_NoEnableTemplate Object '%1' is not a parameter definition.",
                          CString("shared::audio.param-enable-viz"));
    enableTemplate = enableDef.get();
    cptr<CAudioEnv*> foundEnv;
    if (const long error = findObjectByAttr(foundEnv, CString("env"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CAudioParamCollector*> foundCollector;
    if (const long error = findObjectByAttr(foundCollector, CString("param-collector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    env = foundEnv.get();
    paramCollector = foundCollector.get();

    const CString& slotParamName = getStringAttribute(CString("export-slot-param"));
    // Returning here is a success without export: slotManager stays null, and the export paths
    // test that pointer before they use the manager.
    if (slotParamName.isEmpty())
        return 0;
    {
        CSyncKeeper keeper(GlobalVizSlotManagerSync);
        if (GlobalVizSlotManager.isEmpty())
            GlobalVizSlotManager = new CAudioVizSlotManager;
        slotManager = GlobalVizSlotManager.get();
        collectorId = slotManager->takeCollectorId();
        // With -1 as the last serial seen, any other serial counts as a change, so the first
        // request reports the slot names as changed.
        requestSerial = -1;
        attachmentSerial = -1;
    }
    exportSlotParam = paramCollector->getParam(slotParamName);
    groupNamesParam = paramCollector->getParam(CString("plugin.modMain.io-params.group-names"));
    instanceNameParam = paramCollector->getParam(CString("plugin.modMain.instance-name"));
    exportColorParam = paramCollector->getParam(getStringAttribute(CString("export-color-param")));
    // The four parameter pointers are set before the first listener is attached, because an update
    // of any one of them runs updateExportSlotNames, which reads all four.
    exportSlotParamListener = new CExportSlotParamListener(this);
    exportSlotParamListener->setUpdateNotifier(paramCollector, exportSlotParam);
    CAudioParam* named[3] = { groupNamesParam, instanceNameParam, exportColorParam };
    for (int i = 0; i < 3; ++i) {
        nameParamListeners[i] = new CNameParamListener(this);
        nameParamListeners[i]->setUpdateNotifier(paramCollector, named[i]);
    }
    // Publishes the names once now, without waiting for a parameter to change.
    updateExportSlotNames();
    return 0;
}

// Undoes the export set-up in a fixed order: listeners first, then slots, then names. A listener
// still attached could publish the names again after removeSlotNames. A repeated call finds no
// held slot and releases nothing twice.
void CAudioVizCollector::releaseListeners()
{
    if (slotManager != nullptr) {
        if (!exportSlotParamListener.isEmpty())
            exportSlotParamListener->setUpdateNotifier(nullptr, nullptr);
        for (auto& listener : nameParamListeners)
            if (!listener.isEmpty())
                listener->setUpdateNotifier(nullptr, nullptr);
        for (int g = 0; g < GroupCount; ++g) {
            if (heldSlot[g] == nullptr)
                continue;
            slotManager->releaseExportSlot(exportSlotPerGroup[g], collectorId);
            // The null pointer is what stops submitVizData, clear and updateAttachments from using
            // a slot that is no longer owned.
            heldSlot[g] = nullptr;
            --heldSlotCount;
        }
        // Entries for slots that others own would otherwise name this instance for ever.
        slotManager->removeSlotNames(collectorId);
    }
    CObject::releaseListeners();
}

// ---- Sources and listeners ----

CAudioViz* CAudioVizCollector::getViz(const CString& name)
{
    CSyncKeeper keeper(sourceTableLock);
    auto* node = sources.insertNode(name);
    // A null collector marks a node that was only just inserted. The source's name points at the
    // node's own key, so it stays valid as long as the node does and needs no copy.
    if (node->value.collector == nullptr) {
        node->value.collector = this;
        node->value.name = &node->key;
    }
    return &node->value;
}

namespace {

// Keeps one net entry per source. An attach and a detach made before the same hand-over leave the
// pair at 0, which changeVizRefCount treats as no change, so the enable parameter does not
// flicker. The caller holds the environment's spin lock.
void addChange(CAudioVizCollector::CAttachmentList& list, CAudioViz* source, int delta)
{
    for (int i = 0; i < list.getCount(); ++i)
        if (list[i].first == source) {
            list[i].second += delta;
            return;
        }
    list.add(CPair<CAudioViz*, int>(source, delta));
}

} // namespace

// Adds to the pending list if there is one; otherwise it makes a list without the lock and then
// looks again, because the state may have changed in between.
void CAudioVizCollector::recordAttachment(CAudioViz* source, int delta)
{
    {
        CSyncKeeperSpin keeper(&env->envLock);
        if (!attachmentChanges.isEmpty()) {
            addChange(*attachmentChanges, source, delta);
            return;
        }
    }
    // A new list is made outside the spin lock, which the audio thread may be waiting for;
    // one made meanwhile by another editor wins and this one goes after the lock.
    CPtrKeeper<CAttachmentList*> made(new CAttachmentList);
    // Declared after made, so it is destroyed first: a list that turned out not to be needed is
    // freed only once the spin lock is released.
    CSyncKeeperSpin keeper(&env->envLock);
    if (attachmentChanges.isEmpty())
        attachmentChanges = made.detach();
    addChange(*attachmentChanges, source, delta);
}

void CAudioVizCollector::attachViz(CAudioViz* source)
{
    recordAttachment(source, 1);
}

void CAudioVizCollector::detachViz(CAudioViz* source)
{
    recordAttachment(source, -1);
}

void CAudioVizCollector::acquireLatestAttachments(CPtrKeeper<CAttachmentList*>& changes, bool& exportDirty)
{
    changes = attachmentChanges.detach();
    // The flag starts out true, so the first hand-over reads the slot parameter even if nothing
    // has changed it. Reading and clearing happen under the same lock that the listener sets it
    // under, so no change is lost between the two.
    exportDirty = slotManager != nullptr && exportSlotsDirty;
    exportSlotsDirty = false;
}

// Runs in the order of re-reading the slots, collecting listener changes from the slots held, then
// applying the local changes. The caller has released the spin lock by now, since the steps below
// take other locks.
void CAudioVizCollector::updateAttachments(CPtrKeeper<CAttachmentList*>& changes, bool exportDirty)
{
    if (slotManager != nullptr) {
        bool dirty = exportDirty;
        // A slot that could not be claimed is tried again only when the manager's serial has moved
        // since the last look, not at every call.
        if (acquisitionFailed) {
            const int serial = slotManager->getChangeSerial();
            if (serial != attachmentSerial)
                dirty = true;
            attachmentSerial = serial;
        }
        if (dirty)
            updateExportSlots();
        // Done on every call, changed parameter or not, because other instances can add or remove
        // listeners on a held slot at any time.
        if (heldSlotCount > 0)
            for (int g = 0; g < GroupCount; ++g)
                if (heldSlot[g] != nullptr)
                    applySlotAttachments(g);
    }
    if (changes.isEmpty())
        return;
    CAttachmentList& list = *changes;
    for (int i = 0; i < list.getCount(); ++i)
        changeVizRefCount(list[i].first, list[i].second, -1);
}

// Applies a net delta and switches the enable parameter only on the edges. From 0, a delta of 2
// switches on; from 2, a delta of -1 leaves 1 and touches no parameter; a further -1 gives 0 and
// switches off.
void CAudioVizCollector::changeVizRefCount(CAudioViz* source, int delta, int group)
{
    const int n = source->attachments;
    const bool on = n == 0 && delta > 0;
    const bool off = delta != 0 && n + delta == 0;
    // Export listeners are counted in attachments as well, so attachments minus exportAttachments
    // is the number of local ones. One local and two export listeners in group 3 give attachments
    // 3, exportAttachments 2 and a count of 2 for group 3.
    if (isGroup(group)) {
        source->exportAttachments += delta;
        source->exportAttachmentsPerGroup[group] += delta;
    }
    source->attachments = n + delta < 0 ? 0 : n + delta;
    if (!on && !off)
        return;
    CString paramName(*source->name);
    paramName.append("-enable");
    CAudioParam* param = paramCollector->getParam(paramName);
    CAudioParamSync sync(param, nullptr);
    // A parameter not yet defined takes its definition from the template at the first switch,
    // before a value is set on it.
    if (!sync.getStorage().isDefined())
        param->assignParamInfo(enableTemplate->info, &sync, CAudioParamDist());
    param->setSingleElement(on ? 1.0 : 0.0, this, &sync);
}

// ---- Records ----

void CAudioVizCollector::submitVizData(CAudioViz* source, CAudioVizData* record)
{
    const int g = record->group;
    // A group outside 0..7 has no export counters: such a record can only be queued locally.
    if (isGroup(g) && source->exportAttachmentsPerGroup[g] > 0 && heldSlot[g] != nullptr) {
        // The two counts differ exactly when there are local listeners. Then the slot gets a copy
        // and record goes on to the local queue; otherwise the slot gets record itself.
        const bool alsoLocal = source->attachments != source->exportAttachments;
        CAudioVizData* exported = alsoLocal ? CAudioVizData::copy(record) : record;
        // A copy that could not be made costs only the export side; the local queue still receives
        // its record.
        if (exported != nullptr) {
            exported->exportSlot = exportSlotPerGroup[g];
            exported->time = 0.0;
            heldSlot[g]->submitVizData(*source->name, exported, env->timePosition,
                                       source->exportAttachmentsPerGroup[g]);
        }
        // Without local listeners the slot has taken record over, so it must not be used or
        // deleted after this point.
        if (!alsoLocal) {
            if (exported == nullptr)
                delete record;
            return;
        }
    }
    // Reached also when the record's group has no export listener. With no local listener either,
    // nobody would read the record, so it ends here.
    if (source->attachments == source->exportAttachments) {
        delete record;
        return;
    }
    record->exportSlot = -1;
    // Declared outside the locked block, so the record pushed out is deleted after the queue lock
    // is released.
    CPtrKeeper<CAudioVizData*> evicted;
    {
        CSyncKeeper keeper(localQueueLock);
        if (localQueue.isEmpty())
            localQueue = new CLocalQueue;
        CRecordQueue& queue = (*localQueue)[source];
        // At 1024 records the oldest goes before the new one is added, so the count stays at 1024
        // and a source nobody polls cannot grow without bound.
        if (queue.getCount() >= MaxQueuedRecords) {
            evicted = queue[0].detach();
            queue.erase(0);
        }
        queue.add() = record;
    }
}

int CAudioVizCollector::getQueuedCount(CAudioViz* source)
{
    CSyncKeeper keeper(localQueueLock);
    if (localQueue.isEmpty())
        return 0;
    // Looks the source up with findNode, so that asking for a count does not create an empty
    // queue.
    const auto* node = localQueue->findNode(source);
    return node != nullptr ? node->value.getCount() : 0;
}

// Writes one record in the same layout as storeVizDataItems, with a count of 1. The body goes to a
// buffer first because its size has to stand before it in the stream.
long CAudioVizCollector::storeVizData(COutputStream& stream, const CString& name,
                                      const CPtrKeeper<CAudioVizData*>& record)
{
    CWriteSeqBuffer body(256);
    long error = record->store(body);
    if (error == 0)
        error = stream.writeInt32(1);
    if (error == 0)
        error = stream.writeString(name);
    if (error == 0)
        error = stream.writeInt32(record->type);
    if (error == 0)
        error = stream.writeInt32(body.getWriteSize());
    if (error == 0)
        error = body.exportToStream(stream);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// Writes the count and the name once, then type, size and body for each record. The count must not
// be 0, since requestVizData writes a 0 there to end the list of groups.
long CAudioVizCollector::storeVizDataItems(COutputStream& stream, const CString& name, const CRecordQueue& records)
{
    long error = stream.writeInt32(records.getCount());
    if (error == 0)
        error = stream.writeString(name);
    CWriteSeqBuffer body(256);
    for (int i = 0; error == 0 && i < records.getCount(); ++i) {
        // One buffer serves all the records; without the clear, each size and body would include
        // the records before it.
        body.clear();
        error = records[i]->store(body);
        if (error == 0)
            error = stream.writeInt32(records[i]->type);
        if (error == 0)
            error = stream.writeInt32(body.getWriteSize());
        if (error == 0)
            error = body.exportToStream(stream);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizCollector::requestVizData(COutputStream& stream, double rate)
{
    double time = 0.0;
    {
        CSyncKeeperSpin keeper(&env->envLock);
        time = env->blockEndTime;
        // The rate divides the modules' analysis windows: only a sane one is kept.
        if (std::isfinite(rate) && rate >= MinVizRate && rate <= MaxVizRate)
            env->requestedVizRate = rate;
    }
    CPtrKeeper<CLocalQueue*> taken;
    {
        CSyncKeeper keeper(localQueueLock);
        // Taking the whole queue keeps the lock short, and the next submitVizData starts a new
        // one. Records taken are not put back if writing fails.
        taken = localQueue.detach();
    }
    long error = stream.writeDouble(time);
    if (!taken.isEmpty())
        for (auto it = taken->begin(); error == 0 && it != taken->end(); ++it)
            if (it.value().getCount() > 0)
                error = storeVizDataItems(stream, *it.key()->name, it.value());
    bool slotNamesChanged = false;
    if (error == 0 && slotManager != nullptr)
        error = writeExportGroups(stream, slotNamesChanged);
    if (error == 0)
        error = stream.writeInt32(0);
    // Sent after writeExportGroups has returned and released the collector lock, so a listener may
    // call back into the collector. It is sent even when writing failed, because requestSerial has
    // already moved on.
    if (slotNamesChanged)
        sendUpdate(nullptr);
    // The records written give their spectrum bins back first; then the analysers' stock is
    // made up here, away from the audio thread, once per poll.
    taken.reset();
    CAudioVizBinPool::global().refill();
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizCollector::requestExportSlotNames(COutputStream& stream)
{
    if (slotManager == nullptr) {
        if (const long error = stream.writeInt32(0))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (const long error = slotManager->requestExportSlotNames(stream))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CAudioVizCollector::clear()
{
    CPtrKeeper<CLocalQueue*> taken;
    {
        CSyncKeeper keeper(localQueueLock);
        // Only the pointer changes hands under the lock; the records are deleted after it, so
        // submitVizData does not wait for that.
        taken = localQueue.detach();
    }
    taken.reset();
    for (int g = 0; g < GroupCount; ++g)
        if (heldSlot[g] != nullptr)
            heldSlot[g]->clearData();
}

// ---- Export ----

void CAudioVizCollector::changeExportSubscription(int slot, const CString& name, int delta)
{
    // A subscription is noted on both sides. The slot learns of it so that its holder can switch
    // the source on, and the pending entry below tells writeExportGroups which slots this
    // collector reads.
    if (slotManager != nullptr) {
        if (delta > 0)
            slotManager->attachViz(slot, name);
        else
            slotManager->detachViz(slot, name);
    }
    CSyncKeeper keeper(pendingExportLock);
    if (pendingExportSubscriptions.isEmpty())
        pendingExportSubscriptions = new CPendingSubscriptions;
    auto& pairs = (*pendingExportSubscriptions)[name];
    for (int i = 0; i < pairs.getCount(); ++i)
        if (pairs[i].first == slot) {
            // Changes to the same slot add up, so subscribing and unsubscribing between two
            // requests leaves a 0 that mergeExportSubscriptions skips.
            pairs[i].second += delta;
            return;
        }
    pairs.add(CPair<int, int>(slot, delta));
}

void CAudioVizCollector::attachExportViz(int slot, const CString& name)
{
    changeExportSubscription(slot, name, 1);
}

void CAudioVizCollector::detachExportViz(int slot, const CString& name)
{
    changeExportSubscription(slot, name, -1);
}

// Turns parameter values into slot indices that start at 0: a value of 5 gives 4 and 48 gives 47,
// while 0, 49 or -3 gives -1.
void CAudioVizCollector::readWantedSlots(int (&wanted)[GroupCount])
{
    CAudioParamSync sync(exportSlotParam, nullptr);
    const auto& storage = sync.getStorage();
    for (int g = 0; g < GroupCount; ++g) {
        const int value = roundToIntSaturated(storage.getElementValue(g, 0, 0.0));
        // 0 is no export and 1..48 a slot; anything else addresses no slot.
        wanted[g] = value >= 1 && value <= CAudioVizSlotManager::SlotCount ? value - 1 : -1;
    }
}

// Brings the held slots in line with the parameter, group by group: the old slot is given up
// before the new one is claimed, and the source counts follow each step.
void CAudioVizCollector::updateExportSlots()
{
    int wanted[GroupCount];
    readWantedSlots(wanted);
    acquisitionFailed = false;
    for (int g = 0; g < GroupCount; ++g) {
        const int current = exportSlotPerGroup[g];
        // A group whose slot is unchanged is skipped, unless its earlier claim failed: then a slot
        // is wanted but heldSlot is null, and the claim is tried again.
        if (wanted[g] == current && (heldSlot[g] != nullptr || current == -1))
            continue;
        if (CAudioVizSlot* held = heldSlot[g]) {
            --heldSlotCount;
            // The slot's listeners are subtracted while the slot is still held; after the release
            // its counts may belong to another owner.
            if (!held->attachmentCounts.isEmpty())
                for (auto it = held->attachmentCounts->begin(); it != held->attachmentCounts->end(); ++it)
                    changeVizRefCount(getViz(it.key()), -it.value(), g);
            slotManager->releaseExportSlot(current, collectorId);
            heldSlot[g] = nullptr;
        }
        // Stored even if the claim below fails, so getExportSlot tells the slot wanted; only
        // heldSlot tells whether it is really held.
        exportSlotPerGroup[g] = wanted[g];
        if (wanted[g] == -1)
            continue;
        CAudioVizSlot* claimed = slotManager->acquireExportSlot(wanted[g], collectorId);
        if (claimed == nullptr) {
            acquisitionFailed = true;
            continue;
        }
        heldSlot[g] = claimed;
        ++heldSlotCount;
        // The slot can already carry listeners counted under an earlier holder. If it lists a
        // source with 2 and this instance had no listener for it, the source goes from 0 to 2 and
        // is switched on.
        if (!claimed->attachmentCounts.isEmpty())
            for (auto it = claimed->attachmentCounts->begin(); it != claimed->attachmentCounts->end(); ++it)
                changeVizRefCount(getViz(it.key()), it.value(), g);
    }
}

// Moves the listener changes left on a held slot into the slot's own totals and into this
// instance's sources. The totals stay with the slot, so updateExportSlots can subtract them again
// when it gives the slot up.
void CAudioVizCollector::applySlotAttachments(int group)
{
    CAudioVizSlot* slot = heldSlot[group];
    slot->cleanup(env->timePosition);
    CPtrKeeper<CAudioVizSlot::CNameMap*> taken;
    {
        CSyncKeeper keeper(slot->attachmentLock);
        taken = slot->pendingAttachments.detach();
    }
    if (taken.isEmpty())
        return;
    for (auto it = taken->begin(); it != taken->end(); ++it) {
        if (slot->attachmentCounts.isEmpty())
            slot->attachmentCounts = new CAudioVizSlot::CNameMap;
        auto* node = slot->attachmentCounts->insertNode(it.key());
        node->value += it.value();
        // Names that reach 0 are removed. The node is gone after that, so the code below works
        // from the taken entry instead.
        if (node->value == 0)
            slot->attachmentCounts->erase(it.key());
        CAudioViz* source = getViz(it.key());
        changeVizRefCount(source, it.value(), group);
        // With the last export listener of the source gone, the records left in the slot have no
        // reader.
        if (source->exportAttachments == 0)
            slot->removeData(it.key());
    }
}

// Folds pending changes into the lasting subscriptions, which keep only counts above 0. For one
// slot, +2 is listed as 2, a later -1 leaves 1 and the slot is still read, and another -1 removes
// the pair. A negative change for a pair not listed is ignored. The caller holds the collector
// lock.
void CAudioVizCollector::mergeExportSubscriptions(CPtrKeeper<CPendingSubscriptions*>& pending)
{
    for (auto it = pending->begin(); it != pending->end(); ++it) {
        const auto& changes = it.value();
        for (int i = 0; i < changes.getCount(); ++i) {
            const int slot = changes[i].first;
            const int delta = changes[i].second;
            if (delta == 0)
                continue;
            // Looked up again for each change, because the change before may have erased the
            // name's node.
            auto* node = exportSubscriptions.findNode(it.key());
            int found = -1;
            if (node != nullptr)
                for (int k = 0; k < node->value.getCount() && found < 0; ++k)
                    if (node->value[k].first == slot)
                        found = k;
            if (found >= 0) {
                node->value[found].second += delta;
                if (node->value[found].second <= 0)
                    node->value.erase(found);
            } else if (delta > 0) {
                if (node == nullptr)
                    node = exportSubscriptions.insertNode(it.key());
                node->value.add(CPair<int, int>(slot, delta));
            }
            if (node != nullptr && node->value.getCount() == 0)
                exportSubscriptions.erase(it.key());
        }
    }
}

// Writes the records this collector has not read yet from each slot it subscribes to. The
// collector lock covers the whole call, as requestSerial and exportSubscriptions are used here.
long CAudioVizCollector::writeExportGroups(COutputStream& stream, bool& slotNamesChanged)
{
    CSyncKeeper collectorKeeper(collectorLock);
    const int serial = slotManager->getChangeSerial();
    slotNamesChanged = serial != requestSerial;
    requestSerial = serial;
    CPtrKeeper<CPendingSubscriptions*> pending;
    {
        CSyncKeeper keeper(pendingExportLock);
        pending = pendingExportSubscriptions.detach();
    }
    if (!pending.isEmpty())
        mergeExportSubscriptions(pending);
    long error = 0;
    for (auto it = exportSubscriptions.begin(); error == 0 && it != exportSubscriptions.end(); ++it) {
        const auto& pairs = it.value();
        for (int i = 0; error == 0 && i < pairs.getCount(); ++i) {
            CAudioVizSlot* slot = slotManager->getSlot(pairs[i].first);
            if (slot == nullptr)
                continue;
            CSyncKeeper keeper(slot->dataLock);
            if (slot->data.isEmpty())
                continue;
            auto* node = slot->data->findNode(it.key());
            if (node == nullptr)
                continue;
            CAudioVizSlot::CList& list = node->value;
            // Walks from the last entry backwards and stops at the first one this collector has
            // read, since its earlier walk went on from there to the entries behind. The link is
            // fetched beforehand because the entry may be deleted.
            for (CAudioVizSlot::CExportData* entry = list.last; error == 0 && entry != nullptr;) {
                CAudioVizSlot::CExportData* older = entry->previous;
                if (entry->readers.find(collectorId) >= 0)
                    break;
                error = storeVizData(stream, it.key(), entry->record);
                // The last expected reader removes the entry. With a referenceCount of 2, the
                // first collector finds 0 + 1 < 2 and adds its id; the second finds 1 + 1 = 2 and
                // deletes it.
                if (entry->readers.getCount() + 1 >= entry->referenceCount) {
                    list.unlink(entry);
                    delete entry;
                } else
                    entry->readers.add(collectorId);
                entry = older;
            }
        }
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// Reads the parameters one after the other, each sync ending before the next begins, so that no
// two are held together or during the call to the manager.
void CAudioVizCollector::updateExportSlotNames()
{
    if (slotManager == nullptr)
        return;
    int wanted[GroupCount];
    readWantedSlots(wanted);
    int colors[GroupCount];
    {
        CAudioParamSync sync(exportColorParam, nullptr);
        for (int g = 0; g < GroupCount; ++g)
            colors[g] = roundToIntSaturated(sync.getStorage().getElementValue(g, 0, 0.0));
    }
    CString instanceName;
    {
        CAudioParamSync sync(instanceNameParam, nullptr);
        instanceName = instanceNameParam->getStringElement(0, 0, sync);
    }
    CMap<int, CString> slotNames;
    {
        CAudioParamSync sync(groupNamesParam, nullptr);
        for (int g = 0; g < GroupCount; ++g) {
            if (wanted[g] < 0)
                continue;
            // Index 4 with instance "Synth", group "Lead" and colour 3 becomes "5: Synth
            // (Lead)|color=3". If two groups want the same slot, the name of the higher group
            // stays.
            CString name = CString::itos(wanted[g] + 1, 0, 10);
            name.append(": ");
            name.append(instanceName);
            name.append(" (");
            name.append(groupNamesParam->getStringElement(0, g, sync));
            name.append(")|color=");
            name.append(CString::itos(colors[g], 0, 10));
            slotNames[wanted[g]] = name;
        }
    }
    slotManager->updateSlotNames(slotNames, collectorId);
}

// Claims no slot itself: it sets the flag that the next hand-over passes to the audio thread. The
// names are composed after the spin lock is released, since that builds strings and reads
// parameters.
void CAudioVizCollector::CExportSlotParamListener::onUpdate(const CUpdateData*)
{
    {
        CSyncKeeperSpin keeper(&owner->env->envLock);
        owner->exportSlotsDirty = true;
    }
    owner->updateExportSlotNames();
}

// A changed name or colour affects only the published names, so the slots are not marked for
// another reading.
void CAudioVizCollector::CNameParamListener::onUpdate(const CUpdateData*)
{
    owner->updateExportSlotNames();
}

} // namespace lumo
