#pragma once
// The engine-side store of visualisation data of one instance ("audio:viz-collector"). Meters
// and analysers name their source once (getViz) and submit records on the audio thread; the
// collector counts the editor listeners of each source, switches the source's "<name>-enable"
// parameter on at the first and off at the last, queues records per source (the newest 1024)
// and hands the whole queue to "request-viz-data".
//
// Listener changes are made on the editor thread but applied on the audio thread: attachViz
// and detachViz record a net delta per source under the environment's spin lock; the instance
// core takes the list under that lock (acquireLatestAttachments) and applies it after
// releasing it (updateAttachments). Only the audio thread touches a source's counts.
//
// Export slots ("export-slot-param" not empty) share data between instances of the process
// through the slot manager; see CAudioVizSlotManager.h. The notifier sends an update without
// data when the names of the export slots changed since the previous request.
//
// Locks are taken one at a time: the environment's spin lock, the source table lock, the local
// queue lock, an enable parameter's lock on a switch; the export part nests the manager lock,
// the pending-export lock and a slot's data lock under the collector lock.
#include "CArray.h"
#include "CAudioVizData.h"
#include "CAudioVizSlotManager.h"
#include "CInitArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CPair.h"
#include "CPtrKeeper.h"
#include "CSyncObject.h"
#include "CUpdateListener.h"
#include "CUpdateNotifier.h"

namespace lumo {

class CAudioEnv;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamDef;
class CAudioVizCollector;
class CAudioVizSlot;
class CAudioVizSlotManager;
class COutputStream;

// One source; lives as long as its collector, at a stable address.
class CAudioViz {
public:
    static constexpr int GroupCount = 8;

    CAudioVizCollector* collector = nullptr;
    // Every listener, local and export; never below 0.
    int32_t attachments = 0;
    int32_t exportAttachments = 0;
    int32_t exportAttachmentsPerGroup[GroupCount] = {};
    const CString* name = nullptr;
};

class CAudioVizCollector : public CObject, public CUpdateNotifier {
public:
    using CObject::operator new;
    using CObject::operator delete;

    using CAttachmentList = CArray<CPair<CAudioViz*, int>, 32>;
    using CRecordQueue = CInitArray<CPtrKeeper<CAudioVizData*>, 32>;
    using CSubscriptionMap = CMap<CString, CArray<CPair<int, int>, 32>>;
    using CPendingSubscriptions = CAudioVizPoolMap<CString, CArray<CPair<int, int>, 32>>;
    using CLocalQueue = CAudioVizPoolMap<CAudioViz*, CRecordQueue>;

    // Records a source keeps when nobody polls.
    static constexpr int MaxQueuedRecords = 1024;
    static constexpr int GroupCount = CAudioViz::GroupCount;
    // Polling rates a request may set for the modules' analysis windows.
    static constexpr double MinVizRate = 0.001;
    static constexpr double MaxVizRate = 1000.0;

    class CExportSlotParamListener : public CUpdateListener {
    public:
        explicit CExportSlotParamListener(CAudioVizCollector* owner) : owner(owner) { }
        ~CExportSlotParamListener() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData* data) override;
        CAudioVizCollector* owner;
    };
    class CNameParamListener : public CUpdateListener {
    public:
        explicit CNameParamListener(CAudioVizCollector* owner) : owner(owner) { }
        ~CNameParamListener() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData* data) override;
        CAudioVizCollector* owner;
    };

    // The process-wide slot manager, made by the first export set-up.
    static CPtrKeeper<CAudioVizSlotManager*> GlobalVizSlotManager;
    static CSyncObject GlobalVizSlotManagerSync;

    static CObject* create();

    ~CAudioVizCollector() override;

    // Finds "audio.param-enable-viz", resolves "env" and "param-collector", and sets up the
    // export part when "export-slot-param" is not empty.
    long init() override;
    // Export clean-up: listeners detached, held slots released, name entries removed.
    void releaseListeners() override;

    // The source of that name, made on first use (any thread; source table lock).
    CAudioViz* getViz(const CString& name);
    // One more / one fewer local listener, applied at the next hand-over (editor thread).
    void attachViz(CAudioViz* source);
    void detachViz(CAudioViz* source);
    // Under the environment's spin lock: the pending changes move into changes (its former list
    // is deleted); exportDirty tells whether the export slots must be read again.
    void acquireLatestAttachments(CPtrKeeper<CAttachmentList*>& changes, bool& exportDirty);
    // Right after the spin lock, on the audio thread: the export work, then every change.
    void updateAttachments(CPtrKeeper<CAttachmentList*>& changes, bool exportDirty);
    // group -1: a local listener; 0..7: an export listener of that group.
    void changeVizRefCount(CAudioViz* source, int delta, int group);
    // Takes record over (audio thread).
    void submitVizData(CAudioViz* source, CAudioVizData* record);
    // The "viz-data" payload after the event name (editor thread).
    long requestVizData(COutputStream& stream, double rate);
    long storeVizDataItems(COutputStream& stream, const CString& name, const CRecordQueue& records);
    long storeVizData(COutputStream& stream, const CString& name, const CPtrKeeper<CAudioVizData*>& record);
    // The "export-slot-names" payload: the manager's names, or int32 0 without export slots.
    long requestExportSlotNames(COutputStream& stream);
    // Drops every queued record and the data of the slots held.
    void clear();

    // ---- Export ----
    void attachExportViz(int slot, const CString& name);
    void detachExportViz(int slot, const CString& name);
    // Audio thread: claims and releases slots as the export-slot parameter wants.
    void updateExportSlots();
    // Composes the names of the slots this collector's groups want and hands them over.
    void updateExportSlotNames();

    CAudioEnv* getEnv() const { return env; }
    CAudioVizSlotManager* getSlotManager() const { return slotManager; }
    int getCollectorId() const { return collectorId; }
    int getExportSlot(int group) const { return exportSlotPerGroup[group]; }
    CAudioVizSlot* getHeldSlot(int group) const { return heldSlot[group]; }
    bool isAcquisitionFailed() const { return acquisitionFailed; }
    // Records queued for a source (local queue lock).
    int getQueuedCount(CAudioViz* source);

private:
    void recordAttachment(CAudioViz* source, int delta);
    // A listen (+1) or unlisten (-1) of a slot's source: to the slot, and pending here.
    void changeExportSubscription(int slot, const CString& name, int delta);
    // The wanted slot of each group from the export-slot parameter: -1 for none.
    void readWantedSlots(int (&wanted)[GroupCount]);
    void applySlotAttachments(int group);
    // The export groups of a reply; slotNamesChanged tells whether the serial moved.
    long writeExportGroups(COutputStream& stream, bool& slotNamesChanged);
    void mergeExportSubscriptions(CPtrKeeper<CPendingSubscriptions*>& pending);

    CAudioVizSlotManager* slotManager = nullptr;
    CSyncObject collectorLock;
    int32_t requestSerial = -1;
    int32_t attachmentSerial = -1;
    CAudioParamDef* enableTemplate = nullptr;
    int32_t exportSlotPerGroup[GroupCount] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    CAudioVizSlot* heldSlot[GroupCount] = {};
    int32_t heldSlotCount = 0;
    bool exportSlotsDirty = true;
    int32_t collectorId = 0;
    bool acquisitionFailed = false;
    CAudioEnv* env = nullptr;
    CAudioParamCollector* paramCollector = nullptr;
    CPtrKeeper<CAttachmentList*> attachmentChanges;
    CSyncObject sourceTableLock;
    CMap<CString, CAudioViz> sources;
    CSyncObject localQueueLock;
    CPtrKeeper<CLocalQueue*> localQueue;
    CSyncObject pendingExportLock;
    CPtrKeeper<CPendingSubscriptions*> pendingExportSubscriptions;
    CSubscriptionMap exportSubscriptions;
    CPtrKeeper<CExportSlotParamListener*> exportSlotParamListener;
    CAudioParam* exportSlotParam = nullptr;
    CAudioParam* groupNamesParam = nullptr;
    CAudioParam* instanceNameParam = nullptr;
    CAudioParam* exportColorParam = nullptr;
    CPtrKeeper<CNameParamListener*> nameParamListeners[3];
};

} // namespace lumo
