/*
 * Shows banks and presets in two text lists and turns events from the lists and buttons into
 * actions on them. Bank row 0 is the Session Bank, row 1 the Factory Bank, and shared bank n of
 * the store sits at row n + 2. The registry callbacks deliver program names and the store's
 * listener posts an event; onPresetUpdate rebuilds the rows from what is held and then sets the
 * buttons. Work that needs preset or bank data from the engine waits in pendingActions under its
 * request id. init must run before initChilds, which uses the client and store chosen there.
 */
#include "CPresetManager.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CConsole.h"
#include "CMemoryArenaScope.h"
#include "CMemoryReader.h"
#include "CParamGroupSelector.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"
#include "PresetShownName.h"
#include "ShownName.h"
#include "StoreReadRelease.h"
#include "UnreadableStoreMessage.h"

LUMO_SOURCE_FILE("Sources/UI/CPresetManager")

namespace lumo {

namespace {

// Shared by the static handlers below: 0 passes through untouched, an error gets one more link in
// its chain. The name stays empty because a static handler has none of its own to give.
long passOn(long error)
{
    return error != 0 ? LUMO_ERROR_PASS(error, CString()) : 0;
}

} // namespace

CObject* CPresetManager::create()
{
    return new CPresetManager;
}

void CPresetManager::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("bank-add"), &_onBankAdd);
    handlers.regEvent(CString("name-editor-shown"), &_onNameEditorShown);
    handlers.regEvent(CString("bank-can-rename"), &_onBankCanRename);
    handlers.regEvent(CString("bank-delete"), &_onBankDelete);
    handlers.regEvent(CString("bank-load"), &_onBankLoad);
    handlers.regEvent(CString("bank-picked"), &_onBankPicked);
    handlers.regEvent(CString("bank-rename"), &_onBankRename);
    handlers.regEvent(CString("bank-save"), &_onBankSave);
    handlers.regEvent(CString("perform-bank-load"), &_onPerformBankLoad);
    handlers.regEvent(CString("perform-bank-save"), &_onPerformBankSave);
    handlers.regEvent(CString("perform-preset-load"), &_onPerformPresetLoad);
    handlers.regEvent(CString("perform-preset-save"), &_onPerformPresetSave);
    handlers.regEvent(CString("preset-activate"), &_onPresetActivate);
    handlers.regEvent(CString("preset-add"), &_onPresetAdd);
    handlers.regEvent(CString("preset-can-rename"), &_onPresetCanRename);
    handlers.regEvent(CString("preset-delete"), &_onPresetDelete);
    handlers.regEvent(CString("preset-load"), &_onPresetLoad);
    handlers.regEvent(CString("preset-picked"), &_onPresetPicked);
    handlers.regEvent(CString("preset-rename"), &_onPresetRename);
    handlers.regEvent(CString("preset-replace"), &_onPresetReplace);
    handlers.regEvent(CString("preset-save"), &_onPresetSave);
    handlers.regEvent(CString("preset-set-default"), &_onPresetSetDefault);
    handlers.regEvent(CString("preset-update"), &_onPresetUpdate);
    handlers.regEvent(CString("shared-banks-update"), &_onSharedBanksUpdate);
}

long CPresetManager::_onBankAdd(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onAddPressed(true, params));
}

long CPresetManager::_onBankCanRename(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onBankCanRename());
}

long CPresetManager::_onBankDelete(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onBankDelete());
}

long CPresetManager::_onBankLoad(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onBankLoad());
}

long CPresetManager::_onBankPicked(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onBankPicked());
}

long CPresetManager::_onBankRename(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onBankRename());
}

long CPresetManager::_onBankSave(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onBankSave());
}

long CPresetManager::_onPerformBankLoad(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onPerformBankLoad(params));
}

long CPresetManager::_onPerformBankSave(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onPerformBankSave(params));
}

long CPresetManager::_onPerformPresetLoad(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onPerformPresetLoad(params));
}

long CPresetManager::_onPerformPresetSave(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onPerformPresetSave(params));
}

long CPresetManager::_onPresetActivate(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetActivate());
}

long CPresetManager::_onPresetAdd(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onAddPressed(false, params));
}

long CPresetManager::_onPresetCanRename(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetCanRename());
}

long CPresetManager::_onPresetDelete(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetDelete());
}

long CPresetManager::_onPresetLoad(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetLoad());
}

long CPresetManager::_onPresetPicked(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetPicked());
}

long CPresetManager::_onPresetRename(CObject* object, CParams& params)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetRename(params));
}

long CPresetManager::_onPresetReplace(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetReplace());
}

long CPresetManager::_onPresetSave(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetSave());
}

long CPresetManager::_onPresetSetDefault(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetSetDefault());
}

long CPresetManager::_onPresetUpdate(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onPresetUpdate());
}

long CPresetManager::_onSharedBanksUpdate(CObject* object)
{
    return passOn(static_cast<CPresetManager*>(object)->onSharedBanksUpdate());
}
CPresetManager::CPresetManager() : listListener(this) {}

CPresetManager::~CPresetManager()
{
    // The listener goes first, so that no store update is announced for a manager being taken
    // down.
    listListener.setUpdateNotifier(nullptr, nullptr);
    interfaceClient.reset();
    // The manager closes with its window: what it read of its store goes back to the system, so
    // that the next reader of another store inflates into it.
    const bool hasRead = sharedBanks.getCount() > 0 || !readBlock.expired();
    // Emptied after hasRead was worked out from its count, and before the store lets go and free
    // memory is released: banks still held here would keep their memory in use.
    sharedBanks.setItemCount(0);
    if (hasRead && !storeName.isEmpty()) {
        bankStore().letGo(storeName);
        CMemoryArenaScope::releaseFreeMemory();
    }
}

// The choice rests on isGlobalData, which init reads from its attribute. The listener, the lock
// and the bank reads go through here and so work on the same store; the remembered selection does
// not, it is read from the local store.
CAppData& CPresetManager::bankStore() const
{
    return isGlobalData ? static_cast<CAppData&>(AppDataGlobal) : static_cast<CAppData&>(AppDataLocal);
}

CAudioInterfaceClient* CPresetManager::client()
{
    // Null while no registry is listened to, so callers need one check for both a missing registry
    // and a missing client.
    return registryListenerId != -1 ? interfaceClient.get() : nullptr;
}

long CPresetManager::init()
{
    if (const long error = CWinDrag::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isCheckRouting = getBoolAttribute(CString("is-check-routing-compatibility"));
    isMidSide = getBoolAttribute(CString("is-mid-side"));
    isSidechain = getBoolAttribute(CString("is-sidechain"));
    interfaceClient.bindByAttr(this, CString("interface-client"), CString(), this);
    cptr<CParamGroupSelector*> selector;
    if (const long error = findObjectByAttr(selector, CString("group-selector"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    groupSelector = selector.get();
    isGlobalData = getBoolAttribute(CString("is-global-data"));
    // The manager listens to itself: an event sent under its own name, such as "on-bank-load",
    // comes back as "perform-bank-load" and reaches onPerformBankLoad.
    const CString self = getFullName();
    listenObject(self, CString("on-bank-load"), CString("perform-bank-load"));
    listenObject(self, CString("on-bank-save"), CString("perform-bank-save"));
    listenObject(self, CString("on-preset-load"), CString("perform-preset-load"));
    listenObject(self, CString("on-preset-save"), CString("perform-preset-save"));
    return 0;
}

long CPresetManager::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The attributes hold paths below the manager, hence the leading dot. The bank list may be
    // absent, and then the manager works on shared bank 0 alone; without a preset list it cannot
    // start.
    bankList = dynamic_cast<CTextView*>(findObject(CString(".") + getStringAttribute(CString("bank-list-path"))));
    presetList = dynamic_cast<CTextView*>(findObject(CString(".") + getStringAttribute(CString("preset-list-path"))));
    if (presetList == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CPresetManager_initChilds_NoPresetList No preset list view found.");
    const CString presetName = presetList->getFullName();
    listenObject(presetName, CString("selected-paragraph-changed"), CString("preset-picked"));
    listenObject(presetName, CString("paragraph-dbl-clicked"), CString("preset-activate"));
    listenObject(presetName, CString("paragraph-text-changed"), CString("preset-rename"));
    listenObject(presetName, CString("editbox-shown"), CString("name-editor-shown"));
    if (bankList != nullptr) {
        const CString bankName = bankList->getFullName();
        listenObject(bankName, CString("editbox-shown"), CString("name-editor-shown"));
        listenObject(bankName, CString("selected-paragraph-changed"), CString("bank-picked"));
        listenObject(bankName, CString("paragraph-text-changed"), CString("bank-rename"));
    }
    static const char* const bankButtons[] = { "add", "delete", "load", "save" };
    static const char* const presetButtons[] = { "add", "delete", "replace", "load", "save", "activate", "set-default" };
    const CString bankPrefix = CString(".") + getStringAttribute(CString("bank-buttons-path")) + ".";
    const CString presetPrefix = CString(".") + getStringAttribute(CString("preset-buttons-path")) + ".";
    // The names must stand in the order of EButton: with i = 2 the preset loop fills PresetAdd + 2
    // with "replace". A button not found stays null and is skipped by joinAddPressToHold and
    // updateButtons.
    for (int i = 0; i < 4; ++i)
        buttons[BankAdd + i] = dynamic_cast<CView*>(findObject(bankPrefix + bankButtons[i]));
    for (int i = 0; i < 7; ++i)
        buttons[PresetAdd + i] = dynamic_cast<CView*>(findObject(presetPrefix + presetButtons[i]));
    const CString& registry = getStringAttribute(CString("param-registry"));
    // Asked for after the lists are looked up, because the registry's names arrive in
    // onRegistryChange, which rebuilds their rows.
    if (!registry.isEmpty())
        if (CAudioInterfaceClient* found = interfaceClient.get())
            found->listenRegistry(registry, this, registryListenerId);
    storeName = getStringAttribute(CString("store-name"));
    if (!storeName.isEmpty())
        listListener.setUpdateNotifier(&bankStore(), &storeName);
    storeLock.assign(&bankStore(), storeName);
    // Only a writer killed mid-write leaves a temporary file: the lock tells it is no live one's.
    if (const int cleared = storeLock.clearLeftTemporaries())
        CConsole::log(getFullName(), "Removed %d temporary file(s) of '%s' that an interrupted write left.", cleared,
                      storeName.convertToASCII().getASCIIPtr());
    // The remembered selection is read first: a file of it that cannot be read is named in the
    // one window that tells of the banks' own.
    const CString remembered = bankList != nullptr ? AppDataLocal.getString(CString(SelectionKey), CString())
                                                   : CString();
    // The store's cache holds the list as its file is unless another process replaced it: read
    // again only then, which spares the opening a second inflation of the whole list.
    if (const long error = loadSharedBanks(!storeName.isEmpty() && bankStore().isChangedOnDisk(storeName)))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // The banks read: the selection's file, when it alone could not be read, is told now.
    if (CString file, why; bankList != nullptr && (AppDataLocal.getUnreadable(CString(SelectionKey), file, why) ||
                                                    unreadablestore::isWaiting()))
        reportUnreadableStore();
    // The rows are built before the remembered selection is restored, so that there are rows to
    // select.
    if (const long error = onPresetUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    if (bankList != nullptr)
        if (const long error = restoreSelectedBankAndPreset(remembered))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CPresetManager::releaseListeners()
{
    // Saved first, while the lists still hold their selection and the registry is still listened
    // to.
    if (bankList != nullptr && presetList != nullptr)
        storeSelectedBankAndPreset();
    listListener.setUpdateNotifier(nullptr, nullptr);
    if (registryListenerId != -1) {
        if (CAudioInterfaceClient* found = interfaceClient.get())
            found->unlistenRegistry(registryListenerId);
        registryListenerId = -1;
    }
    CObject::releaseListeners();
}

long CPresetManager::onAddPressed(bool isBank, CParams& params)
{
    // Both conditions count: joinAddPressToHold marked this press, and the hold is still on. The
    // mark is cleared in either case, so it serves one press and the next add runs normally unless
    // it is marked again.
    const bool isJoined = isHoldingNameKeys && isAddPressJoined;
    isAddPressJoined = false;
    if (!isJoined)
        return isBank ? onBankAdd(params) : onPresetAdd(params);
    // The add before it still waits for its name editor: a second add now would have its row
    // selected before that editor opens, which would open on the wrong row and take the keys
    // from the one the user types for. The press belongs to the add under way, and the keyboard
    // comes back to the manager with what was typed so far.
    CWindowSharedData* manager = getWindowManager();
    CWindowRenderer* window = getWindowRenderer();
    if (manager == nullptr || window == nullptr)
        return 0;
    if (const long error = manager->setFocusedView(window, this, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Tells whether the view just clicked is one of the two add buttons or lies inside one, and if so
// marks the press for onAddPressed.
bool CPresetManager::joinAddPressToHold()
{
    CWindowSharedData* manager = getWindowManager();
    if (manager == nullptr)
        return false;
    const CString& pressed = manager->getClickedViewName();
    for (const EButton which : {BankAdd, PresetAdd}) {
        if (buttons[which] == nullptr)
            continue;
        const CString name = buttons[which]->getFullName();
        // The dot keeps a mere common beginning from matching: for a button "x.add" a click on
        // "x.add.icon" counts, one on "x.address" does not.
        if (pressed == name || (pressed.getLength() > name.getLength() && pressed.find(name + ".") == 0)) {
            isAddPressJoined = true;
            return true;
        }
    }
    return false;
}

void CPresetManager::postSharedBanksUpdate()
{
    CAttributeMap params;
    runEventBridged(getFullName(), CString("shared-banks-update"), params);
}

// ---------------------------------------------------------------------------------------------
// Rows and selection
// ---------------------------------------------------------------------------------------------

CString CPresetManager::extractPresetName(const CString& name)
{
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(name, id, part);
    return part;
}

int CPresetManager::rowLength(const CTextView* list)
{
    // An attribute of 0 or less, like a missing list, gives the menu length.
    const int most = list != nullptr ? list->getIntAttribute(CString("max-paragraph-length")) : 0;
    return most > 0 ? most : shownname::MenuLength;
}

// Adds to rows without clearing them, one row per preset in bank order, so that a row's number is
// the preset's index. An index without a bank adds nothing.
void CPresetManager::getSharedBankPresetValues(int index, Strings& rows) const
{
    if (!hasSharedBank(index))
        return;
    const CAudioPresetBank& bank = sharedBanks[index];
    for (int i = 0; i < bank.getItemCount(); ++i)
        rows.add(sharedPresetRow(bank[i], bank[i].name));
}

CString CPresetManager::sharedPresetRow(const CAudioPreset& preset, const CString& storedName) const
{
    const int length = rowLength(presetList);
    const CString name = extractPresetName(storedName);
    // The mark "(n/a) " is put before the cut and takes 6 characters of the row's length;
    // DisabledPrefix is put on after it, so the cut cannot touch it.
    if (isCheckRouting && !CAudioParamRegistry::isRoutingPresetCompatible(preset.items, isMidSide, isSidechain))
        return CTextWrapper::DisabledPrefix + shownname::of("(n/a) " + presetname::shown(name), length);
    return shownname::of(presetname::shown(name), length);
}

// Gives the list the full name behind a row that may show it cut. The row is traced back to its
// source first: in the bank list row 5 is shared bank 3, in the preset list the selected bank
// decides which names are looked at.
void CPresetManager::giveWholeName(CTextView* list, int row) const
{
    if (list == nullptr || row < 0)
        return;
    CString shown, whole;
    if (list == bankList) {
        if (!hasSharedBank(row - 2))
            return;
        const CString name = storedWholeName(row - 2, -1, sharedBanks[row - 2].name);
        shown = shownname::of(name, rowLength(bankList));
        whole = shownname::marked(name);
    } else {
        // Without a bank list the value 2 stands for the first shared bank, as 2 - 2 is 0.
        const int b = bankList != nullptr ? getSelectedBankRow() : 2;
        if (b == 0 && row < programNames.getCount()) {
            const CString name = extractPresetName(programNames[row]);
            shown = shownname::of(name, rowLength(presetList));
            whole = shownname::marked(name);
        } else if (b >= 2 && hasSharedBank(b - 2) && row < sharedBanks[b - 2].getItemCount()) {
            const CAudioPreset& held = sharedBanks[b - 2][row];
            const CString name = storedWholeName(b - 2, row, held.name);
            shown = sharedPresetRow(held, name);
            // The editor edits the name alone, not the mark of a preset this routing cannot use.
            whole = shownname::marked(extractPresetName(name));
        } else {
            // Reached, among others, for rows of the Factory Bank and rows past the end of their
            // bank: these keep the text they have.
            return;
        }
    }
    list->setWholeText(row, shown, whole);
}

// Reads the full name back from the store when the held one was cut; preset -1 asks for the bank's
// own name. Whatever fails on the way, from an unreadable block to rows moved by another editor,
// ends in the held name.
CString CPresetManager::storedWholeName(int bank, int preset, const CString& held) const
{
    // Banks held by their names hold them cut as their rows show them; every cut ends in "...".
    if (!isHeldByNames || held.find("...") < 0 || storeName.isEmpty())
        return held;
    CAppData::CSharedBlock block;
    storeread::prepare(bankStore(), storeName);
    const CAppData::EDataState state = CAudioPresetBank::readStore(bankStore(), storeName, false, block);
    CString whole;
    bool isRead = false;
    if (state == CAppData::EDataState::Read && block != nullptr && block->getCapacity() > 0) {
        CMemoryReader reader(*block);
        if (preset < 0) {
            isRead = !isError(CAudioPresetBank::importListBankName(reader, bank, whole));
        } else {
            CAudioPreset stored;
            isRead = !isError(CAudioPresetBank::importListPreset(reader, bank, preset, stored));
            whole = std::move(stored.name);
        }
    }
    // Released once the name is copied out, since nothing below looks into the block again; this
    // also runs when the import failed.
    if (block != nullptr)
        storeread::release(bankStore(), storeName, block);
    // Only the name of the row shown: another editor may have moved the rows since.
    const bool isSame = preset < 0 ? presetname::shown(whole) == presetname::shown(held)
                                   : presetname::heldForShowing(whole) == presetname::heldForShowing(held);
    return isRead && isSame ? whole : held;
}

CValueList* CPresetManager::listSource(CTextView* list) const
{
    if (list == nullptr)
        return nullptr;
    // Null too when the source is found but is not a CValueList. onPresetUpdate stops without a
    // source for the presets, and without one for the banks it shows shared bank 0.
    return dynamic_cast<CValueList*>(list->findObject(list->getStringAttribute(CString("text-source"))));
}

int CPresetManager::getSelectedBankRow() const
{
    return bankList != nullptr ? bankList->getSelectedParagraph() : -1;
}

int CPresetManager::getSelectedPresetRow() const
{
    return presetList != nullptr ? presetList->getSelectedParagraph() : -1;
}

int CPresetManager::getPresetRowCount() const
{
    return presetList != nullptr ? presetList->getItems().getCount() : 0;
}

int CPresetManager::selectedSharedBank() const
{
    // Row 2 gives bank 0. Rows 0 and 1 give -2 and -1 and no selection gives -3, none of them a
    // shared bank.
    return bankList != nullptr ? getSelectedBankRow() - 2 : 0;
}

void CPresetManager::selectRow(CTextView* list, int row, bool scroll)
{
    // A row beyond the list's current rows stays selected until the rebuild brings it.
    list->getEditor()->selectParagraph(row);
    if (scroll)
        list->scrollToSelectedParagraph();
}

// Rebuilds both lists in a fixed order: bank rows, bank selection, preset rows, preset selection.
// The presets depend on the bank that is selected after the bank rows changed, so that selection
// must be settled first.
long CPresetManager::onPresetUpdate()
{
    CValueList* presetSource = listSource(presetList);
    if (presetSource == nullptr)
        return 0;
    // Taken off before the rows change, and set again below when the session's programs are shown;
    // the mark would otherwise stay on a row of another bank.
    presetList->getEditor()->setActiveParagraph(-1);
    Strings rows;
    bool sessionShown = false;
    CValueList* bankSource = listSource(bankList);
    if (bankSource != nullptr) {
        Strings banks;
        banks.add(CString(SessionBankName));
        banks.add(CString(FactoryBankName));
        for (int k = 0; k < sharedBanks.getCount(); ++k)
            banks.add(shownname::of(sharedBanks[k].name, rowLength(bankList)));
        if (const long error = bankSource->setValues(banks))
            return LUMO_ERROR_PASS(error, getFullName());
        // Say row 4 was selected and the last bank is gone, so that the rows end at 3: b then
        // differs from shown.
        const int shown = getSelectedBankRow();
        if (const long error = bankList->updateSelectedParagraph(false))
            return LUMO_ERROR_PASS(error, getFullName());
        const int b = getSelectedBankRow();
        // Past the end, the selection moved to a row the user did not pick.
        if (b != shown)
            isBankRowPicked = false;
        // A bank shows its own selection: the row selected in the bank shown before would name
        // another preset here, which a first click would then rename. The Session Bank's own is
        // its current program (once the engine has named it); the others show none until picked.
        if (b != presetsBankRow) {
            presetsBankRow = b;
            selectRow(presetList, -1, false);
            isPresetRowPicked = false;
        }
        if (b == 0 && getSelectedPresetRow() < 0) {
            selectRow(presetList, currentProgram, false);
            isPresetRowPicked = false;
        }
        if (b >= 2) {
            getSharedBankPresetValues(b - 2, rows);
        } else if (registryListenerId != -1) {
            // Factory names for row 1, else the session's programs, also when no bank is selected.
            // These names come from the registry, so the list stays empty until one is listened
            // to; shared banks show without it.
            const Strings& names = b == 1 ? factoryPresetNames : programNames;
            for (int i = 0; i < names.getCount(); ++i)
                rows.add(shownname::of(extractPresetName(names[i]), rowLength(presetList)));
            sessionShown = b != 1;
        }
    } else {
        getSharedBankPresetValues(0, rows);
    }
    if (const long error = presetSource->setValues(rows))
        return LUMO_ERROR_PASS(error, getFullName());
    // No preset selected stays so: the list would select its first row.
    if (const int shown = getSelectedPresetRow(); shown >= 0) {
        if (const long error = presetList->updateSelectedParagraph(false))
            return LUMO_ERROR_PASS(error, getFullName());
        if (getSelectedPresetRow() != shown)
            isPresetRowPicked = false;
    }
    // The active mark follows currentProgram, which need not be the selected row.
    if (sessionShown)
        presetList->getEditor()->setActiveParagraph(currentProgram);
    const int count = getPresetRowCount();
    // A row asked for earlier waits while the list is empty. With pendingPresetRow 4, a count of 0
    // keeps it for the next update, a count of 6 selects row 4, and a count of 3 drops it; with
    // rows present it is used up either way.
    if (pendingPresetRow >= 0 && count > 0) {
        if (pendingPresetRow < count) {
            selectRow(presetList, pendingPresetRow, true);
            isPresetRowPicked = false;
        }
        pendingPresetRow = -1;
    }
    updateButtons();
    if (isRenameNewBank) {
        // Cleared before the edit box opens, so that neither a failure nor an update started by it
        // opens the box a second time.
        isRenameNewBank = false;
        if (bankList != nullptr)
            if (const long error = bankList->showEditBox(-1, true))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (isRenameNewPreset) {
        isRenameNewPreset = false;
        if (const long error = presetList->showEditBox(-1, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

void CPresetManager::updateButtons()
{
    const int b = getSelectedBankRow();
    // Tells whether the presets shown belong to a shared bank, which preset add, delete and
    // replace require. Rows 0 and 1 do not count, and without a bank list shared bank 0 is meant.
    const bool bankSelected = bankList == nullptr || b >= 2;
    const int s = getSelectedPresetRow();
    const bool presetSelected = getPresetRowCount() > 0 && s != -1;
    // Loading a preset is disabled in the Factory Bank, offered in the Session Bank when its
    // current program is the selected row, and offered in a shared bank even with nothing
    // selected. Without a bank list it stays disabled.
    bool loadDisabled = true;
    if (bankList != nullptr) {
        if (b == 0)
            loadDisabled = !(presetSelected && s == currentProgram);
        else if (b != 1)
            loadDisabled = false;
    }
    // In the order of the buttons array: four for banks, then seven for presets. Bank row 1 with a
    // preset selected disables bank delete and preset add, delete, replace and load, and leaves
    // save, activate and set-default enabled.
    const bool disabled[ButtonCount] = {
        false, !bankSelected, false, false,
        !bankSelected, !bankSelected || !presetSelected, !bankSelected || !presetSelected,
        loadDisabled, !presetSelected, !presetSelected, !presetSelected,
    };
    for (int i = 0; i < ButtonCount; ++i)
        if (buttons[i] != nullptr)
            buttons[i]->setIsDisabled(disabled[i]);
}

// ---------------------------------------------------------------------------------------------
// Registry updates and answers
// ---------------------------------------------------------------------------------------------

void CPresetManager::onRegistryAttach() {}

// Keeps the registry's names and rebuilds the rows from them. Factory and program names come in
// separate calls; current is taken over with the programs and ignored with the factory names.
// Nothing can be returned here, so a failure of the rebuild is echoed.
void CPresetManager::onRegistryChange(bool isFactory, const CString& id, const Strings& names, int current)
{
    registryId = id;
    // Held as the rows show them: a program's name may come from any state or file.
    Strings& held = isFactory ? factoryPresetNames : programNames;
    held.clear();
    for (int i = 0; i < names.getCount(); ++i)
        held.add(presetname::heldForShowing(names[i]));
    if (!isFactory)
        currentProgram = current;
    if (const long error = onPresetUpdate())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// Finishes an action that had to wait for a preset from the engine. An answer whose request id is
// unknown is ignored, so a late or repeated one does nothing.
long CPresetManager::onRegistryPresetData(int requestId, const CAudioPreset& preset)
{
    auto* node = pendingActions.findNode(requestId);
    if (node == nullptr)
        return 0;
    // Copied out because the node goes with the erase, which comes before the work: a failing save
    // leaves no pending entry behind.
    const CAction action = node->value;
    pendingActions.erase(requestId);
    // An add stores the preset object itself; save and set-default need it as exported bytes.
    if (action.isPresetAdd)
        return storeAnsweredPreset(action, preset);
    CBuffer<unsigned char, 48> data;
    // exportRecord is given a preset or a bank, with null for the other.
    if (!exportRecord(&preset, nullptr, data))
        return action.isPresetSave ? runErrorCommand("error-preset-save") : 0;
    if (action.isPresetSave) {
        if (const long error = savePreset(action.fileName, data))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (action.isSetDefault) {
        if (const long error = setDefaultPreset(data))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// The same course for a whole bank, where saving to a file is the one action that uses the answer;
// another action is erased and ends there.
long CPresetManager::onRegistryBankData(int requestId, const CAudioPresetBank& bank)
{
    auto* node = pendingActions.findNode(requestId);
    if (node == nullptr)
        return 0;
    const CAction action = node->value;
    pendingActions.erase(requestId);
    if (!action.isBankSave)
        return 0;
    CBuffer<unsigned char, 48> data;
    if (!exportRecord(nullptr, &bank, data))
        return runErrorCommand("error-bank-save");
    if (const long error = saveBank(action.fileName, data))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
