#pragma once
// One named audio parameter of a plug-in instance, owned by its collector: its recursive lock,
// its description, the control-side values, the values a reset restores, the audio-side copy
// the modules read, and the subscribers told about changes on the audio thread.
//
// Every change takes one road, setElements, under the lock of the outermost sync of its nest:
// the gap before the record's offset is filled from the defaults, the control-side values are
// updated, one event goes to the caller's list or to the collector for the audio thread, the
// listeners hear the change, and host automation is reported after the unlock. A record whose
// range lies outside the storage's limits (a negative group, offset or count among them) goes
// nowhere. A record of another shape leaves the values alone but still travels the road.
//
// Threads: everything but the audio-side copy is used under the lock. The audio-side copy is
// written on the audio thread (distributed events) or by the changing thread when a change is
// applied directly; the subscriber list changes only under the collector's subscriber lock
// while the graph is built, and the audio thread walks it without one.
#include "CAudioParamDist.h"
#include "CAudioParamStorage.h"
#include "CPair.h"
#include "CStructArray.h"
#include "CSyncObject.h"

namespace lumo {

class CAudioParamCollector;
class CAudioParamDef;
class CAudioParamFilter;
class CAudioParamInfo;
class CAudioParamRegistry;
class CAudioParamSync;
struct CAudioParamSubscriber;

class CAudioParam : public CCheckedObject {
public:
    CAudioParam() = default;
    ~CAudioParam() = default;
    CAudioParam(const CAudioParam&) = delete;
    CAudioParam& operator=(const CAudioParam&) = delete;

    // The change road. sync is the caller's (null: lock here).
    void setElements(const CAudioParamChangeData& record, CAudioParamSync* sync, const CAudioParamDist& dist);
    // Element 0 of group 0 of a defined numeric parameter of element size 1, queued for the
    // audio thread; sender null stands for the parameter itself.
    void setSingleElement(double value, const void* sender, CAudioParamSync* sync);
    // One element of a string parameter (a description of data type 1), not replacing.
    void setStringElement(int group, int element, const CString& text, const void* sender, CAudioParamSync* sync,
                          const CAudioParamDist& dist);
    // One element of a raw parameter (data type 2). The bytes are taken over even when nothing is
    // set, and bytes is left empty.
    void moveRawDataElement(int group, int element, CBuffer<unsigned char, 48>& bytes, const void* sender,
                            CAudioParamSync* sync, const CAudioParamDist& dist);
    // The text of that element of a string parameter; the empty string otherwise.
    CString getStringElement(int group, int element, CAudioParamSync& sync) const;

    // Installs a description: its shape, default elements and default runs become those of the
    // control-side values (by redefinition, group 0 first, through setElements with dist's
    // event list and apply-directly flag, no undo) and of the values a reset restores. Nothing
    // happens when a description of the same full name and shape is installed.
    void assignParamInfo(const CAudioParamInfo& description, CAudioParamSync* sync, const CAudioParamDist& dist);

    // The state blob: the description's full name, then the data set of every group (group -1)
    // or of one group. Without a description the blob is empty. Write errors go to the log.
    void exportStorage(CBuffer<unsigned char, 48>& blob, CAudioParamSync* sync, int group);
    // Reads a state blob (its name is skipped) into the values a reset restores (intoDefaults:
    // no undo, no event), into every group (group -1), or into one group, one element (element
    // k) or, for group 9999, the default elements. The data set is read into a storage of its
    // own first: a damaged blob changes nothing, records no undo and sends no event. Nothing
    // happens without a description, or for an element below -1 of a group other than 9999.
    // Refused with an error, nothing changed: a group other than -1, 9999 and 0 ... group limit
    // - 1, an element at or past the element limit, a data set beyond the limits, and a number
    // that is not finite.
    long importStorage(const CBuffer<unsigned char, 48>& blob, CAudioParamSync* sync, bool intoDefaults,
                       const CAudioParamDist& dist, int group, int element, bool replacing);
    // importStorage's read: the blob's data set into loaded (made of the description's shape),
    // every number clamped to the description's range. A blob that does not read whole, or
    // holds more groups or elements per group than the limits allow, is an error; finite is
    // cleared (and loaded unusable) when it holds a number that is not finite. Needs a
    // description.
    long loadStorage(const CBuffer<unsigned char, 48>& blob, CAudioParamStorage& loaded, bool& finite) const;
    // importStorage's write, with a data set loadStorage accepted.
    long importLoaded(const CAudioParamStorage& loaded, CAudioParamSync* sync, bool intoDefaults,
                      const CAudioParamDist& dist, int group, int element, bool replacing);
    // What outside data may write (0 without a description): the description's group limit
    // under the collector's channel groups, and its element limit.
    int getGroupLimit() const;
    int getElementLimit() const;
    // Whether a record from outside stays within those: a group below the group limit, or the
    // redefinition, and offset + count within the element limit.
    bool isRecordWithinLimits(const CAudioParamChangeData& record) const;
    // Brings a group (negative: every group), or one of its elements (element -1: the whole
    // group), back to the values a reset restores; firstDefault takes element 0 of group 0 of
    // those instead.
    void resetElement(int group, int element, CAudioParamSync* sync, const CAudioParamDist& dist, bool firstDefault);
    // Brings values back to the description's defaults: group 0 to the default elements, any
    // other group emptied (so that it falls back to them), one element to default element 0;
    // group 9999 redefines the default elements (element k >= 1 appends one).
    void resetToDefaults(int group, int element, bool replacing, CAudioParamSync* sync, const CAudioParamDist& dist);

    using CNameRemapPairs = CStructArray<CPair<CString, CString>, 8>;
    // An undefined parameter takes the description of the definition found in the shared tree
    // under its name with a prefix replaced (the first pair whose prefix matches and whose path
    // names a definition). True when the parameter has a description now.
    bool forceDefined(const CNameRemapPairs& pairs, CAudioParamSync& sync, const CAudioParamDist& dist);
    // The definition forceDefined would give a parameter of that full name, or null.
    static const CAudioParamDef* findRemappedDef(const CNameRemapPairs& pairs, const CString& fullName);
    // What marking a registry's current preset as edited does to its preset-name parameter
    // (the registry's checks and its walk over the registries come with the registry class):
    // sets element 0 of the group of a string parameter naming a preset to "User", unless it
    // reads exactly that already; sender is the edited parameter.
    void markUserPresetName(int group, const void* sender, CAudioParamUndoData* undoData);
    // After an edit of this parameter (locked by sync): the current preset of every nested
    // registry that stores it is marked as edited.
    void touchPresetName(CAudioParamSync& sync, int group, CAudioParamUndoData* undoData);

    // Whether changes are recorded for undo and state: a description that is storable or
    // persistent. A parameter without a description is neither.
    bool isStorableOrPersistent() const;

    // A subscription of a graph node: storageRef receives the audio-side copy, updateFlag its
    // first value (the groups the copy holds that the subscription covers). Null without a
    // collector.
    CAudioParamSubscriber* registerSubscriber(const CAudioParamStorage*& storageRef, bool* changedFlag,
                                              int32_t* updateFlag, int group, int element);
    void unregisterSubscriber(CAudioParamSubscriber* subscriber);
    // Marks the subscribers the record concerns: the changed flag set, the group's bit ORed into
    // the update flag (all bits for a redefinition and for groups from 32 on). No lock.
    void setSubsUpdateFlags(const CAudioParamChangeData& record) const;
    // Applies a change to the audio-side copy and marks the subscribers: the audio thread's part
    // of the road.
    void applyAudioChange(const CAudioParamChangeData& record);

    // Adds a filter that takes this parameter as a source and, when the parameter has a
    // description, replays its state into it (the default elements, then every group) with
    // no undo and applied directly, so that the destinations start out consistent.
    void attachParamFilter(CAudioParamFilter* filter, CAudioParamSync& sync);
    // Drops the filter from the sources' list; its destinations keep their values.
    void detachParamFilter(CAudioParamFilter* filter, CAudioParamSync& sync);

    // Bound by the collector when the parameter is first looked up.
    void bindCollector(CAudioParamCollector* owner, const CString* fullName);

    CAudioParamCollector* getCollector() const { return collector; }
    const CAudioParamInfo* getInfo() const { return info; }
    const CString& getName() const { return name != nullptr ? *name : CString::EmptyString; }
    CSyncObject& getLock() { return lock; }
    // Read under the lock (a sync) on the control side.
    const CAudioParamStorage& getStorage() const { return storage; }
    const CAudioParamStorage& getDefaultStorage() const { return defaultStorage; }
    // Read on the audio thread, or anywhere while nothing is distributed.
    const CAudioParamStorage& getAudioStorage() const { return audioStorage; }
    const CAudioParamSubscriber* getFirstSubscriber() const { return firstSubscriber; }
    CAudioParamRegistry* getEnumRegistry() const { return enumRegistry; }

private:
    // Steps 4 to 7 of the road, after the control-side values: the event, the enumerated
    // presets and the listeners.
    void distribute(const CAudioParamChangeData& record, CAudioParamSync& sync, const CAudioParamDist& dist);
    // A record of this parameter as sender over count elements of run in shape with items.
    CAudioParamChangeData makeRecord(int group, int offset, int count, bool replacing,
                                     const CAudioParamStorageInfo& shape, const double* run,
                                     const CAudioParamData* items) const;
    // The whole-storage import of a data set read without fault.
    void importAllGroups(const CAudioParamStorage& loaded, CAudioParamSync& sync, const CAudioParamDist& dist);
    // One group, one element or the default elements from group 0 of loaded.
    void importOneGroup(const CAudioParamStorage& loaded, CAudioParamSync& sync, const CAudioParamDist& dist,
                        int group, int element, bool replacing);
    // A redefinition that keeps the current default elements and appends element; string and
    // raw items are copied from storage's table and from items.
    void appendDefaultElement(const double* element, const CAudioParamData* items, CAudioParamSync& sync,
                              const CAudioParamDist& dist);
    // Step 2 of the road: the record with its gap filled from the defaults, applied instead.
    // False when there is no gap to fill.
    bool setElementsWithGap(const CAudioParamChangeData& record, CAudioParamSync& sync, const CAudioParamDist& dist);
    // One element naming the item under key, when the description is of that data type.
    void setItemElement(int group, int element, int dataType, const double& key, const CAudioParamData& items,
                        const void* sender, CAudioParamSync* sync, const CAudioParamDist& dist);

    CSyncObject lock;
    CAudioParamCollector* collector = nullptr;
    const CAudioParamInfo* info = nullptr;
    const CString* name = nullptr;
    CAudioParamStorage storage;
    CAudioParamStorage defaultStorage;
    CAudioParamSubscriber* firstSubscriber = nullptr;
    CAudioParamSubscriber* lastSubscriber = nullptr;
    CAudioParamStorage audioStorage;
    // Filters that take this parameter as a source, in order of attachment; not owned.
    CArray<CAudioParamFilter*, 8> filters;
    // Null until the registry class resolves the description's "param-registry".
    CAudioParamRegistry* enumRegistry = nullptr;
    // Filled by the registries themselves, under registryLock.
    friend class CAudioParamRegistry;
    CSyncObject registryLock;
    CArray<CAudioParamRegistry*, 16> registries;
};

} // namespace lumo
