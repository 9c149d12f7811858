#pragma once
// A named set of audio parameters saved and restored as one preset ("audio:param-registry"):
// the parameters whose full names lie below its hierarchy name. The master registry of an
// instance also keeps the host's programs, the factory bank, the user's default preset and the
// shadow preset of the A/B comparison; an enumerated registry has its presets chosen by a
// selector parameter.
//
// Never used on the audio thread. Locks, outermost first: programLock, memberLock, a
// parameter's lock; pendingLock last, held only to append to or take the pending buffer (a
// parameter's registryLock inside it). New members wait in the pending buffer until the next
// walk over the members moves them into params, so offering may run while a preset activates.
#include "CAudioPresetBank.h"
#include "CAudioParam.h"
#include "CObject.h"
#include "CUpdateListener.h"
#include "CUpdateNotifier.h"

namespace lumo {

class CAudioEventList;
class CAudioParamCollector;
class CAudioParamRegistry;
class CAudioParamUndo;
class CAudioParamUndoData;
class CAudioParamUndoState;
class CAudioRoutingInfoProvider;

// Follows the changes of a registry's preset-name parameter.
class CAudioParamRegistryNameListener : public CUpdateListener {
public:
    ~CAudioParamRegistryNameListener() override = default;
    void onUpdate(const CUpdateData* data) override;

    CAudioParamRegistry* registry = nullptr;
};

class CAudioParamRegistry : public CObject, public CUpdateNotifier {
public:
    using CObject::operator new;
    using CObject::operator delete;

    // The application-data key of the user's default preset (a block tagged "aprs").
    static const char* const DefPresetItemName;

    struct CRegItem {
        CAudioParam* param = nullptr;
        const CString* fullName = nullptr;
    };

    static CObject* create();

    ~CAudioParamRegistry() override;

    long init() override;
    long initChilds() override;
    void releaseListeners() override;

    // True when the parameter lies below the hierarchy; it joins the members at the next walk.
    bool addParam(const CString* fullName, CAudioParam* param);
    // Moves the pending members into params; of two with the same key the earlier one stays.
    // The caller holds memberLock.
    void processParamMap();
    // Master only: program 0 activated, then loaded as the parameters' defaults.
    void enable();
    // Whether the member locked by sync is stored in this registry's presets. A member without
    // a description is not.
    bool isParamStorable(CAudioParamSync& sync, bool includePersistent) const;

    // Splits at the first colon: no colon gives an empty id and the whole name.
    static void separateIdAndName(const CString& fullName, CString& id, CString& name);

    // Programs: master only; other registries answer 0, empty names, and change nothing.
    int getProgramCount() const;
    int getCurrentProgram();
    CString getCurrentProgramName();
    // Empty outside 0 ... count - 1.
    CString getProgramName(int index);
    // Not master: none, current -1. factory: the factory names, current -1.
    void getPresetNames(bool factory, CStructArray<CString, 32>& names, int& current);
    // Stores the current state and undo history into the current program, then activates the
    // other (members it lacks reset) with its own history. Not an undo step; an index out of
    // range or the current one does nothing.
    void setCurrentProgram(int index, const void* sender);
    // The program's full name becomes id + ":" + name; for the current program the preset-name
    // parameter follows, as an undo step "Program name change".
    void setPresetName(int index, const CString& name, const void* sender);
    // The caller holds programLock.
    void setCurrentProgramNameNoSync(const CString& fullName, bool withUndo, bool setProgram, bool setParam,
                                     const void* sender, CAudioParamUndoData* undoData, int group);
    // Under programLock, the current program takes the visible name its preset-name parameter
    // holds now: after a change of that parameter made elsewhere, once its lock is released.
    // Read then, not when the change was made, the name cannot go stale against a rename that
    // came in between.
    void renameCurrentProgram();
    // Captures the storable and persistent members into preset: all groups (group -1), or one
    // group of the members that hold elements in it.
    void acquirePreset(CAudioPreset& preset, int group);
    // The current program's capture; persistent members go into every program as well.
    void acquirePresetForBank(CAudioPreset& preset);
    // Writes a preset form: a factory preset, a program (index -1: the current one, captured
    // first), or for other registries the current state of one group.
    long acquirePreset(bool factory, int index, int group, COutputStream& stream);
    // Master only: the factory bank, or the programs with the current one captured first.
    long acquireBank(bool factory, COutputStream& stream);

    // The core of every activation (not an undo step of its own): the items go into the members
    // through dist, or into the values a reset restores (asDefaults); members without an item
    // are reset to their description's defaults unless asDefaults, and the routing-info
    // provider then re-applies the routing into the same record and list. Every item is read
    // into a storage of its member's shape first: nothing changes unless all of them read.
    // Without a list or apply-directly in dist the events go to the audio thread in one
    // hand-over, on every path. group, element and replacing go to importStorage and
    // resetToDefaults unchanged.
    long activatePresetData(const CMap<CString, CAudioPresetItem>& items, bool asDefaults, bool includePersistent,
                            const CAudioParamDist& dist, int group, int element, bool replacing);
    // Every storable member (persistent ones excluded) back to its description's defaults.
    long activatePresetDataReset(const CAudioParamDist& dist, int group, int element, bool replacing);
    // Applies the preset's items, then the current program takes its name and the preset-name
    // parameter its visible name, recorded into undo. Errors go to the log.
    void activatePreset(const CAudioPreset& preset, CAudioParamUndoData* undoData, bool includePersistent, int group);
    // Reads a preset of this registry's id and activates it as one undo step. A preset that does
    // not read whole, or whose items do not all read, changes nothing.
    long activatePreset(CInputStream& stream, bool includePersistent, int group);
    // activatePreset over one zlib block of the tag (a state chunk), inflated as it is read:
    // items that can reach no member never lie in memory, and nothing changes unless the whole
    // block reads and checks.
    long activatePresetBlock(CInputStream& source, int tag, bool includePersistent, int group);
    // Master only: the bank's first presets replace the programs (their undo histories dropped);
    // the current one, when replaced, is activated with an empty history. Not an undo step. A
    // bank with a preset of another id, or an item that does not read, among the presets taken
    // changes nothing.
    long activateBank(CInputStream& stream, bool includePersistent);
    // Master only: "ROM preset activate"; other indexes do nothing.
    void activateFactoryPreset(int index);
    // Master only: the preset's items become the members' reset values; nothing else changes.
    // The id is not compared; read errors are dropped, activation errors logged.
    void setDefaultPreset(CInputStream& stream);
    // Master only: "Master reset", every storable member and the preset name back to the
    // values a reset restores.
    void activateDefaultPreset();
    // After a change of a selector parameter of this registry: the enumerated preset its value
    // (rounded half away from zero) chooses, for the whole group or per element; a value beyond
    // the bank resets, a value that is not finite changes nothing. The selector's change is the
    // undo step: no record is made here.
    void updateEnumPresets(const CAudioParamChangeData& change, const CAudioParamDist& dist);
    // The preset's id equals this registry's.
    bool isPresetCompatible(const CAudioPreset& preset) const;
    // False when the routing preset uses mid/side pairs or a side chain that is not allowed.
    static bool isRoutingPresetCompatible(const CMap<CString, CAudioPresetItem>& items, bool msPairsAllowed,
                                          bool sidechainAllowed);
    // Whether a stored routing parameter uses a feature: 0 and 2 any non-zero value, 1 a
    // routing other than the identity. An item that does not read uses none.
    static bool isPresetFeatureUsed(const CBuffer<unsigned char, 48, CLumoMemAllocator>& itemBytes, int feature);
    // The A/B comparison: B := the current state and undo history.
    void updateShadowPreset();
    // The current state and B change places, undo histories included; the first exchange
    // changes no values. Not an undo step.
    void exchangeShadowPreset();

    // Set by the plug-in instance on the master registry; null: none.
    void setRoutingInfoProvider(CAudioRoutingInfoProvider* provider) { routingInfoProvider = provider; }
    CAudioRoutingInfoProvider* getRoutingInfoProvider() const { return routingInfoProvider; }

    const CString& getHierarchyPrefix() const { return hierarchyPrefix; }
    const CString& getId() const { return id; }
    bool getIsMaster() const { return isMaster; }
    bool getIsEnumerated() const { return isEnumerated; }
    bool getIsElementEnum() const { return isElementEnum; }
    bool isUserDefaultLoaded() const { return userDefaultLoaded; }
    const CAudioParam::CNameRemapPairs& getNameRemaps() const { return nameRemaps; }
    CAudioParam* getPresetNameParam() const { return presetNameParam; }
    CAudioParam* getGroupNamesParam() const { return groupNamesParam; }
    CAudioParamUndo* getUndo() const { return undo; }
    // Master only (else null): the banks, read under programLock.
    const CAudioPresetBank* getFactoryBank() const { return factoryBank.get(); }
    const CAudioPresetBank* getProgramBank() const { return programBank.get(); }
    const CAudioPresetBank* getEnumBank() const { return enumBank.get(); }
    int getProgramUndoSlotCount() const { return programUndoStates.getCount(); }
    // The member of that key (full name less the prefix) after a walk, or null.
    CAudioParam* getMember(const CString& key);
    int getMemberCount();
    CSyncObject& getProgramLock() { return programLock; }

    // Whether group is -1 (every group) or one of the instance's channel groups.
    bool isActivationGroup(int group) const;
    // isActivationGroup as the activations refuse a group: an error naming it, or 0.
    long checkActivationGroup(int group) const;

private:
    // A member an activation writes, with its item read once, before anything changes.
    struct CTarget {
        CAudioParam* param = nullptr;
        const CString* key = nullptr;
        CAudioParamStorage loaded;
    };

    // activatePresetData with skipped items that never reached the map (dropped while the
    // preset was read) counted into its one log line.
    long activateItems(const CMap<CString, CAudioPresetItem>& items, bool asDefaults, bool includePersistent,
                       const CAudioParamDist& dist, int group, int element, bool replacing, int skippedBefore);
    // activatePresetData's steps under memberLock.
    long applyPresetData(const CMap<CString, CAudioPresetItem>& items, bool asDefaults, bool includePersistent,
                         const CAudioParamDist& dist, int group, int element, bool replacing, int skippedBefore);
    // The members the items name, each defined and storable, with its item read into targets.
    // A key that names no member is made a member through the collector only when the remaps
    // lead to a definition for it; otherwise the item is counted into skipped, as is an item
    // holding a number that is not finite (its member keeps its value). The first item that
    // does not read, or lies beyond its member's limits, ends it with its error. Under
    // memberLock.
    long collectTargets(const CMap<CString, CAudioPresetItem>& items, bool includePersistent,
                        const CAudioParamDist& dist, CStructArray<CTarget, 16>& targets, int& skipped);
    // Whether an item of that key can reach a member: one exists, or the remaps lead to a
    // definition for it. Under memberLock, after processParamMap.
    bool isKnownKey(const CString& key) const;
    // Reads a preset from outside, its items that can reach no member dropped as they are read
    // (a state of a million unknown items then costs no more than its bytes); dropped counts them.
    long readPreset(CInputStream& stream, CAudioPreset& preset, int& dropped);
    // activatePreset's steps after the read: the id compared, then applied as one undo step.
    long activateReadPreset(const CAudioPreset& preset, int dropped, bool includePersistent, int group);
    // activatePreset's steps, the activation's error returned: a preset that fails keeps the
    // current name.
    long applyPreset(const CAudioPreset& preset, CAudioParamUndoData* undoData, bool includePersistent, int group,
                     int skippedBefore = 0);
    // A record named for an activation of group (-1: all groups); null without an undo history.
    CAudioParamUndoData* makeActivationRecord(int group);
    // Submits a record made here to the undo history.
    void submit(CPtrKeeper<CAudioParamUndoData*>& record);
    long parseRemaps(const CString& text);
    // The registry's update: sender first, a null filter, so that every listener hears it.
    void sendRegistryUpdate(const void* sender);
    void loadMasterBanks();
    long loadEnumBank(const CString& storeName);

    CString hierarchyPrefix;
    CAudioParam::CNameRemapPairs nameRemaps;
    bool isEnumerated = false;
    bool isElementEnum = false;
    bool isMaster = false;
    bool isGlobalParamStorable = false;
    bool userDefaultLoaded = false;
    CString id;
    CAudioParamCollector* collector = nullptr;
    const CString* presetNaming = &CString::EmptyString;
    CAudioParamUndo* undo = nullptr;
    CPtrKeeper<CAudioPresetBank*> factoryBank;
    CSyncObject programLock;
    CPtrKeeper<CAudioPresetBank*> programBank;
    CPtrKeeper<CAudioPreset*> shadowPreset;
    CPtrKeeper<CAudioParamUndoState*> shadowUndoState;
    int32_t currentProgram = 0;
    CAudioParam* presetNameParam = nullptr;
    CAudioParam* groupNamesParam = nullptr;
    CAudioParamRegistryNameListener nameListener;
    CSyncObject memberLock;
    CMap<CString, CAudioParam*> params;
    CStructArray<CPtrKeeper<CAudioParamUndoState*>, 32> programUndoStates;
    CSyncObject pendingLock;
    CArray<CRegItem, 16> pendingParams;
    CPtrKeeper<CAudioPresetBank*> enumBank;
    CAudioRoutingInfoProvider* routingInfoProvider = nullptr;
    bool registered = false;
    // Set under memberLock while updateEnumPresets runs: a selector that its own presets change
    // does not start another round.
    bool enumUpdating = false;
};

} // namespace lumo
