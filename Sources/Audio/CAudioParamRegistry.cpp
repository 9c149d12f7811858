/*
 * Captures the values of the parameters below one name prefix into presets and applies presets
 * back to them. A master registry also keeps a bank of programs with one current, and an
 * enumerated one can let a parameter's values choose presets from a stored bank. Parameters arrive
 * through addParam in a pending list, which processParamMap moves into the member map. Activation
 * reads items into targets, imports those, resets members the preset leaves out, then sets the
 * name. programLock is taken before memberLock, and that before a parameter's own lock; nested
 * calls take both registry locks again, so they must be re-entrant.
 */
#include "CAudioParamRegistry.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioEventList.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamSync.h"
#include "CAudioParamUndo.h"
#include "CAudioParamUpdateData.h"
#include "CAudioRoutingInfoProvider.h"
#include "CCompressedBlockReader.h"
#include "CConsole.h"
#include "CMemoryReader.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamRegistry")

namespace lumo {

const char* const CAudioParamRegistry::DefPresetItemName = "default-preset";

namespace {

// The member's exported state (all groups, or one) as the item's bytes.
void exportInto(CAudioParam& param, CAudioParamSync& sync, int group, CAudioPresetItem& item)
{
    // The export buffer and the item's data use different allocators, so the bytes are copied
    // rather than handed over.
    CBuffer<unsigned char, 48> blob;
    param.exportStorage(blob, &sync, group);
    item.data.copy(blob);
}

// dist, or with a list of the activation's own in own when dist has neither a list nor
// apply-directly: its events then go to the audio thread in one hand-over at the end.
CAudioParamDist withOwnList(const CAudioParamDist& dist, CPtrKeeper<CAudioEventList*>& own)
{
    if (dist.eventList != nullptr || dist.applyDirect)
        return dist;
    // The keeper owns the list and the returned distribution only borrows it, so own has to
    // outlive every use of the result.
    own = new CAudioEventList;
    return CAudioParamDist(dist.undoData, own.get(), false);
}

} // namespace

void CAudioParamRegistryNameListener::onUpdate(const CUpdateData* data)
{
    const auto* update = static_cast<const CAudioParamUpdateData*>(data);
    // The registry passes itself as sender when it writes the name parameter, so its own writes do
    // not come back as renames. Only group 0 counts, because the program name is read from element
    // 0 of that group.
    if (update->sender == registry || update->record->group != 0)
        return;
    // The parameter's lock is held here, and the program lock comes first: the rename waits for
    // the outermost unlock.
    update->sync->addProgramRename(registry);
}

// Carries a changed name parameter over to the current program. With the id "synth" and the text
// "Lead" the program becomes "synth:Lead".
void CAudioParamRegistry::renameCurrentProgram()
{
    if (presetNameParam == nullptr)
        return;
    CSyncKeeper keeper(programLock);
    CString visibleName;
    {
        // The parameter is locked for this block only, so listeners told of the rename below are
        // not called under its lock.
        CAudioParamSync sync(presetNameParam, nullptr);
        visibleName = presetNameParam->getStringElement(0, 0, sync);
    }
    // setParam is false because the parameter already holds the new name; writing it back would be
    // a second change.
    setCurrentProgramNameNoSync(id + ":" + visibleName, false, true, false, this, nullptr, 0);
}

CObject* CAudioParamRegistry::create()
{
    return new CAudioParamRegistry;
}

CAudioParamRegistry::~CAudioParamRegistry() = default;

long CAudioParamRegistry::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The closing dot keeps a neighbour with a longer name out: with the prefix "synth." the name
    // "synthetic.x" does not match.
    hierarchyPrefix = getStringAttribute(CString("hierarchy")) + ".";
    // Cleared first because parseRemaps only appends, and a second init would otherwise double the
    // pairs.
    nameRemaps.clear();
    if (long error = parseRemaps(getStringAttribute(CString("def-name-remap"))))
        return error;
    isMaster = getBoolAttribute(CString("is-master"));
    isEnumerated = getBoolAttribute(CString("is-enumerated"));
    isElementEnum = getBoolAttribute(CString("is-element-enum"));
    id = getStringAttribute(CString("id"));
    isGlobalParamStorable = getBoolAttribute(CString("is-global-param-storable"));
    userDefaultLoaded = false;

    cptr<CAudioParamCollector*> found;
    if (long error = findObjectByAttr(found, CString("param-collector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    collector = found.get();
    if (collector == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamRegistry_init_NoCollector No parameter collector.");
    // Keeps the address of the attribute's text, not a copy; makeActivationRecord reads through it
    // later, so the attribute has to stay in place.
    presetNaming = &getStringAttribute(CString("preset-naming"));

    // The collector's lock is taken before a registry's everywhere else (enableRegistries), so
    // the parameters are looked up before the program lock.
    const CString& nameParam = getStringAttribute(CString("preset-name-param"));
    CAudioParam* const nameTarget = nameParam.isEmpty() ? nullptr : collector->getParam(nameParam);
    const CString& groupsParam = getStringAttribute(CString("group-names-param"));
    CAudioParam* const groupsTarget = groupsParam.isEmpty() ? nullptr : collector->getParam(groupsParam);

    CSyncKeeper keeper(programLock);
    currentProgram = 0;
    // Stays null when the object found is not an undo history. The other methods take null to mean
    // that nothing is recorded.
    undo = dynamic_cast<CAudioParamUndo*>(findObject(getStringAttribute(CString("param-undo"))));
    presetNameParam = nameTarget;
    groupNamesParam = groupsTarget;

    // A master returns here, so it never loads an enumerated bank, even when a store name is
    // given.
    if (isMaster) {
        loadMasterBanks();
        return 0;
    }
    const CString& storeName = getStringAttribute(CString("store-name"));
    if (isEnumerated && !storeName.isEmpty())
        return loadEnumBank(storeName);
    return 0;
}

// Splits the text at blanks and each piece at its equals sign: "a=b c=d" gives the pairs (a, b)
// and (c, d). A piece without exactly two sides fails the whole init, with the full text in the
// message; pairs parsed before it stay in nameRemaps.
long CAudioParamRegistry::parseRemaps(const CString& text)
{
    CStructArray<CString, 32> pieces;
    text.split(pieces, ' ', true, true);
    for (int i = 0; i < pieces.getCount(); ++i) {
        const CString& piece = pieces[i];
        CStructArray<CString, 32> sides;
        piece.split(sides, '=', true, true);
        if (sides.getCount() != 2)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CAudioParamRegistry_init_InvalidRemap Invalid remapping string '%1' defined.", text);
        auto& pair = nameRemaps.add();
        pair.first = sides[0];
        pair.second = sides[1];
    }
    return 0;
}

// Builds the factory bank and the session's programs, which start as a copy of it, then puts the
// user's stored default preset, if there is one, into program 0. Afterwards the program bank holds
// at least one program, so currentProgram 0 is a valid index.
void CAudioParamRegistry::loadMasterBanks()
{
    factoryBank = new CAudioPresetBank;
    programBank = new CAudioPresetBank;
    const CString& file = getStringAttribute(CString("file"));
    // A missing or damaged factory bank leaves the registry with its one default program.
    if (!file.isEmpty() && !isError(factoryBank->load(file)))
        *programBank = *factoryBank;
    else
        *factoryBank = *programBank;
    factoryBank->setName(CString("Factory ROM"));
    programBank->setName(CString("Session Bank"));
    // Only the program bank gets the substitute program; the factory bank may stay empty, which
    // getProgramCount allows for.
    if (programBank->getItemCount() == 0)
        programBank->presets.add().name = id + ":Default";
    // One undo state per program under the same index. An entry is filled when setCurrentProgram
    // leaves that program, and activateBank empties it when the program is replaced.
    programUndoStates.clear();
    programUndoStates.setItemCount(programBank->getItemCount());

    CAppData::CByteBuffer block;
    AppDataLocal.getData(CString(DefPresetItemName), block, CAudioPreset::FileTag, false, CAudioPreset::MaxFormBytes);
    if (block.getCapacity() == 0)
        return;
    CAudioPreset preset;
    // A block that reads but holds no whole preset is damage as much as one that does not read:
    // set aside (logged, with the copy's name) so that the user's file is neither lost nor read
    // again at every start, and the programs start from the factory's first preset.
    if (const long error = preset.importBlock(block)) {
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        AppDataLocal.moveAside(CString(DefPresetItemName));
        return;
    }
    (*programBank)[0] = preset;
    // Tells enable that the instance name may have come from the user's preset and is not to be
    // reset.
    userDefaultLoaded = true;
}

long CAudioParamRegistry::loadEnumBank(const CString& storeName)
{
    // A leading slash chooses the global store and is cut from the name: "/colours" reads
    // "colours" there, while "colours" reads the local store.
    const bool global = storeName.isBeginningEqual("/");
    CAppData& store = global ? static_cast<CAppData&>(AppDataGlobal) : static_cast<CAppData&>(AppDataLocal);
    CAppData::CByteBuffer block;
    store.getData(global ? storeName.substr(1) : storeName, block, CAudioPresetBank::ListTag, false,
                  CAudioPresetBank::MaxListFormBytes);
    if (block.getCapacity() == 0)
        return 0;
    CMemoryReader reader(block);
    int count = 0;
    // The block opens with an int32 ahead of the bank's own form. A value below 1 means there is
    // nothing to choose from: enumBank stays empty and updateEnumPresets does nothing.
    if (long error = reader.readInt32(count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (count < 1)
        return 0;
    // The keeper frees a bank whose import fails, so enumBank is set only to one that was read
    // completely.
    CPtrKeeper<CAudioPresetBank*> bank(new CAudioPresetBank);
    if (long error = bank->importData(reader))
        return LUMO_ERROR_PASS(error, getFullName());
    enumBank = bank.detach();
    return 0;
}

long CAudioParamRegistry::initChilds()
{
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (presetNameParam != nullptr) {
        // Set before the notifier is attached, since onUpdate uses the pointer as soon as an
        // update arrives.
        nameListener.registry = this;
        nameListener.setUpdateNotifier(collector, presetNameParam);
    }
    collector->registerRegistry(this);
    // Remembered so that releaseListeners unregisters only what was registered; a failure of the
    // base class above returns before this.
    registered = true;
    return 0;
}

// Offers a parameter to this registry; false means that its name does not lie below the prefix.
// With the prefix "synth." the name "synth.cutoff" is taken and later filed as "cutoff", while
// "synth." alone is refused because it would leave an empty key.
bool CAudioParamRegistry::addParam(const CString* fullName, CAudioParam* param)
{
    const int n = hierarchyPrefix.getLength();
    if (fullName->getLength() <= n || !(fullName->substr(0, n) == hierarchyPrefix))
        return false;
    // Only the pending list is touched, not the member map, so a parameter can be offered while a
    // thread walks the map under memberLock without disturbing its iterator.
    CSyncKeeper keeper(pendingLock);
    // The pointer to the name is stored, so the string has to live at least until processParamMap
    // has read it.
    pendingParams.add(CRegItem{ param, fullName });
    // Gives the parameter a link back to this registry. releaseListeners removes the link under
    // the same conditions, so the two tests have to be changed together.
    if (presetNameParam != nullptr && !isEnumerated && !isMaster && param != presetNameParam) {
        CSyncKeeper registryKeeper(param->registryLock);
        param->registries.addUnique(this);
    }
    return true;
}

// Moves the parameters offered since the last call into the member map, keyed by name without the
// prefix. The caller holds memberLock and must not be iterating over params, since this may insert
// into it.
void CAudioParamRegistry::processParamMap()
{
    CArray<CRegItem, 16> taken;
    {
        // pendingLock covers only the copy and the clearing, so addParam does not have to wait for
        // the map insertions.
        CSyncKeeper keeper(pendingLock);
        taken = pendingParams;
        pendingParams.clear();
    }
    const int n = hierarchyPrefix.getLength();
    // Runs backwards so that of two entries with the same name in one batch the one offered first
    // is written last and stays. An entry from a later batch replaces one already in the map.
    for (int i = taken.getCount() - 1; i >= 0; --i)
        params[taken[i].fullName->substr(n)] = taken[i].param;
}

// Folds in pending parameters first, so one that was just offered is found. An unknown key gives
// null; nothing is created for it.
CAudioParam* CAudioParamRegistry::getMember(const CString& key)
{
    CSyncKeeper keeper(memberLock);
    processParamMap();
    auto* node = params.findNode(key);
    return node != nullptr ? node->value : nullptr;
}

int CAudioParamRegistry::getMemberCount()
{
    CSyncKeeper keeper(memberLock);
    processParamMap();
    return params.getCount();
}

// Decides whether presets may carry a parameter; one without a description never qualifies. A
// parameter that is only persistent is captured, as acquirePreset passes true, but left alone by
// activatePresetDataReset, which passes false.
bool CAudioParamRegistry::isParamStorable(CAudioParamSync& sync, bool includePersistent) const
{
    const CAudioParamInfo* info = sync.getParam()->getInfo();
    if (info == nullptr)
        return false;
    return info->isStorable || (includePersistent && info->isPersistent) || (isGlobalParamStorable && info->isGlobal);
}

long CAudioParamRegistry::activatePresetData(const CMap<CString, CAudioPresetItem>& items, bool asDefaults,
                                             bool includePersistent, const CAudioParamDist& dist, int group,
                                             int element, bool replacing)
{
    return activateItems(items, asDefaults, includePersistent, dist, group, element, replacing, 0);
}

long CAudioParamRegistry::activateItems(const CMap<CString, CAudioPresetItem>& items, bool asDefaults,
                                        bool includePersistent, const CAudioParamDist& dist, int group, int element,
                                        bool replacing, int skippedBefore)
{
    // Held from the first item read to the last value set, so the member map cannot change under
    // applyPresetData through another thread.
    CSyncKeeper keeper(memberLock);
    CPtrKeeper<CAudioEventList*> own;
    const CAudioParamDist used = withOwnList(dist, own);
    const long error =
        applyPresetData(items, asDefaults, includePersistent, used, group, element, replacing, skippedBefore);
    // Whatever was queued before a failure still reaches the audio thread, in one hand-over.
    if (!own.isEmpty())
        collector->attachEventList(own);
    // Takes in parameters that were offered while the values were being applied.
    processParamMap();
    return error;
}

// Reads params without folding in pending entries, so the caller holds memberLock and has called
// processParamMap. A key also counts as known when only a remapped definition exists for it and no
// member does yet.
bool CAudioParamRegistry::isKnownKey(const CString& key) const
{
    return params.findNode(key) != nullptr ||
        CAudioParam::findRemappedDef(nameRemaps, hierarchyPrefix + key) != nullptr;
}

// Reads every item into a target without changing a member's value from it, so callers can find
// damage before applying anything. skipped grows by one for an item that has no member or holds a
// number that is not finite; an item whose member may not be stored is passed over without being
// counted.
long CAudioParamRegistry::collectTargets(const CMap<CString, CAudioPresetItem>& items, bool includePersistent,
                                         const CAudioParamDist& dist, CStructArray<CTarget, 16>& targets,
                                         int& skipped)
{
    processParamMap();
    for (auto it = items.begin(); it != items.end(); ++it) {
        auto* node = params.findNode(it.key());
        // The node is already null here, so isKnownKey comes down to whether a remapped definition
        // matches the key.
        if (node == nullptr && isKnownKey(it.key())) {
            // Made and offered by the collector when the registries are enabled.
            collector->getParam(hierarchyPrefix + it.key());
            processParamMap();
            node = params.findNode(it.key());
        }
        if (node == nullptr) {
            ++skipped;
            continue;
        }
        CAudioParam* param = node->value;
        // Each parameter is locked for its own item only; applyPresetData locks it again when it
        // imports the value.
        CAudioParamSync sync(param, nullptr);
        // The definition has to come first: isParamStorable reads the description and refuses a
        // parameter that has none.
        if (!param->forceDefined(nameRemaps, sync, dist) || !isParamStorable(sync, includePersistent))
            continue;
        // The slot is added before loading so that the values are read straight into it; the
        // refusal below has to erase it again.
        CTarget& target = targets.add();
        bool finite = true;
        if (long error = param->loadStorage(it.value().data, target.loaded, finite))
            return LUMO_ERROR_PASS(error, getFullName());
        if (!finite) {
            CConsole::log(getFullName(), "Item '%s' holds a number that is not finite: skipped.",
                          it.key().convertToASCII().getASCIIPtr());
            targets.erase(targets.getCount() - 1);
            ++skipped;
            continue;
        }
        target.param = param;
        // Points at the key inside items, so the map has to outlive the targets.
        target.key = &it.key();
    }
    return 0;
}

// Works in three steps under the caller's memberLock: note the members the preset does not
// mention, read all items, then import them and reset the noted members. With members a, b and c
// and items for a and c, b goes back to its defaults.
long CAudioParamRegistry::applyPresetData(const CMap<CString, CAudioPresetItem>& items, bool asDefaults,
                                          bool includePersistent, const CAudioParamDist& dist, int group,
                                          int element, bool replacing, int skippedBefore)
{
    processParamMap();
    // Collected before collectTargets runs, because that call can add members for remapped keys,
    // and those do have an item.
    CArray<CAudioParam*, 16> unseen;
    if (!asDefaults)
        for (auto it = params.begin(); it != params.end(); ++it)
            if (items.findNode(it.key()) == nullptr)
                unseen.add(it.value());
    // Every item is read before any member takes one: a damaged preset changes nothing.
    CStructArray<CTarget, 16> targets;
    int skipped = skippedBefore;
    const long error = collectTargets(items, includePersistent, dist, targets, skipped);
    // Logged before the error check, so the skipped items show up even when a later item stops the
    // activation.
    if (skipped > 0)
        CConsole::log(getFullName(), "%i preset items skipped: no parameter takes them.", skipped);
    if (error != 0)
        return error;
    for (int i = 0; i < targets.getCount(); ++i) {
        CTarget& target = targets[i];
        CAudioParamSync sync(target.param, nullptr);
        // A failure at this stage leaves the members imported earlier in the loop with their new
        // values.
        if (long failed = target.param->importLoaded(target.loaded, &sync, asDefaults, dist, group, element, replacing))
            return LUMO_ERROR_PASS(failed, getFullName());
    }
    // When the items are loaded as defaults, members without an item are not reset and the routing
    // is not taken again.
    if (asDefaults)
        return 0;
    for (CAudioParam* param : unseen) {
        CAudioParamSync sync(param, nullptr);
        if (param->forceDefined(nameRemaps, sync, dist) && isParamStorable(sync, includePersistent))
            param->resetToDefaults(group, element, replacing, &sync, dist);
    }
    // Runs last, when the members have their new values, and uses the same undo record and event
    // list as they did.
    if (routingInfoProvider != nullptr)
        routingInfoProvider->acquireRoutingInfo(dist.undoData, dist.eventList);
    return 0;
}

// Resets the members a preset could set, without any items. It has no failing step and returns 0,
// which lets updateEnumPresets handle it in the same way as activatePresetData.
long CAudioParamRegistry::activatePresetDataReset(const CAudioParamDist& dist, int group, int element, bool replacing)
{
    CSyncKeeper keeper(memberLock);
    processParamMap();
    CPtrKeeper<CAudioEventList*> own;
    const CAudioParamDist used = withOwnList(dist, own);
    // forceDefined may cause parameters to be offered during this walk; they wait in the pending
    // list until processParamMap runs after the loop.
    for (auto it = params.begin(); it != params.end(); ++it) {
        CAudioParam* param = it.value();
        CAudioParamSync sync(param, nullptr);
        if (param->forceDefined(nameRemaps, sync, used) && isParamStorable(sync, false))
            param->resetToDefaults(group, element, replacing, &sync, used);
    }
    if (!own.isEmpty())
        collector->attachEventList(own);
    processParamMap();
    return 0;
}

// Makes a named, empty record that the caller owns, or null without an undo history. If the naming
// text is "Patch" and no group names parameter is set, group 2 gives "Patch activate (3)" and
// group -1 gives "Patch activate".
CAudioParamUndoData* CAudioParamRegistry::makeActivationRecord(int group)
{
    if (undo == nullptr)
        return nullptr;
    auto* record = new CAudioParamUndoData;
    record->name = *presetNaming + " activate";
    if (group >= 0) {
        CString label;
        if (groupNamesParam != nullptr) {
            CAudioParamSync sync(groupNamesParam, nullptr);
            label = groupNamesParam->getStringElement(0, group, sync);
        } else {
            label = CString::itos(group + 1);
        }
        record->name = record->name + " (" + label + ")";
    }
    return record;
}

// After programLock is released: the undo history's lock comes before it.
void CAudioParamRegistry::submit(CPtrKeeper<CAudioParamUndoData*>& record)
{
    if (undo != nullptr && !record.isEmpty())
        undo->addUndoData(record.detach());
}

// Accepts -1 for all groups or an existing index: with 4 channel groups, -1 to 3 pass while -2 and
// 4 do not.
bool CAudioParamRegistry::isActivationGroup(int group) const
{
    return group == -1 || (group >= 0 && group < collector->getChannelGroupCount());
}

long CAudioParamRegistry::checkActivationGroup(int group) const
{
    if (isActivationGroup(group))
        return 0;
    return LUMO_ERROR(0, getFullName(),
                      "@lumostr_CAudioParamRegistry_activatePreset_GroupError Invalid channel group %1 specified.",
                      CString::itos(group));
}

// The common path of preset activation. It checks the group before touching anything, sets the
// values and then the name, all under programLock. skippedBefore counts items already dropped
// while the preset was read, so the log gives one total.
long CAudioParamRegistry::applyPreset(const CAudioPreset& preset, CAudioParamUndoData* undoData,
                                      bool includePersistent, int group, int skippedBefore)
{
    if (long error = checkActivationGroup(group))
        return error;
    // A preset's values kept in stores (a colour scheme's name and colours) are stored together or
    // not at all, once the locks below are let go.
    const CAudioParamSync::CStoreWriteBatch batch;
    CSyncKeeper keeper(programLock);
    if (long error = activateItems(preset.items, false, includePersistent, CAudioParamDist(undoData, nullptr, false),
                                   group, -1, false, skippedBefore))
        return error;
    // Set after the values, so the preset's own name wins even if the name parameter is a member
    // that the activation has just set or reset. The change goes into the same undo record, and
    // for all groups (-1) the name lands in group 0.
    setCurrentProgramNameNoSync(preset.name, false, true, true, this, undoData, group < 0 ? 0 : group);
    return 0;
}

// For callers that cannot take an error: it is logged here, and values set before the failure
// stay.
void CAudioParamRegistry::activatePreset(const CAudioPreset& preset, CAudioParamUndoData* undoData,
                                         bool includePersistent, int group)
{
    if (long error = applyPreset(preset, undoData, includePersistent, group))
        echoErrorChain(error);
}

// Compares the part of the name before the colon with this registry's id. A name without a colon
// has an empty id and fits only a registry whose id is empty too.
bool CAudioParamRegistry::isPresetCompatible(const CAudioPreset& preset) const
{
    CString presetId, visibleName;
    separateIdAndName(preset.name, presetId, visibleName);
    return presetId == id;
}

long CAudioParamRegistry::readPreset(CInputStream& stream, CAudioPreset& preset, int& dropped)
{
    // Held for the whole read because the importer calls back into isKnownKey, which looks up the
    // member map.
    CSyncKeeper keeper(memberLock);
    processParamMap();
    const auto known = [this](const CString& key) { return isKnownKey(key); };
    if (long error = preset.importData(stream, known, dropped))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioParamRegistry::activatePreset(CInputStream& stream, bool includePersistent, int group)
{
    // Checked before reading, so a wrong group leaves the stream where it was. applyPreset checks
    // again for its other callers.
    if (long error = checkActivationGroup(group))
        return error;
    CAudioPreset preset;
    int dropped = 0;
    if (long error = readPreset(stream, preset, dropped))
        return error;
    return activateReadPreset(preset, dropped, includePersistent, group);
}

long CAudioParamRegistry::activatePresetBlock(CInputStream& source, int tag, bool includePersistent, int group)
{
    if (long error = checkActivationGroup(group))
        return error;
    CCompressedBlockReader block;
    CAudioPreset preset;
    int dropped = 0;
    // Each following step runs only if the one before succeeded, and the preset is applied only
    // after finish has accepted the block.
    long error = block.open(source, tag, CAudioPreset::MaxFormBytes);
    if (error == 0)
        error = readPreset(block, preset, dropped);
    // The preset is the block's whole content: bytes behind it are damage, not padding.
    if (error == 0)
        error = CAudioPreset::checkEnd(block, "preset");
    if (error == 0)
        error = block.finish();
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return activateReadPreset(preset, dropped, includePersistent, group);
}

long CAudioParamRegistry::activateReadPreset(const CAudioPreset& preset, int dropped, bool includePersistent, int group)
{
    // Tested before a record is made or a value is set, so a preset with another id changes
    // nothing.
    if (!isPresetCompatible(preset))
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamRegistry_activatePreset_IncompatiblePreset Incompatible preset.");
    CPtrKeeper<CAudioParamUndoData*> record(makeActivationRecord(group));
    // On failure the keeper frees the record, and no entry reaches the undo history.
    if (long error = applyPreset(preset, record.get(), includePersistent, group, dropped))
        return LUMO_ERROR_PASS(error, getFullName());
    submit(record);
    return 0;
}

// Replaces programs from the front and applies the current one if it was among them. Checking and
// trial reading come before the first replacement.
long CAudioParamRegistry::activateBank(CInputStream& stream, bool includePersistent)
{
    CAudioPresetBank bank;
    if (long error = bank.importData(stream))
        return LUMO_ERROR_PASS(error, getFullName());
    // The bank has been read by now, so a registry that is not the master still moves the stream
    // past it and then ignores it.
    if (!isMaster)
        return 0;
    CSyncKeeper keeper(programLock);
    // Neither bank changes size. Ten presets for four programs fill all four and the rest are
    // ignored; two presets leave programs 2 and 3 as they were.
    const int n = std::min(bank.getItemCount(), programBank->getItemCount());
    for (int i = 0; i < n; ++i)
        if (!isPresetCompatible(bank[i]))
            return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamRegistry_activateBank_IncompatibleBank Incompatible bank.");
    // Every item the programs take is read on trial first, so that a damaged bank replaces nothing.
    {
        CSyncKeeper memberKeeper(memberLock);
        // The trial can define parameters, which may queue events; they go to the audio thread
        // even when an item turns out to be damaged.
        CPtrKeeper<CAudioEventList*> own(new CAudioEventList);
        long error = 0;
        for (int i = 0; i < n && error == 0; ++i) {
            CStructArray<CTarget, 16> targets;
            int skipped = 0;
            error = collectTargets(bank[i].items, includePersistent, CAudioParamDist(nullptr, own.get(), false), targets,
                                   skipped);
        }
        collector->attachEventList(own);
        if (error != 0)
            return error;
    }
    for (int i = 0; i < n; ++i) {
        (*programBank)[i] = bank[i];
        // The parked undo steps belong to the program just replaced and would lead back to values
        // it no longer holds.
        programUndoStates[i] = nullptr;
    }
    // The current program lies beyond the new presets and was not replaced, so the live values
    // stay and only the listeners are told.
    if (currentProgram >= bank.getItemCount()) {
        sendRegistryUpdate(this);
        return 0;
    }
    if (undo != nullptr) {
        // Swapping in an empty state clears the history in force; the old one is freed with its
        // keeper at the end of the block.
        CPtrKeeper<CAudioParamUndoState*> discarded, none;
        undo->swapUndoData(discarded, none);
    }
    if (long error = applyPreset((*programBank)[currentProgram], nullptr, includePersistent, -1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CAudioParamRegistry::activateFactoryPreset(int index)
{
    // The factory bank never changes after start: the index needs no lock.
    if (!isMaster || index < 0 || index >= factoryBank->getItemCount())
        return;
    // The keeper holds null without an undo history; the activation then records nothing and
    // submit does nothing.
    CPtrKeeper<CAudioParamUndoData*> record(undo != nullptr ? new CAudioParamUndoData : nullptr);
    if (!record.isEmpty())
        record->name = CString("ROM preset activate");
    // Errors are only logged, so the record is submitted in either case and values changed before
    // a failure can still be undone.
    activatePreset((*factoryBank)[index], record.get(), false, -1);
    submit(record);
}

// Loads a preset's values as the members' defaults, not as their current values. A preset that
// cannot be read changes nothing and is not reported.
void CAudioParamRegistry::setDefaultPreset(CInputStream& stream)
{
    if (!isMaster)
        return;
    CAudioPreset preset;
    if (isError(preset.importData(stream)))
        return;
    CSyncKeeper keeper(programLock);
    if (long error = activatePresetData(preset.items, true, false, CAudioParamDist(), -1, -1, false))
        echoErrorChain(error);
}

// Returns all groups and elements of the storable members to their defaults as one undo step.
// Unlike the preset paths it tests isStorable alone and does not define parameters that have no
// description yet.
void CAudioParamRegistry::activateDefaultPreset()
{
    if (!isMaster)
        return;
    CPtrKeeper<CAudioParamUndoData*> record(undo != nullptr ? new CAudioParamUndoData : nullptr);
    if (!record.isEmpty())
        record->name = CString("Master reset");
    {
        // The name parameter's reset renames the current program after its unlock, still
        // inside memberLock: the program lock is taken first, as everywhere.
        CSyncKeeper programKeeper(programLock);
        CSyncKeeper keeper(memberLock);
        processParamMap();
        CPtrKeeper<CAudioEventList*> own(new CAudioEventList);
        const CAudioParamDist dist(record.get(), own.get(), false);
        for (auto it = params.begin(); it != params.end(); ++it) {
            CAudioParam* param = it.value();
            CAudioParamSync sync(param, nullptr);
            if (param->getInfo() != nullptr && param->getInfo()->isStorable)
                param->resetElement(-1, -1, &sync, dist, false);
        }
        // Not made by the registry: the name listener renames the current program after it.
        if (presetNameParam != nullptr)
            presetNameParam->resetElement(-1, -1, nullptr, dist, false);
        if (routingInfoProvider != nullptr)
            routingInfoProvider->acquireRoutingInfo(record.get(), own.get());
        collector->attachEventList(own);
    }
    // Placed after the block so that programLock and memberLock are released before the undo
    // history is entered.
    submit(record);
}

void CAudioParamRegistry::enable()
{
    if (!isMaster)
        return;
    CSyncKeeper keeper(programLock);
    // Both passes below work from this copy, so changes to the bank's entry during the first do
    // not reach the second.
    const CAudioPreset program = (*programBank)[0];
    // The first pass sets the live values, persistent ones included; the second makes the same
    // program the defaults, so that later resets come back to it. The second leaves out members
    // that are only persistent.
    if (long error = activatePresetData(program.items, false, true, CAudioParamDist(), -1, -1, false))
        echoErrorChain(error);
    if (long error = activatePresetData(program.items, true, false, CAudioParamDist(), -1, -1, false))
        echoErrorChain(error);
    // Without a stored user preset the instance name goes back to its default; a name loaded with
    // that preset is kept.
    if (!userDefaultLoaded) {
        CAudioParam* instanceName = collector->getParam(CString("plugin.modMain.instance-name"));
        instanceName->resetElement(0, 0, nullptr, CAudioParamDist(), false);
    }
}

// Splits "synth:Lead" into "synth" and "Lead"; without a colon the whole text is the name and the
// id is empty. idOut must not be the string passed as fullName, since it is written before the
// name is cut out.
void CAudioParamRegistry::separateIdAndName(const CString& fullName, CString& idOut, CString& nameOut)
{
    const int colon = fullName.findChar(':');
    if (colon < 0) {
        idOut = CString();
        nameOut = fullName;
        return;
    }
    idOut = fullName.substr(0, colon);
    nameOut = fullName.substr(colon + 1);
}

// Undoes what addParam and initChilds set up: the parameters' links back to this registry, the
// name listener and the registration with the collector.
void CAudioParamRegistry::releaseListeners()
{
    if (presetNameParam != nullptr) {
        if (!isEnumerated && !isMaster) {
            CSyncKeeper keeper(memberLock);
            // Parameters still pending were linked by addParam as well, so they have to be in the
            // map before the walk.
            processParamMap();
            for (auto it = params.begin(); it != params.end(); ++it) {
                CAudioParam* param = it.value();
                if (param == presetNameParam)
                    continue;
                CSyncKeeper registryKeeper(param->registryLock);
                param->registries.remove(this);
            }
        }
        nameListener.setUpdateNotifier(nullptr, nullptr);
    }
    if (registered && collector != nullptr)
        collector->unregisterRegistry(this);
    // Cleared so that a second call does not unregister again.
    registered = false;
    CObject::releaseListeners();
}

int CAudioParamRegistry::getProgramCount() const
{
    if (!isMaster)
        return 0;
    // Never below 1 for a master, because an empty factory bank still comes with the one program
    // loadMasterBanks adds.
    return factoryBank->getItemCount() > 1 ? factoryBank->getItemCount() : 1;
}

int CAudioParamRegistry::getCurrentProgram()
{
    CSyncKeeper keeper(programLock);
    return currentProgram;
}

CString CAudioParamRegistry::getCurrentProgramName()
{
    return getProgramName(getCurrentProgram());
}

// Gives the full name with its id, or an empty string when the index is out of range or this is
// not the master.
CString CAudioParamRegistry::getProgramName(int index)
{
    CSyncKeeper keeper(programLock);
    if (!isMaster || index < 0 || index >= programBank->getItemCount())
        return CString();
    return (*programBank)[index].name;
}

void CAudioParamRegistry::getPresetNames(bool factory, CStructArray<CString, 32>& names, int& current)
{
    names.clear();
    // Stays -1 for the factory list, which has no current entry, and for a registry that is not
    // the master.
    current = -1;
    if (!isMaster)
        return;
    if (factory) {
        for (int i = 0; i < factoryBank->getItemCount(); ++i)
            names.add((*factoryBank)[i].name);
        return;
    }
    CSyncKeeper keeper(programLock);
    for (int i = 0; i < programBank->getItemCount(); ++i)
        names.add((*programBank)[i].name);
    current = currentProgram;
}

void CAudioParamRegistry::sendRegistryUpdate(const void* sender)
{
    CUpdateData update;
    update.sender = sender;
    update.filter = 0;
    sendUpdate(&update);
}

// Switches programs in a fixed order: store the live values in the program being left, exchange
// the undo histories, then apply the new program. An index out of range or equal to the current
// one does nothing.
void CAudioParamRegistry::setCurrentProgram(int index, const void* sender)
{
    if (!isMaster)
        return;
    CSyncKeeper keeper(programLock);
    if (index < 0 || index >= programBank->getItemCount() || index == currentProgram)
        return;
    // Has to come before the activation below, which overwrites the live values.
    acquirePreset((*programBank)[currentProgram], -1);
    if (undo != nullptr) {
        CPtrKeeper<CAudioParamUndoState*> parked;
        // The history in force moves to parked and the new program's takes its place; parked is
        // then filed under the program being left, so each program finds its own steps on return.
        undo->swapUndoData(parked, programUndoStates[index]);
        programUndoStates[currentProgram] = std::move(parked);
    }
    CString ignoredId, visibleName;
    separateIdAndName((*programBank)[index].name, ignoredId, visibleName);
    // Moved before any value is set, so a rename set off by the name parameter reaches the new
    // program and not the one being left.
    currentProgram = index;
    const CAudioPreset program = (*programBank)[index];
    // Persistent-only members keep their live values across the switch, and no undo record is
    // passed, so the switch itself is not an undo step.
    if (long error = activatePresetData(program.items, false, false, CAudioParamDist(), -1, -1, false))
        echoErrorChain(error);
    if (presetNameParam != nullptr)
        presetNameParam->setStringElement(0, 0, visibleName, sender, nullptr, CAudioParamDist());
    sendRegistryUpdate(sender);
}

void CAudioParamRegistry::setPresetName(int index, const CString& name, const void* sender)
{
    if (!isMaster)
        return;
    CSyncKeeper keeper(programLock);
    // The current program's name also lives in the name parameter, so this path changes both and
    // records an undo step. Any other program has only its bank entry to change.
    if (index == currentProgram) {
        setCurrentProgramNameNoSync(id + ":" + name, true, true, true, sender, nullptr, 0);
        return;
    }
    if (index < 0 || index >= programBank->getItemCount())
        return;
    (*programBank)[index].name = id + ":" + name;
    sendRegistryUpdate(sender);
}

// Called with programLock held. setProgram writes the full name to the master's current program,
// and setParam writes the part after the colon to the name parameter. withUndo makes a separate
// undo step only when the caller brings no record of its own.
void CAudioParamRegistry::setCurrentProgramNameNoSync(const CString& fullName, bool withUndo, bool setProgram,
                                                      bool setParam, const void* sender,
                                                      CAudioParamUndoData* undoData, int group)
{
    if (setProgram && isMaster) {
        (*programBank)[currentProgram].name = fullName;
        sendRegistryUpdate(sender);
    }
    if (!setParam || presetNameParam == nullptr)
        return;
    CString ignoredId, visibleName;
    separateIdAndName(fullName, ignoredId, visibleName);
    if (withUndo && undoData == nullptr) {
        CPtrKeeper<CAudioParamUndoData*> record(new CAudioParamUndoData);
        record->name = CString("Program name change");
        // this goes in as sender, not the caller's sender, so that the name listener ignores the
        // change.
        presetNameParam->setStringElement(group, 0, visibleName, this, nullptr,
                                          CAudioParamDist(undo != nullptr ? record.get() : nullptr, nullptr, false));
        if (undo != nullptr)
            undo->addUndoData(record.detach());
        return;
    }
    presetNameParam->setStringElement(group, 0, visibleName, this, nullptr, CAudioParamDist(undoData, nullptr, false));
}

// Captures the live values of the storable members, persistent ones included. Nothing is defined
// for this, so a member without a description is left out. A group of -1 captures all groups, and
// the name is then read from group 0.
void CAudioParamRegistry::acquirePreset(CAudioPreset& preset, int group)
{
    preset.clear();
    if (isMaster) {
        CSyncKeeper keeper(programLock);
        preset.name = (*programBank)[currentProgram].name;
    } else if (presetNameParam != nullptr) {
        CAudioParamSync sync(presetNameParam, nullptr);
        preset.name = id + ":" + presetNameParam->getStringElement(group < 0 ? 0 : group, 0, sync);
    } else {
        preset.name = id + ":";
    }
    CSyncKeeper keeper(memberLock);
    processParamMap();
    for (auto it = params.begin(); it != params.end(); ++it) {
        CAudioParam* param = it.value();
        CAudioParamSync sync(param, nullptr);
        if (!isParamStorable(sync, true))
            continue;
        // For a single group, a member without an element there gets no item: capturing group 3
        // skips a parameter with only two groups.
        if (group >= 0) {
            const CAudioParamStorage& values = sync.getStorage();
            if (!values.isDefined() || group >= values.getGroupCount() || values.getElementCount(group) < 1)
                continue;
        }
        exportInto(*param, sync, group, preset.items[it.key()]);
    }
}

// Captures like acquirePreset for all groups, but also spreads persistent values over the whole
// bank. preset is expected to be an entry of the program bank.
void CAudioParamRegistry::acquirePresetForBank(CAudioPreset& preset)
{
    CSyncKeeper programKeeper(programLock);
    preset.clear();
    preset.name = (*programBank)[currentProgram].name;
    CSyncKeeper keeper(memberLock);
    processParamMap();
    for (auto it = params.begin(); it != params.end(); ++it) {
        CAudioParam* param = it.value();
        CAudioParamSync sync(param, nullptr);
        if (!isParamStorable(sync, true))
            continue;
        CAudioPresetItem& item = preset.items[it.key()];
        exportInto(*param, sync, -1, item);
        if (!param->getInfo()->isPersistent)
            continue;
        // Persistent values do not belong to a single program, so every other program receives the
        // same bytes. The address test leaves out the entry that was filled just above.
        for (int i = 0; i < programBank->getItemCount(); ++i)
            if (&(*programBank)[i] != &preset)
                (*programBank)[i].items[it.key()] = item;
    }
}

// Writes one preset to the stream. A master takes it from the factory bank or, with -1 meaning the
// current one, from its programs, and ignores group. Any other registry ignores index and captures
// its live values.
long CAudioParamRegistry::acquirePreset(bool factory, int index, int group, COutputStream& stream)
{
    auto indexError = [&] {
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioParamRegistry_acquirePreset_PresetIndexError Invalid preset index %1 specified.",
                          CString::itos(index));
    };
    long error;
    if (isMaster && factory) {
        if (index < 0 || index >= factoryBank->getItemCount())
            return indexError();
        error = (*factoryBank)[index].exportData(stream);
    } else if (isMaster) {
        CSyncKeeper keeper(programLock);
        const int at = index == -1 ? currentProgram : index;
        if (at < 0 || at >= programBank->getItemCount())
            return indexError();
        // The bank entry of the current program is behind the live values, so it is refreshed
        // first; other programs are written as stored.
        if (at == currentProgram)
            acquirePreset((*programBank)[at], -1);
        error = (*programBank)[at].exportData(stream);
    } else {
        CSyncKeeper keeper(programLock);
        CAudioPreset captured;
        acquirePreset(captured, group);
        error = captured.exportData(stream);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioParamRegistry::acquireBank(bool factory, COutputStream& stream)
{
    if (!isMaster)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioParamRegistry_acquireBank_NonMasterRegistry Acquiring bank in a non-master "
                          "registry is an error.");
    long error;
    if (factory) {
        error = factoryBank->exportData(stream);
    } else {
        CSyncKeeper keeper(programLock);
        // Brings the current program and the persistent values of all programs up to date before
        // the bank is written.
        acquirePresetForBank((*programBank)[currentProgram]);
        error = programBank->exportData(stream);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// Takes a second set of values together with a copy of the undo history, for exchangeShadowPreset
// to swap in.
void CAudioParamRegistry::updateShadowPreset()
{
    CSyncKeeper keeper(programLock);
    if (shadowPreset.isEmpty())
        shadowPreset = new CAudioPreset;
    acquirePreset(*shadowPreset, -1);
    if (undo != nullptr)
        undo->copyUndoData(shadowUndoState);
}

// Swaps the live values and their undo history with the shadow, so a second call swaps them back.
// Without a shadow one is made from the live values first, and that first exchange keeps the
// values as they are.
void CAudioParamRegistry::exchangeShadowPreset()
{
    CSyncKeeper keeper(programLock);
    if (shadowPreset.isEmpty())
        updateShadowPreset();
    CPtrKeeper<CAudioPreset*> current(new CAudioPreset);
    // Captured before the activation overwrites the live values; it becomes the new shadow at the
    // end.
    acquirePreset(*current, -1);
    // No undo record is passed because the whole history is exchanged below instead.
    activatePreset(*shadowPreset, nullptr, false, -1);
    if (undo != nullptr) {
        CPtrKeeper<CAudioParamUndoState*> inForce;
        undo->swapUndoData(inForce, shadowUndoState);
        shadowUndoState = std::move(inForce);
    }
    shadowPreset = std::move(current);
}

// Applies presets of the stored bank according to the values of a change. With isElementEnum each
// changed element chooses the preset for the same element of the members; otherwise element 0
// chooses for the whole group.
void CAudioParamRegistry::updateEnumPresets(const CAudioParamChangeData& change, const CAudioParamDist& dist)
{
    if (enumBank.isEmpty())
        return;
    CSyncKeeper keeper(memberLock);
    // Applying a preset can change parameters and lead back here on the same thread, which
    // memberLock lets through; the flag ends such a nested call.
    if (enumUpdating)
        return;
    enumUpdating = true;
    // Events go where the caller's do, but the undo record is left out, so the values a choice
    // sets are not recorded.
    const CAudioParamDist used(nullptr, dist.eventList, dist.applyDirect);
    const int presetCount = enumBank->getItemCount();
    // A value that is not finite chooses nothing, not even a reset.
    auto activate = [&](double value, int group, int element, bool replacing) {
        if (!std::isfinite(value))
            return;
        // An index outside the bank resets instead: with three presets, 1.0 applies preset 1,
        // while 3.0 and -1.0 both reset. Saturating keeps huge values inside the int range, so
        // they are handled the same way.
        const int index = roundToIntSaturated(value);
        long error = 0;
        if (index >= 0 && index < presetCount)
            error = activatePresetData((*enumBank)[index].items, false, false, used, group, element, replacing);
        else
            error = activatePresetDataReset(used, group, element, replacing);
        if (error != 0)
            echoErrorChain(error);
    };
    const int count = change.values != nullptr ? change.elementCount : 0;
    if (!isElementEnum) {
        // A change that starts behind element 0 does not touch the choice and is ignored. An empty
        // one passes -1.0 and so resets the group.
        if (change.elementOffset == 0)
            activate(count > 0 ? change.values[0] : -1.0, change.group, -1, false);
    } else if (change.isReplacing && change.elementOffset == 0 && count == 0) {
        // The list was replaced by an empty one, so no element is left to choose and the whole
        // group is reset.
        activatePresetDataReset(used, change.group, -1, false);
    } else {
        // An offset of 2 with three values serves elements 2, 3 and 4. replacing is passed on only
        // with the last one, after the earlier elements have been set.
        for (int i = 0; i < count; ++i)
            activate(change.values[i], change.group, change.elementOffset + i, change.isReplacing && i == count - 1);
    }
    // Reached after a failed activation too, since activate logs errors and does not leave the
    // method.
    enumUpdating = false;
}

// Refuses a preset only when it really uses a feature that is not allowed. An item that is missing
// or cannot be read counts as not using it.
bool CAudioParamRegistry::isRoutingPresetCompatible(const CMap<CString, CAudioPresetItem>& items, bool msPairsAllowed,
                                                    bool sidechainAllowed)
{
    auto uses = [&items](const char* key, int feature) {
        const auto* node = items.findNode(CString(key));
        return node != nullptr && isPresetFeatureUsed(node->value.data, feature);
    };
    const bool usesMsPairs = uses("ms-pairs", 0);
    const bool usesSidechain = uses("sidechain", 1) || uses("sidechain-mute", 2);
    return !(usesMsPairs && !msPairsAllowed) && !(usesSidechain && !sidechainAllowed);
}

bool CAudioParamRegistry::isPresetFeatureUsed(const CBuffer<unsigned char, 48, CLumoMemAllocator>& itemBytes,
                                              int feature)
{
    CMemoryReader reader(itemBytes);
    // The item's bytes begin with a string, which has to be read past before the values can be
    // loaded.
    CString skippedName;
    if (isError(reader.readString(skippedName)))
        return false;
    // The default shape: one real number per element, neither flag set.
    CAudioParamStorage loaded;
    loaded.setInfo(CAudioParamStorageInfo());
    if (isError(loaded.load(reader)) || !loaded.isDefined() || loaded.getGroupCount() < 1)
        return false;
    // Only the first group is examined; later groups do not affect the answer.
    const double* values = loaded.getGroupValues(0);
    for (int i = 0; i < loaded.getElementCount(0); ++i) {
        const int value = roundToIntSaturated(values[i]);
        if ((feature == 0 || feature == 2) && value != 0)
            return true;
        // Here the neutral state is each element holding its own index: 0, 1, 2 is unused, while
        // 0, 0, 2 is used because element 1 holds 0.
        if (feature == 1 && value != i)
            return true;
    }
    return false;
}

} // namespace lumo
