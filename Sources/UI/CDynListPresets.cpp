#include "CDynListPresets.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAppDataLock.h"
#include "CAudioParamRegistry.h"
#include "CConsole.h"
#include "CMemoryArenaScope.h"
#include "CTextWrapper.h"
#include "CView.h"
#include "DamagedStoreMessage.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "LoggedText.h"
#include "PresetShownName.h"
#include "ShownName.h"
#include "StoreReadRelease.h"
#include "UnreadableStoreMessage.h"

LUMO_SOURCE_FILE("Sources/UI/CDynListPresets")

namespace lumo {

CObject* CDynListPresets::create()
{
    return new CDynListPresets;
}

void CDynListPresets::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("activate-preset"), &_onActivatePreset);
    handlers.regEvent(CString("shared-banks-update"), &_onSharedBanksUpdate);
    handlers.regEvent(CString("damaged-store"), &_onDamagedStore);
}

long CDynListPresets::_onActivatePreset(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CDynListPresets*>(object)->onActivatePreset(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CDynListPresets::_onSharedBanksUpdate(CObject* object)
{
    if (const long error = static_cast<CDynListPresets*>(object)->onSharedBanksUpdate())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CDynListPresets::_onDamagedStore(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CDynListPresets*>(object)->onDamagedStore(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CDynListPresets::CDynListPresets() : sharedBankListener(this), userBankListener(this) {}

CDynListPresets::~CDynListPresets()
{
    sharedBankListener.setUpdateNotifier(nullptr, nullptr);
    userBankListener.setUpdateNotifier(nullptr, nullptr);
    interfaceClient.reset();
    // A list closes with its window: what it read of the stores goes back to the system, so that
    // the next reader of another store inflates into it.
    sharedBanks.setItemCount(0);
    userBanks.setItemCount(0);
    sharedSpare.setItemCount(0);
    userSpare.setItemCount(0);
    if (!isUnread) {
        for (const CString* key : {&storeName, &userStoreName})
            if (!key->isEmpty())
                store().letGo(*key);
        CMemoryArenaScope::releaseFreeMemory();
    }
}

CAppData& CDynListPresets::store() const
{
    return globalData ? static_cast<CAppData&>(AppDataGlobal) : static_cast<CAppData&>(AppDataLocal);
}

long CDynListPresets::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindByAttr(this, CString("interface-client"), CString(), this);
    checkRoutingCompatibility = getBoolAttribute(CString("is-check-routing-compatibility"));
    globalData = getBoolAttribute(CString("is-global-data"));
    midSide = getBoolAttribute(CString("is-mid-side"));
    sidechain = getBoolAttribute(CString("is-sidechain"));
    showBanks = getBoolAttribute(CString("is-show-banks"));
    return 0;
}

long CDynListPresets::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& registry = getStringAttribute(CString("param-registry"));
    if (!registry.isEmpty()) {
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->listenRegistry(registry, this, registryListenerId);
    }
    storeName = getStringAttribute(CString("store-name"));
    if (!storeName.isEmpty())
        sharedBankListener.setUpdateNotifier(&store(), &storeName);
    if (!showBanks) {
        userStoreName = getStringAttribute(CString("store-name-user"));
        if (!userStoreName.isEmpty())
            userBankListener.setUpdateNotifier(&store(), &userStoreName);
    }
    return 0;
}

void CDynListPresets::releaseListeners()
{
    sharedBankListener.setUpdateNotifier(nullptr, nullptr);
    if (!userStoreName.isEmpty())
        userBankListener.setUpdateNotifier(nullptr, nullptr);
    if (registryListenerId != -1) {
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->unlistenRegistry(registryListenerId);
        registryListenerId = -1;
    }
    CObject::releaseListeners();
}

int CDynListPresets::getActiveItem(int listId)
{
    return showBanks && listId == SessionListId ? activeProgram : -1;
}

int CDynListPresets::getSubListId(int listId, int index)
{
    if (listId == -1)
        return 0;
    return showBanks && listId == 0 ? index + 1 : -1;
}

void CDynListPresets::generateList(int listId, Strings& items)
{
    readBanksOnce();
    // The root is what a menu shows first: it shows what is stored now. The consumer asking is
    // about to show what this reads.
    if (listId == 0) {
        followStore(false, false);
        followStore(true, false);
    }
    if (!showBanks) {
        if (listId != 0 || sharedBanks.getCount() == 0)
            return;
        addPresetsToList(sharedBanks[0], 0, items);
        if (!userStoreName.isEmpty() && userBanks.getCount() > 0 && userBanks[0].getItemCount() > 0) {
            items.add(CTextWrapper::SeparatorLine);
            addPresetsToList(userBanks[0], 0, items);
        }
        return;
    }
    if (listId == 0) {
        items.add(CString("Session Bank"));
        items.add(CString("Factory ROM"));
        for (int k = 0; k < sharedBanks.getCount(); ++k)
            items.add(shownname::of(sharedBanks[k].name));
    } else if (listId == SessionListId || listId == FactoryListId) {
        if (registryListenerId == -1)
            return;
        const Strings& names = listId == SessionListId ? programNames : factoryPresetNames;
        for (int i = 0; i < names.getCount(); ++i)
            items.add(shownname::of(extractPresetName(names[i])));
    } else if (listId >= FirstBankListId && listId - FirstBankListId < sharedBanks.getCount()) {
        addPresetsToList(sharedBanks[listId - FirstBankListId], listId, items);
    } else {
        items.clear();
        items.add(CString("Invalid list identifier ") + CString::itos(listId));
        touchListItem(listId, 0).isDisabled = true;
    }
}

void CDynListPresets::addPresetsToList(CAudioPresetBank& bank, int listId, Strings& items)
{
    for (int i = 0; i < bank.getItemCount(); ++i) {
        CString text = shownname::of(extractPresetName(bank[i].name));
        if (checkRoutingCompatibility &&
            !CAudioParamRegistry::isRoutingPresetCompatible(bank[i].items, midSide, sidechain)) {
            touchListItem(listId, items.getCount()).isDisabled = true;
            text = CString("(n/a) ") + text;
        }
        items.add(text);
    }
}

CString CDynListPresets::extractPresetName(const CString& fullName)
{
    CString id;
    CString name;
    CAudioParamRegistry::separateIdAndName(fullName, id, name);
    return name;
}

void CDynListPresets::onRegistryAttach() {}

void CDynListPresets::onRegistryChange(bool isFactory, const CString& id, const CStructArray<CString, 32>& names,
                                       int current)
{
    registryId = id;
    // Held as the rows show them: a program's name may come from any state or file.
    Strings& held = isFactory ? factoryPresetNames : programNames;
    held.clear();
    for (int i = 0; i < names.getCount(); ++i)
        held.add(presetname::heldForShowing(names[i]));
    if (!isFactory)
        activeProgram = current;
    if (const long error = notifyDynListChange())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

long CDynListPresets::onActivatePreset(CAttributeMap& params)
{
    if (registryListenerId == -1)
        return 0;
    auto* listNode = params.findNode(CString("list-id"));
    auto* indexNode = params.findNode(CString("index"));
    const int listId = showBanks && listNode != nullptr ? listNode->value.getInt(0) : 0;
    const int index = indexNode != nullptr ? indexNode->value.getInt(0) : 0;
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return 0;
    if (showBanks && listId == SessionListId) {
        client->setCurrentProgram(registryListenerId, index);
        return 0;
    }
    if (showBanks && listId == FactoryListId) {
        client->activateFactoryPreset(registryListenerId, index);
        return 0;
    }
    CAudioPreset preset;
    CString lost;
    if (readSharedPreset(listId, index, preset, lost)) {
        // The engine takes only its registry's presets, and would drop another in silence.
        CString id;
        CString part;
        CAudioParamRegistry::separateIdAndName(preset.name, id, part);
        if (registryId.isEmpty() || id == registryId) {
            client->activatePreset(registryListenerId, preset, -1);
            return 0;
        }
        const CString quoted = "\"" + shownname::of(part) + "\"";
        lost = preset.name.findChar(':') < 0 ? "The preset " + quoted +
                                                   " belongs to no plug-in: its stored name does not begin with \"" +
                                                   registryId + ":\". Nothing was activated."
                                             : "The preset " + quoted + " belongs to another plug-in (\"" +
                                                   shownname::of(id) + "\"). Nothing was activated.";
    }
    if (!lost.isEmpty()) {
        CConsole::log(getFullName(), "Activate preset refused: %s", LoggedText(lost).get());
        return showMessage(CString("Activate preset"), lost);
    }
    return 0;
}

bool CDynListPresets::locateSharedPreset(int listId, int index, const CString*& key, int& bank, int& at) const
{
    if (sharedBanks.getCount() == 0 || index < 0)
        return false;
    key = &storeName;
    at = index;
    if (showBanks) {
        bank = listId - FirstBankListId;
        return bank >= 0 && bank < sharedBanks.getCount() && index < sharedBanks[bank].getItemCount();
    }
    bank = 0;
    if (listId != 0)
        return false;
    const int n = sharedBanks[0].getItemCount();
    if (index < n)
        return true;
    // The separator line stands between the two banks.
    key = &userStoreName;
    at = index - n - 1;
    return userBanks.getCount() > 0 && at >= 0 && at < userBanks[0].getItemCount();
}

CAudioPreset* CDynListPresets::findSharedPreset(int listId, int index)
{
    readBanksOnce();
    const CString* key = nullptr;
    int bank = 0;
    int at = 0;
    if (!locateSharedPreset(listId, index, key, bank, at))
        return nullptr;
    return key == &storeName ? &sharedBanks[bank][at] : &userBanks[bank][at];
}

bool CDynListPresets::readSharedPreset(int listId, int index, CAudioPreset& out, CString& lost)
{
    readBanksOnce();
    const CString* key = nullptr;
    int bank = 0;
    int at = 0;
    if (!locateSharedPreset(listId, index, key, bank, at))
        return false;
    const bool isUser = key == &userStoreName;
    const CAudioPresetBank::CBankList& banks = isUser ? userBanks : sharedBanks;
    const CPresetManagerPick::CListPrints& prints = isUser ? userPrints : sharedPrints;
    // The row clicked names the preset shown there; where the store holds it now is found by what
    // it is. Without banks the list shows one bank, whatever it is named.
    CPresetManagerPick picked(bank, at, !showBanks);
    // Activated for its content: any preset alike it in every byte will do.
    picked.takeAnyAlike();
    picked.mark(banks, &prints);
    followStore(isUser, true);
    picked.find(banks, &prints);
    const CString ending(" Nothing was activated; the menu now shows what is stored.");
    // Settings changed since they were shown are not the ones the user picked.
    lost = picked.lostText(false, true, showBanks);
    if (!lost.isEmpty()) {
        lost += ending;
        return false;
    }
    const CAudioPreset& shown = banks[picked.getBank()][picked.getPreset()];
    const bool isRead =
        CAudioPresetBank::readStoredPreset(store(), *key, picked.getBank(), picked.getPreset(), shown.name, out);
    // The pick's reading of the list is let go as the list's own was.
    CAppData::CSharedBlock none;
    storeread::release(store(), *key, none);
    if (isRead)
        return true;
    lost = "The preset \"" + shownname::of(extractPresetName(shown.name)) +
           "\" could not be read from the stored presets." + ending;
    return false;
}

bool CDynListPresets::followStore(bool isUser, bool isTold)
{
    const CString& key = isUser ? userStoreName : storeName;
    if (key.isEmpty() || isUnread)
        return false;
    bool isReplaced = false;
    if (store().isCurrentBlock(key, isUser ? userRead : sharedRead, CAudioPresetBank::ListTag,
                               CAudioPresetBank::MaxListFormBytes, isReplaced))
        return false;
    bool isTaken = false;
    if (const long error = readBanks(key, isUser, isReplaced, isTaken))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (isTaken && isTold)
        if (const long error = notifyDynListChange())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return isTaken;
}

long CDynListPresets::onSharedBanksUpdate()
{
    // Lists never shown stay unread; whoever generates them next reads what is stored then.
    if (isUnread) {
        if (const long error = notifyDynListChange())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (const long error = loadSharedBanks(storeName, false, false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (const long error = loadSharedBanks(userStoreName, true, false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return 0;
}

void CDynListPresets::readBanksOnce()
{
    if (!isUnread)
        return;
    isUnread = false;
    bool isTaken = false;
    for (const bool isUser : {false, true}) {
        const CString& key = isUser ? userStoreName : storeName;
        if (key.isEmpty())
            continue;
        // The editor's first look at the store: what a writer killed mid-write left goes, unless a
        // live writer holds the lock (and so its temporary file).
        CAppDataLock lock;
        lock.assign(&store(), key);
        lock.clearLeftTemporaries();
        // The cache holds what this process read or wrote; another process may have written since.
        if (const long error = readBanks(key, isUser, store().isChangedOnDisk(key), isTaken))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
}

long CDynListPresets::loadSharedBanks(const CString& name, bool isUser, bool forceReload)
{
    bool isTaken = false;
    if (const long error = readBanks(name, isUser, forceReload, isTaken))
        return error;
    if (!isTaken)
        return 0;
    if (const long error = notifyDynListChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynListPresets::readBanks(const CString& name, bool isUser, bool forceReload, bool& isTaken)
{
    if (name.isEmpty())
        return 0;
    // What readers of other stores let go of is given back before this one inflates.
    CMemoryArenaScope::releaseFreeMemory();
    CAppData::CSharedBlock block;
    storeread::prepare(store(), name);
    const CAppData::EDataState state = CAudioPresetBank::readStore(store(), name, forceReload, block);
    if (state == CAppData::EDataState::Damaged)
        reportDamage(name, false);
    else if (state == CAppData::EDataState::Unreadable)
        reportUnreadable(name);
    // Also a block that does not read: it is not read again until the store holds another.
    (isUser ? userRead : sharedRead) = block;
    if (block == nullptr || block->getCapacity() == 0)
        return 0;
    // Only what the rows show: the names as shown, and the items the routing check reads.
    const CAudioPreset::ItemFilter keep = checkRoutingCompatibility ? CAudioPreset::ItemFilter([](const CString& key) {
        return key == "ms-pairs" || key == "sidechain" || key == "sidechain-mute";
    })
                                                                    : CAudioPreset::ItemFilter();
    const long importError = storeread::readForShowing(store(), name, block, isUser ? userBanks : sharedBanks,
                                                       isUser ? userSpare : sharedSpare, {keep, true},
                                                       isUser ? userPrints : sharedPrints);
    if (const long error = importError) {
        // Not when the block came from the cache after the file did not read: that damage is told.
        if (state == CAppData::EDataState::Read)
            reportDamage(name, true);
        return LUMO_ERROR(error, getFullName(), "@lumostr_CDynListPresets_loadSharedBanks_Damaged Bank list '%1' "
                                                "could not be read; the banks loaded before stay.",
                          name);
    }
    isTaken = true;
    return 0;
}

void CDynListPresets::reportDamage(const CString& name, bool isBlockRead)
{
    // The store set a file that did not read aside itself and left the copy's name for one window
    // to tell; banks that did not read in a block that did are set aside here, as the preset
    // manager does. Another reader may have told the user already: then there is no name.
    CString reason;
    const CString kept = isBlockRead ? store().moveAside(name) : store().takeSetAsideNotice(name, &reason);
    if (!isBlockRead && kept.isEmpty())
        return;
    // The list is being built for a menu now: the message waits until it is shown.
    CAttributeMap params;
    params[CString("kept")] = kept;
    params[CString("reason")] = reason;
    runEventBridged(getFullName(), CString("damaged-store"), params);
}

void CDynListPresets::reportUnreadable(const CString&)
{
    // Told once shown, with every other stored file met until then: the list may be built for a
    // menu now, and readers met later in the same opening join the one window.
    CAttributeMap params;
    params[CString("unreadable")] = 1;
    runEventBridged(getFullName(), CString("damaged-store"), params);
}

long CDynListPresets::onDamagedStore(CAttributeMap& params)
{
    if (paramBool(params, "unreadable")) {
        const CString text = unreadablestore::takeMessage();
        if (text.isEmpty())
            return 0;
        CConsole::log(getFullName(), "Stored files not read: %s", LoggedText(text).get());
        return showMessage(CString(unreadablestore::Title), text);
    }
    const CString kept = paramString(params, "kept");
    const damagedstore::EList list = damagedstore::listOf(kept);
    return showMessage(CString(damagedstore::titleOf(list)),
                       damagedstore::messageText(kept, damagedstore::EStoreState::Untouched, CString(),
                                                 paramString(params, "reason"), list));
}

long CDynListPresets::showMessage(const CString& title, const CString& text)
{
    auto* owner = dynamic_cast<CView*>(getParent());
    if (owner == nullptr)
        return 0;
    CAttributeMap message;
    message[CString("is-popup-toggle-always-create")] = 1;
    message[CString("popup-tag")] = CString("ui:win-message");
    message[CString("title")] = title;
    message[CString("title-message")] = shownname::plainMessage(text);
    message[CString("owner-window")] = owner->getRootView() != nullptr ? owner->getRootView()->getFullName()
                                                                        : owner->getFullName();
    if (const long error = owner->runEvent(CString("popup-toggle"), message))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CDynListPresets::postSharedBanksUpdate()
{
    CAttributeMap params;
    runEventBridged(getFullName(), CString("shared-banks-update"), params);
}

} // namespace lumo
