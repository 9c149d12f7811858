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

    // Activates preset items on the members (not as an undo step): every item is read into a
    // storage of its member's shape first, and nothing changes unless all of them read. Members
    // without an item are reset unless asDefaults. The events go to the audio thread in one
    // hand-over on every path.
    long activatePresetData(const CMap<CString, CAudioPresetItem>& items, bool includePersistent, bool asDefaults);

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

private:
    // activatePresetData under memberLock, its events going to dist's list.
    long applyPresetData(const CMap<CString, CAudioPresetItem>& items, bool includePersistent, bool asDefaults,
                         const CAudioParamDist& dist);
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
    bool registered = false;
};

} // namespace lumo
