#include "CQuickPresetSelector.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CConsole.h"
#include "CFileDialog.h"
#include "CMemoryArenaScope.h"
#include "CParamBridge.h"
#include "CPresetChecker.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "FileFailureText.h"
#include "LoggedText.h"
#include "PresetShownName.h"
#include "RefusedFileText.h"
#include "ShownName.h"
#include "StoreReadRelease.h"
#include "UnreadableStoreMessage.h"
#include "ViewHandlers.h"
#include "WholeNumberText.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CQuickPresetSelector")

namespace lumo {

namespace {

CString quickPresetName(const CString& fullName)
{
    CString id;
    CString name;
    CAudioParamRegistry::separateIdAndName(fullName, id, name);
    return name;
}

} // namespace

CObject* CQuickPresetSelector::create()
{
    return new CQuickPresetSelector;
}

void CQuickPresetSelector::registerHandlers(CObjectHandlers& handlers)
{
    CButton::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using C = CQuickPresetSelector;
    handlers.regAttribute(CString("forced-title"), &Forward::attr<C, &C::attrForcedTitle>);
    handlers.regAttribute(CString("forced-title-filter"), &Forward::attr<C, &C::attrForcedTitleFilter>);
    handlers.regEvent(CString("load-preset"), &Forward::plain<C, &C::onLoadPreset>);
    handlers.regEvent(CString("perform-load-preset"), &Forward::params<C, &C::onPerformLoadPreset>);
    handlers.regEvent(CString("perform-save-preset"), &Forward::params<C, &C::onPerformSavePreset>);
    handlers.regEvent(CString("save-preset"), &Forward::plain<C, &C::onSavePreset>);
    handlers.regEvent(CString("shared-banks-update"), &Forward::plain<C, &C::onSharedBanksUpdate>);
    handlers.regEvent(CString("tell-unreadable"), &Forward::plain<C, &C::onTellUnreadable>);
}

CQuickPresetSelector::CQuickPresetSelector() : mainListListener(this), userListListener(this) {}

CQuickPresetSelector::~CQuickPresetSelector()
{
    mainListListener.setUpdateNotifier(nullptr, nullptr);
    userListListener.setUpdateNotifier(nullptr, nullptr);
    interfaceClient.reset();
    // The drop-down closes with its window: what it read of the stores goes back to the system,
    // so that the next reader of another store inflates into it.
    mainBanks.setItemCount(0);
    userBanks.setItemCount(0);
    mainSpare.setItemCount(0);
    userSpare.setItemCount(0);
    for (const CString* key : {&mainKey, &userKey})
        if (!key->isEmpty())
            store().letGo(*key);
    CMemoryArenaScope::releaseFreeMemory();
}

CAppData& CQuickPresetSelector::store() const
{
    return globalData ? static_cast<CAppData&>(AppDataGlobal) : static_cast<CAppData&>(AppDataLocal);
}

long CQuickPresetSelector::init()
{
    if (const long error = CButton::init())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindRequired(this, CString(), CString(), this, CString("interface-client"));
    // The title may come later (or never): the button stays usable without it.
    ignoreAbsent = true;
    titleParamId = registerUIParam(CString(TitleParam), true);
    globalData = getBoolAttribute(CString("is-global-data"));
    listenObject(getFullName(), CString("on-load-preset"), CString("perform-load-preset"));
    listenObject(getFullName(), CString("on-save-preset"), CString("perform-save-preset"));
    return 0;
}

long CQuickPresetSelector::initChilds()
{
    if (const long error = CButton::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& registry = getStringAttribute(CString("param-registry"));
    if (!registry.isEmpty())
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->listenRegistry(registry, this, registryListenerId);
    mainKey = getStringAttribute(CString("store-name"));
    userKey = getStringAttribute(CString("store-name-user"));
    if (!mainKey.isEmpty())
        mainListListener.setUpdateNotifier(&store(), &mainKey);
    if (!userKey.isEmpty())
        userListListener.setUpdateNotifier(&store(), &userKey);
    if (const long error = loadSharedBanks(mainKey, false, true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (const long error = loadSharedBanks(userKey, true, true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return updateTitle();
}

void CQuickPresetSelector::releaseListeners()
{
    mainListListener.setUpdateNotifier(nullptr, nullptr);
    userListListener.setUpdateNotifier(nullptr, nullptr);
    if (registryListenerId != -1) {
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->unlistenRegistry(registryListenerId);
        registryListenerId = -1;
    }
    CButton::releaseListeners();
}

// ---- The two lists ----

long CQuickPresetSelector::loadSharedBanks(const CString& key, bool isUser, bool forced)
{
    if (key.isEmpty())
        return 0;
    // What readers of other stores let go of is given back before this one inflates.
    CMemoryArenaScope::releaseFreeMemory();
    CAppData::CSharedBlock block;
    storeread::prepare(store(), key);
    const CAppData::EDataState state =
        store().getShared(key, block, CAudioPresetBank::ListTag, forced, CAudioPresetBank::MaxListFormBytes);
    // A list there that could not be opened or read is told once it is shown, naming the file,
    // with every other stored file met until then.
    if (state == CAppData::EDataState::Unreadable && !isUnreadableToTell) {
        isUnreadableToTell = true;
        CAttributeMap params;
        runEventBridged(getFullName(), CString("tell-unreadable"), params);
    }
    // Also a block that does not read: it is not read again until the store holds another.
    (isUser ? userRead : mainRead) = block;
    if (block == nullptr || block->getCapacity() == 0)
        return 0;
    // The menu shows names, held as it shows them: a pick reads its preset's items from the store.
    const CAudioPreset::ItemFilter none;
    const long importError = storeread::readForShowing(store(), key, block, isUser ? userBanks : mainBanks,
                                                       isUser ? userSpare : mainSpare, {none, true},
                                                       isUser ? userPrints : mainPrints);
    if (const long error = importError)
        return LUMO_ERROR(error, getFullName(),
                          "@lumostr_CQuickPresetSelector_loadSharedBanks_Damaged Preset list '%1' could not be read; "
                          "the presets shown before stay.",
                          key);
    return updatePresetList(isUser);
}

long CQuickPresetSelector::updatePresetList(bool isUser)
{
    const CAudioPresetBank::CBankList& banks = isUser ? userBanks : mainBanks;
    Strings& names = isUser ? userNames : mainNames;
    Strings fresh;
    // A list stored without a bank shows nothing rather than names that pick nothing.
    if (banks.getCount() > 0)
        for (int i = 0; i < banks[0].getItemCount(); ++i)
            fresh.add(quickPresetName(banks[0][i].name));
    // Every change of either stored list reloads both: the list whose names stay as they were
    // announces nothing, so an open drop-down is not rebuilt for another list's write or for a
    // write that failed to read. A pick reads the bank itself, never these names.
    bool same = fresh.getCount() == names.getCount();
    for (int i = 0; same && i < fresh.getCount(); ++i)
        same = fresh[i] == names[i];
    if (same)
        return 0;
    names = fresh;
    clearListItems();
    if (const long error = sendEvent(CString("dynamic-list-updated"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CQuickPresetSelector::onTellUnreadable()
{
    isUnreadableToTell = false;
    // Another reader may have told it already.
    const CString text = unreadablestore::takeMessage();
    if (text.isEmpty())
        return 0;
    CConsole::log(getFullName(), "Stored files not read: %s", LoggedText(text).get());
    showError(text, CString(unreadablestore::Title), false);
    return 0;
}

void CQuickPresetSelector::postSharedBanksUpdate()
{
    CAttributeMap params;
    runEventBridged(getFullName(), CString("shared-banks-update"), params);
}

long CQuickPresetSelector::onSharedBanksUpdate()
{
    if (const long error = loadSharedBanks(mainKey, false, false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (const long error = loadSharedBanks(userKey, true, false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return 0;
}

void CQuickPresetSelector::generateList(int listId, Strings& items)
{
    if (listId != 0)
        return;
    // The names stay whole (a step finds the title among them); a row shows what a menu holds.
    for (int i = 0; i < mainNames.getCount(); ++i)
        items.add(shownname::of(mainNames[i]));
    if (userNames.getCount() == 0)
        return;
    items.add(CTextWrapper::SeparatorLine);
    for (int i = 0; i < userNames.getCount(); ++i)
        items.add(shownname::of(userNames[i]));
}

long CQuickPresetSelector::getListItemAttrs(int listId, int item, CMap<CString, CString>& attrs)
{
    attrs.clear();
    if (listId != 0 || item < 0)
        return 0;
    const int mainCount = mainNames.getCount();
    if (item < mainCount) {
        attrs[CString("selected-list")] = CString(MainListName);
        attrs[CString("selected-index")] = CString::itos(item);
    } else {
        // The separator line takes one place.
        attrs[CString("selected-list")] = CString(UserListName);
        attrs[CString("selected-index")] = CString::itos(item - mainCount - 1);
    }
    return 0;
}

// ---- Choosing ----

bool CQuickPresetSelector::titleText(CString& out) const
{
    CUIParam* title = getUIParam(titleParamId);
    if (title == nullptr)
        return false;
    title->getStringValue(0, out, 0, -1, 0);
    return true;
}

long CQuickPresetSelector::onPopupResult(CAttributeMap& params)
{
    if (const long error = CButton::onPopupResult(params))
        return LUMO_ERROR_PASS(error, getFullName());
    CUIParam* title = getUIParam(titleParamId);
    if (title == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CQuickPresetSelector_onPopupResult_NoParam No 'title' parameter.");
    const bool isUser = paramString(params, "selected-list") == UserListName;
    CAudioPresetBank::CBankList& banks = isUser ? userBanks : mainBanks;
    if (registryListenerId == -1 || banks.getCount() == 0)
        return 0;
    int index = -1;
    if (!parseWholeNumber(paramString(params, "selected-index"), index) || index < 0 || index >= banks[0].getItemCount())
        return 0;
    CParamBridge* bridge = title->getBridge();
    const int group = title->isActive() && bridge != nullptr && bridge->isSingleGroup() ? -1 : title->getGroup();
    CAudioPreset preset;
    CString lost;
    if (!readPickedPreset(isUser, index, preset, lost)) {
        CConsole::log(getFullName(), "Preset refused: %s", LoggedText(lost).get());
        showError(lost, CString("Preset"), false);
        return 0;
    }
    // A list is data like a file (another editor, another machine's folder): what the check
    // refuses is never activated, so neither the engine nor the store sees it.
    if (const long refused = checkPreset(preset)) {
        CString reason;
        isError(LUMO_ERROR_PASS(refused, getFullName()), reason, false);
        const CString told =
            "'" + shownname::of(quickPresetName(preset.name)) + "' cannot be used, and nothing was changed.";
        CConsole::log(getFullName(), "Preset refused: %s %s", LoggedText(told).get(),
                      LoggedText(reason.trim()).get());
        showError(told + "\n" + reason.trim(), CString("Preset"), false);
        return 0;
    }
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->activatePreset(registryListenerId, preset, group);
    return 0;
}

bool CQuickPresetSelector::readPickedPreset(bool isUser, int index, CAudioPreset& out, CString& lost)
{
    const CString& key = isUser ? userKey : mainKey;
    const CAudioPresetBank::CBankList& banks = isUser ? userBanks : mainBanks;
    const CPresetManagerPick::CListPrints& prints = isUser ? userPrints : mainPrints;
    // The row picked names the preset shown there; where the store holds it now is found by what
    // it is. The list is its first bank, whatever it is named.
    CPresetManagerPick picked(0, index, true);
    // Activated for its content: any preset alike it in every byte will do.
    picked.takeAnyAlike();
    picked.mark(banks, &prints);
    bool isReplaced = false;
    if (!store().isCurrentBlock(key, isUser ? userRead : mainRead, CAudioPresetBank::ListTag,
                                CAudioPresetBank::MaxListFormBytes, isReplaced))
        if (const long error = loadSharedBanks(key, isUser, isReplaced))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    picked.find(banks, &prints);
    // Settings changed since they were shown are not the ones the user picked.
    lost = picked.lostText(false, true, false);
    if (!lost.isEmpty()) {
        lost += " Nothing was changed.";
        return false;
    }
    const CString shown = banks[0][picked.getPreset()].name;
    const bool isRead = CAudioPresetBank::readStoredPreset(store(), key, 0, picked.getPreset(), shown, out);
    // The pick's reading of the list is let go as the list's own was.
    CAppData::CSharedBlock none;
    storeread::release(store(), key, none);
    if (isRead)
        return true;
    lost = "'" + shownname::of(quickPresetName(shown)) +
           "' is no longer in its list as shown, or the list cannot be read: nothing was changed.";
    return false;
}

long CQuickPresetSelector::selectNextItem(int step, bool combineChanges)
{
    const int mainCount = mainNames.getCount();
    const int count = mainCount + userNames.getCount();
    CString current;
    if (!titleText(current))
        return LUMO_ERROR(0, getFullName(), "@lumostr_CQuickPresetSelector_selectNextItem_NoParam No 'title' parameter.");
    if (count == 0)
        return 0;
    auto entry = [&](int i) -> const CString& { return i < mainCount ? mainNames[i] : userNames[i - mainCount]; };
    // The names are held as the menu shows them.
    current = presetname::shown(current);
    int position = 0;
    if (lastIndex >= 0 && lastIndex < count && entry(lastIndex) == current) {
        position = lastIndex;
    } else {
        lastIndex = 0;
        for (int i = 0; i < count; ++i)
            if (entry(i) == current) {
                position = i;
                break;
            }
    }
    int next = position + step;
    if (next < 0)
        next = count - 1;
    else if (next >= count)
        next = 0;
    lastIndex = next;
    CAttributeMap params;
    params[CString("index")] = next;
    params[CString("combine-changes")] = combineChanges ? 1 : 0;
    params[CString("selected-list")] = CString(next < mainCount ? MainListName : UserListName);
    params[CString("selected-index")] = CString::itos(next < mainCount ? next : next - mainCount);
    if (const long error = runEvent(CString("popup-result"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Title ----

bool CQuickPresetSelector::matchesWildcard(const CString& text, const CString& pattern)
{
    const CString t = text.convertToASCII();
    const CString p = pattern.convertToASCII();
    const char* s = t.getASCIIPtr();
    const char* w = p.getASCIIPtr();
    // Greedy with one back-track point: the last "*" seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s != 0) {
        if (*w == '*') {
            star = w++;
            resume = s;
        } else if (*w != 0 && (*w == '?' || *w == *s)) {
            ++w;
            ++s;
        } else if (star != nullptr) {
            w = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*w == '*')
        ++w;
    return *w == 0;
}

long CQuickPresetSelector::updateTitle()
{
    const CString& forced = getStringAttribute(CString("forced-title"));
    CString text;
    CString shown = forced;
    if (titleText(text)) {
        if (forced.isEmpty() || !matchesWildcard(text, getStringAttribute(CString("forced-title-filter"))))
            shown = shownname::of(text);
    }
    if (const long error = setAttribute(CString("title"), shown, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CQuickPresetSelector::attrForcedTitle(CAttribute&)
{
    return updateTitle();
}

long CQuickPresetSelector::attrForcedTitleFilter(CAttribute&)
{
    return updateTitle();
}

long CQuickPresetSelector::handleUIParam(const CUIParamChangeData& change)
{
    if (const long error = CButton::handleUIParam(change))
        return LUMO_ERROR_PASS(error, getFullName());
    if (change.slot == titleParamId)
        if (const long error = updateTitle())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Files ----

long CQuickPresetSelector::openPresetDialog(bool isSave)
{
    CFileDialog::CCreateDialogParams request;
    request.mode = isSave ? CFileDialog::ModeSave : CFileDialog::ModeOpen;
    request.fileTypes[getStringAttribute(CString("preset-file-ext"))] = getStringAttribute(CString("preset-file-descr"));
    request.folderKey = getStringAttribute(CString("preset-file-defpath"));
    request.resultEvent = CString(isSave ? "on-save-preset" : "on-load-preset");
    // A file is named after the preset as the title shows it: a name of thousands of characters
    // from a file is no name a folder takes.
    if (isSave && titleText(request.fileName))
        request.fileName = shownname::typed(shownname::of(request.fileName));
    if (const long error = CFileDialog::createDialog(this, request))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CQuickPresetSelector::onLoadPreset()
{
    return openPresetDialog(false);
}

long CQuickPresetSelector::onSavePreset()
{
    return openPresetDialog(true);
}

long CQuickPresetSelector::onPerformLoadPreset(CAttributeMap& params)
{
    const CString fileName = paramString(params, "filename");
    if (fileName.isEmpty())
        return 0;
    CAudioPreset preset;
    CRecordFileRefusal why;
    // Told in the words of what the selector holds: a colour scheme is no "preset" to the user.
    const CString kind = CPresetChecker::kindWith(*this);
    const long error = preset.load(paramString(params, "path") + fileName, why);
    if (error != 0) {
        // The user is told first; a read error is still handed on for the log.
        refuseLoad(fileName, why.text(false, kind));
        return LUMO_ERROR_PASS(error, getFullName());
    }
    if (!isOwnKind(preset)) {
        why.why = CRecordFileRefusal::EWhy::Foreign;
        return refuseLoad(fileName, why.text(false, kind));
    }
    if (const long refused = CPresetChecker::checkWith(*this, preset)) {
        CString reason;
        isError(LUMO_ERROR_PASS(refused, getFullName()), reason, false);
        return refuseLoad(fileName, "This " + kind + " cannot be used, and nothing was loaded.\n" + reason.trim());
    }
    // The engine reads every item before any parameter takes one, so a preset it refuses changed
    // nothing: its items did not read.
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client != nullptr && !client->activatePreset(registryListenerId, preset, -1)) {
        why.why = CRecordFileRefusal::EWhy::Damaged;
        return refuseLoad(fileName, why.text(false, kind));
    }
    return 0;
}

long CQuickPresetSelector::refuseLoad(const CString& fileName, const CString& why)
{
    // Named for what the selector holds, as its window is.
    const CString kind = CPresetChecker::kindWith(*this);
    CConsole::log(getFullName(), "%s file load refused: %s", kind == "preset" ? "Preset" : "Colour scheme",
                  LoggedText(refusedFileText(fileName, why)).get());
    CAttributeMap said;
    said[CString("title-message")] = shownname::plainMessage(refusedFileWindowText(fileName, why));
    if (const long shown = runCommand(CString("error-preset-load"), &said))
        echoErrorChain(LUMO_ERROR_PASS(shown, getFullName()));
    return 0;
}

long CQuickPresetSelector::onPerformSavePreset(CAttributeMap& params)
{
    const CString fileName = paramString(params, "filename");
    if (fileName.isEmpty())
        return 0;
    const int32_t id = nextRequestId++;
    CAction& action = pendingActions[id];
    action.isWriteToFile = true;
    action.fileName = paramString(params, "path") + fileName;
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->requestPreset(registryListenerId, id, false, -1, -1);
    return 0;
}

long CQuickPresetSelector::onRegistryPresetData(int requestId, const CAudioPreset& preset)
{
    auto* node = pendingActions.findNode(requestId);
    if (node == nullptr)
        return 0;
    const CAction action = node->value;
    // Answered either way: a failed write is reported, not retried by a later answer.
    pendingActions.erase(requestId);
    if (!action.isWriteToFile)
        return 0;
    CWriteSeqBuffer stream(1024);
    if (const long error = preset.exportData(stream))
        return LUMO_ERROR_PASS(error, getFullName());
    CBuffer<unsigned char, 48> data;
    stream.moveToBuffer(data);
    // The old file keeps its bytes unless the new one reached the disk whole.
    if (const long error = fileReplacer.replace(
            action.fileName, [&](COutputStream& out) { return out.writeCompressedData(data, CAudioPreset::FileTag); })) {
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        const CString text = "File write error. The " + CPresetChecker::kindWith(*this) + " was not saved: "
            + fileWriteFailureText(action.fileName) + ".";
        CConsole::log(getFullName(), "Preset file save refused: %s", LoggedText(text).get());
        showError(text + "\n" + shownname::inMessage(action.fileName), CString("Preset file save"), false);
    }
    return 0;
}

bool CQuickPresetSelector::isOwnKind(const CAudioPreset& preset) const
{
    if (registryId.isEmpty())
        return true;
    CString id, visible;
    CAudioParamRegistry::separateIdAndName(preset.name, id, visible);
    return id == registryId;
}

long CQuickPresetSelector::checkPreset(const CAudioPreset& preset) const
{
    // A stored name without an id, as a store written by hand or by another program holds it, is
    // told as such: "another kind" would send the user looking for one.
    if (!isOwnKind(preset) && preset.name.findChar(':') < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CQuickPresetSelector_checkPreset_NoId The preset belongs to no plug-in: its stored "
                          "name does not begin with \"%1:\".",
                          registryId);
    if (!isOwnKind(preset))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CQuickPresetSelector_checkPreset_OtherKind The preset is of another kind.");
    if (const long error = CPresetChecker::checkWith(*this, preset))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CQuickPresetSelector::onRegistryAttach() {}

void CQuickPresetSelector::onRegistryChange(bool, const CString& id, const CStructArray<CString, 32>&, int)
{
    registryId = id;
}

} // namespace lumo
