#pragma once
// The owner of every audio parameter of one plug-in instance ("audio:param-collector"): the
// parameters by full name, created on first use and kept at stable addresses until the collector
// goes; the name remaps that let a node's parameter name stand for another parameter; the pool
// of subscriber records; the notifier on which every change is announced (filtered by
// parameter); and the events waiting for the audio thread.
//
// The audio thread's only hand-over: changes made on other threads queue their events on the
// pending list under the environment's spin lock (events are built before the lock is taken);
// the host wrapper, at the first sub-block of a host block, takes the whole list out under the
// same lock and applies it with distributeEvents, which takes no lock and frees nothing, then
// destroys the list outside any lock. While the host is not processing, a new event folds into
// a waiting one of the same parameter and group where it can.
//
// Locks, outermost first: sync (parameters by name); a parameter's lock; the notifier's lock
// while listeners run; the environment's spin lock. Remaps change only while the graph is
// built or torn down, on the thread doing so, and are read without a lock.
#include "CAudioEventList.h"
#include "CAudioParam.h"
#include "CAudioParamSubscriber.h"
#include "CFreeItemList.h"
#include "CMap.h"
#include "CObject.h"
#include "CUpdateNotifier.h"

namespace lumo {

class CAppData;
class CAudioEnv;
class CAudioParamRegistry;

class CAudioParamCollector : public CObject, public CUpdateNotifier {
public:
    // Both bases come from the pool; one allocator serves the object.
    using CObject::operator new;
    using CObject::operator delete;

    struct CParamNameRemap {
        CString target;
        // addParamNameRemap calls not yet matched by removeParamNameRemap; at least 1.
        int32_t useCount = 0;
    };

    class CSharedParam;

    static CObject* create();

    // The shared parameters go first, the last bound first.
    ~CAudioParamCollector() override;

    // After the base's initialisation, resolves "env" to the audio environment.
    long init() override;

    // The parameter of that full name, created undefined when absent; never null.
    CAudioParam* getParam(const CString& fullName);
    // Follows the remaps from name and looks up the last name reached. A chain that comes back
    // to a name already visited stops at the last new name (P to Q to P gives Q).
    CAudioParam* getParamRemapped(const CString& name);
    // True when name is remapped to another name.
    bool isParamRemapped(const CString& name) const;
    // name stands for target from now on (the latest target wins), one more use counted.
    void addParamNameRemap(const CString& name, const CString& target);
    // Drops one use; the remap goes with its last use.
    void removeParamNameRemap(const CString& name);

    // Binds the parameter of that full name to key of store (made and owned here) and takes the
    // store's value; main thread, while the instance's parameters are made.
    CSharedParam* attachSharedParam(const CString& paramName, CAppData* store, const CString& key);
    const CArray<CSharedParam*, 8>& getSharedParams() const { return sharedParams; }

    // Applies a change to the parameter's audio-side copy at once (applyDirect), or queues a
    // copy of it for the audio thread.
    void addEvent(CAudioParam* param, const CAudioParamChangeData& record, bool applyDirect);
    // Moves a whole list into the pending list: taken over when nothing waits, else merged while
    // the host is not processing and appended while it is. The caller destroys what its keeper
    // still holds, outside any lock.
    void attachEventList(CPtrKeeper<CAudioEventList*>& list);
    // Audio thread: applies every event of a list taken from the pending list, in order. Takes
    // no lock; neither empties nor frees the list.
    void distributeEvents(CPtrKeeper<CAudioEventList*>& list);
    // Audio thread, first sub-block of a host block: the pending list taken out under the
    // environment's spin lock, leaving none.
    void takePendingEvents(CPtrKeeper<CAudioEventList*>& out);

    // The registries, offered parameters longest hierarchy prefix first (equal lengths in order
    // of registration), enumerated registries before the others.
    void registerRegistry(CAudioParamRegistry* registry);
    void unregisterRegistry(CAudioParamRegistry* registry);
    // The first registry in offering order of that object full name, or null.
    CAudioParamRegistry* getRegistry(const CString& fullName);
    // Once: every parameter offered to the registries, then each enabled; later parameters are
    // offered when created.
    void enableRegistries();
    int getRegistryCount() const { return registries.getCount(); }
    CAudioParamRegistry* getRegistryAt(int index) const { return registries[index]; }

    CAudioEnv* getEnv() const { return env; }
    // The instance's channel groups, which bound the groups outside data may write; until the
    // instance sets them, every group the storage allows.
    void setChannelGroupCount(int count) { channelGroupCount = count; }
    int getChannelGroupCount() const { return channelGroupCount; }
    CSyncObject& getSubscriberSync() { return subscriberSync; }
    // A record of the pool, or null when the pool is exhausted; the caller holds subscriberSync.
    CAudioParamSubscriber* takeSubscriber() { return subscriberPool.allocateItem(); }
    void giveBackSubscriber(CAudioParamSubscriber* subscriber) { subscriberPool.freeItem(subscriber); }

private:
    // Binds a new parameter to this collector and its name as kept in params.
    void initParam(CAudioParam& param, const CString& name);
    // An enumerated registry takes the parameter alone; otherwise every registry may. The count
    // is read again after every offer.
    void offerParam(CAudioParam& param, const CString& name);
    void updateRegLists();

    // Member order is the order of destruction, reversed: the remaps and subscriber records go
    // first, then the parameters, and the events still pending last, unapplied.
    CAudioEnv* env = nullptr;
    CPtrKeeper<CAudioEventList*> pendingEvents;
    CSyncObject sync;
    CMap<CString, CAudioParam> params;
    bool registriesEnabled = false;
    int32_t channelGroupCount = CAudioParamStorage::MaxGroupCount;
    CMap<int32_t, CArray<CAudioParamRegistry*, 16>> registriesByPrefixLength;
    CArray<CAudioParamRegistry*, 16> registries;
    CSyncObject subscriberSync;
    CFreeItemList<CAudioParamSubscriber> subscriberPool;
    CMap<CString, CParamNameRemap> remaps;
    CArray<CSharedParam*, 8> sharedParams;
};

} // namespace lumo
