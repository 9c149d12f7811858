// The preset manager's list commands: adding, replacing, renaming, deleting and activating
// presets and banks, and the default preset. A command that would take the shared banks past
// what their store holds is refused with a message and leaves them as they were; so is one whose
// bank or preset another editor has deleted, or changed where the command needs it alike. Keys
// typed between a "+" and the opening of the name editor it asks for are held for that editor.
#include "CPresetManager.h"

#include "CAudioParamRegistry.h"
#include "CConsole.h"
#include "CMemoryArenaScope.h"
#include "CParamGroupSelector.h"
#include "CPresetChecker.h"
#include "CTextView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"
#include "PresetShownName.h"
#include "EventParams.h"
#include "FileFailureText.h"
#include "LoggedText.h"
#include "NewBankTrace.h"
#include "RefusedFileText.h"
#include "ShownName.h"
#include "StoredName.h"

#include <algorithm>
#include <cerrno>
#include <utility>

LUMO_SOURCE_FILE("Sources/UI/CPresetManager")

namespace lumo {

long CPresetManager::onPresetActivate()
{
    CAudioInterfaceClient* engine = client();
    if (engine == nullptr)
        return 0;
    const int s = getSelectedPresetRow();
    const int b = getSelectedBankRow();
    if (bankList != nullptr && b == 0) {
        engine->setCurrentProgram(registryListenerId, s);
        return 0;
    }
    if (bankList != nullptr && b == 1) {
        engine->activateFactoryPreset(registryListenerId, s);
        return 0;
    }
    const int k = selectedSharedBank();
    if (!hasSharedBank(k) || s < 0 || s >= sharedBanks[k].getItemCount())
        return 0;
    // Another editor may have changed the preset since it was shown: what comes in is what the
    // user picked, as it is stored now, or nothing.
    CPresetManagerPick picked(k, s, bankList == nullptr);
    picked.takeAnyAlike();
    if (const CString lost = pickedForUse(picked, false, true, "Nothing was activated"); !lost.isEmpty())
        return refuseLost("Activate preset", lost);
    const CAudioPreset& stored = sharedBanks[picked.getBank()][picked.getPreset()];
    if (const CString unusable = unusableText(stored); !unusable.isEmpty())
        return refuseLost("Activate preset", unusable + " Nothing was activated.");
    // A preset of the compatible id comes in under the registry's own, as from a file.
    CAudioPreset preset = stored;
    acceptLoadedPreset(preset);
    // The banks are data like a file: what the preset's checker refuses is never activated.
    if (const long refused = CPresetChecker::checkWith(*this, preset)) {
        CString reason;
        isError(LUMO_ERROR_PASS(refused, getFullName()), reason, false);
        return showMessage(CString("Activate preset"),
                           "This preset cannot be used, and nothing was changed.\n" + reason.trim());
    }
    engine->activatePreset(registryListenerId, preset, groupSelector != nullptr ? groupSelector->getGroupIndex() : -1);
    return 0;
}

long CPresetManager::onPresetAdd(CParams& params)
{
    return storeCurrentState(paramBool(params, "is-insert"), false);
}

long CPresetManager::onPresetReplace()
{
    return storeCurrentState(false, true);
}

long CPresetManager::storeCurrentState(bool isInsert, bool isReplace)
{
    CAudioInterfaceClient* engine = client();
    if (engine == nullptr || registryId.isEmpty() || (bankList != nullptr && getSelectedBankRow() < 2))
        return 0;
    if (sharedBanks.getCount() == 0)
        sharedBanks.add();
    const int k = selectedSharedBank();
    if (!hasSharedBank(k))
        return 0;
    // No room is refused from the rows shown: another program may have emptied the bank since.
    // The room is judged once the engine has answered, against the store read again.
    const int32_t id = nextRequestId();
    CAction& action = pendingActions[id];
    action.isPresetAdd = true;
    action.isInsert = isInsert;
    action.isReplace = isReplace;
    action.bankIndex = k;
    if (!isReplace)
        if (const long error = holdKeysForNameEditor())
            return LUMO_ERROR_PASS(error, getFullName());
    engine->requestPreset(registryListenerId, id, false, -1, groupSelector != nullptr ? groupSelector->getGroupIndex() : -1);
    return 0;
}

long CPresetManager::storeAnsweredPreset(const CAction& action, const CAudioPreset& preset)
{
    const long error = storeAnswer(action, preset);
    // No name editor is coming: the keys held for one go, and the keyboard with them.
    if (!isRenameNewPreset)
        if (const long released = endNameKeyHold(); released != 0 && error == 0)
            return LUMO_ERROR_PASS(released, getFullName());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::storeAnswer(const CAction& action, const CAudioPreset& preset)
{
    const char* title = action.isReplace ? "Update preset" : "Add preset";
    if (!action.refusal.isEmpty())
        return refuseLost(title, action.refusal);
    // The selected preset row names a preset of the action's bank only while that bank is shown;
    // an append goes after the last preset wherever the selection is, and never asks for it.
    const bool isBankShown = bankList == nullptr || selectedSharedBank() == action.bankIndex;
    const bool isAtSelection = action.isInsert || action.isReplace;
    CPresetManagerPick picked(
        action.bankIndex, isAtSelection && isBankShown && getPresetRowCount() > 0 ? getSelectedPresetRow() : -1,
        bankList == nullptr);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseGrowth(title, lockRefusal(held));
    // The colour schemes' one bank is no row the user picked: a store deleted since holds none,
    // and a new scheme starts it again, as on a first "+".
    if (bankList == nullptr && sharedBanks.getCount() == 0 && !action.isReplace) {
        sharedBanks.add();
        picked = CPresetManagerPick(0, -1, true);
    }
    // Over a preset only when it is the one picked, unchanged; before one only while it is there.
    const CString lost = lostTargetText(picked, false, action.isReplace);
    if (!lost.isEmpty())
        return refuseLost(title, lost);
    if (!hasSharedBank(picked.getBank()))
        return 0;
    const int k = picked.getBank();
    CAudioPresetBank& bank = sharedBanks[k];
    const int s = picked.getPreset();
    const int n = bank.getItemCount();
    const bool inserting = action.isInsert && s >= 0 && s < n;
    const bool replacing = !inserting && action.isReplace && s >= 0 && s < n;
    const int target = inserting || replacing ? s : n;
    title = replacing ? "Update preset" : "Add preset";
    // The bank may have filled since the click: another add answered first, or another editor.
    if (!replacing)
        if (const EStoreBound bound = storeBoundPassed(0, k, 1); bound != EStoreBound::None)
            return refuseGrowth(title, bound);
    CString name;
    if (replacing) {
        name = registryId + ":" + extractPresetName(bank[target].name);
    } else {
        const CString part = extractPresetName(preset.name);
        name = registryId + ":" + (part.isEmpty() ? getStringAttribute(CString("defpresetname")) : part);
    }
    CAudioPreset replaced;
    if (replacing)
        replaced = bank[target];
    else if (inserting)
        bank.presets.insert(s);
    else
        bank.presets.add();
    bank[target] = preset;
    bank[target].name = name;
    // A larger state may take the banks past the store's bytes.
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        if (replacing)
            bank[target] = replaced;
        else
            bank.presets.erase(target);
        return refuseGrowth(title, bound);
    }
    // Shown and named only in the bank the user is in: the user may have gone to another one
    // while the engine answered, whose rows the answer's row would name.
    if (bankList != nullptr && selectedSharedBank() != k)
        return 0;
    selectRow(presetList, target, !replacing);
    if (!replacing) {
        isPresetRowPicked = true;
        isRenameNewPreset = true;
    }
    return 0;
}

bool CPresetManager::isOtherNameEditorOpen(const CTextView* list) const
{
    const CTextView* other = list == bankList ? presetList : bankList;
    return other != nullptr && !other->getEditBoxName().isEmpty();
}

bool CPresetManager::isPickedBefore(bool& isPicked)
{
    const bool was = isPicked;
    isPicked = true;
    return was;
}

long CPresetManager::onBankPicked()
{
    isBankRowPicked = true;
    return onPresetUpdate();
}

long CPresetManager::onPresetPicked()
{
    isPresetRowPicked = true;
    return onPresetUpdate();
}

long CPresetManager::onBankCanRename()
{
    // The keys go to the name editor open: one opening now would take them from it.
    if (bankList == nullptr || getSelectedBankRow() < 2 || isOtherNameEditorOpen(bankList))
        return 0;
    if (!isPickedBefore(isBankRowPicked))
        return 0;
    giveWholeName(bankList, getSelectedBankRow());
    if (const long error = bankList->showEditBox(-1, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onBankRename()
{
    if (bankList == nullptr)
        return 0;
    const int b = getSelectedBankRow();
    if (!hasSharedBank(b - 2))
        return 0;
    const CTextEditor& editor = *bankList->getEditor();
    if (b >= editor.getParagraphCount())
        return 0;
    // Taken before the store is followed, which rebuilds the rows; whole, where the row shows
    // only the start of the name.
    const CString text = shownname::typed(bankList->getWholeText(b));
    CPresetManagerPick picked(b - 2, -1);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseRename(lockRefusal(held));
    // A name given to a bank that has changed since is still its name: only one gone is refused.
    if (const CString lost = lostTargetText(picked, false, false); !lost.isEmpty()) {
        if (const long error = refuseLost("Rename", lost))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (!hasSharedBank(picked.getBank()))
        return 0;
    CAudioPresetBank& bank = sharedBanks[picked.getBank()];
    const CString old = bank.name;
    // Confirmed as shown, the name is not changed: bytes it holds outside any character stay. A
    // name held cut whose whole name could not be found (its row moved in the store) opened its
    // editor cut: confirmed so, it is not changed either.
    const bool isUnchanged = text == storedname::shown(old) || text == storedname::shown(presetname::shown(old));
    bank.name = isUnchanged ? old : text;
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        bank.name = old;
        return refuseRename(bound);
    }
    // Named: from here on it is a bank like any other.
    newBankIndex = -1;
    return 0;
}

bool CPresetManager::isNewBank(int k) const
{
    return k >= 0 && k == newBankIndex && hasSharedBank(k) && sharedBanks[k].getItemCount() == 0 &&
           sharedBanks[k].name == getStringAttribute(CString("defbankname"));
}

long CPresetManager::refuseRename(EStoreBound bound)
{
    // The row shows what was typed: it goes back to the name the store keeps.
    if (const long error = onPresetUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    return refuseGrowth("Rename", bound);
}

long CPresetManager::onPresetCanRename()
{
    // A rename needs a preset selected; its placeholder row ("<no items>") names none.
    const int s = getSelectedPresetRow();
    if ((bankList != nullptr && getSelectedBankRow() == 1) || s < 0 || s >= getPresetRowCount() ||
        isOtherNameEditorOpen(presetList))
        return 0;
    if (!isPickedBefore(isPresetRowPicked))
        return 0;
    giveWholeName(presetList, s);
    if (const long error = presetList->showEditBox(-1, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onPresetRename(CParams& params)
{
    const int p = paramIntFromText(params, "paragraph-index", -1);
    const CTextEditor& editor = *presetList->getEditor();
    if (p < 0 || p >= editor.getParagraphCount())
        return 0;
    const CString text = shownname::typed(presetList->getWholeText(p));
    const int b = getSelectedBankRow();
    if (bankList != nullptr && b == 0) {
        if (CAudioInterfaceClient* engine = client())
            engine->renamePreset(registryListenerId, p, text);
        return 0;
    }
    CPresetManagerPick picked(selectedSharedBank(), p, bankList == nullptr);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseRename(lockRefusal(held));
    if (const CString lost = lostTargetText(picked, false, false); !lost.isEmpty())
        return refuseLost("Rename", lost);
    const int k = picked.getBank();
    if (!hasSharedBank(k) || picked.getPreset() < 0 || picked.getPreset() >= sharedBanks[k].getItemCount())
        return 0;
    CAudioPreset& preset = sharedBanks[k][picked.getPreset()];
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(preset.name, id, part);
    const CString old = preset.name;
    const bool isUnchanged = text == storedname::shown(part) || text == storedname::shown(presetname::shown(part));
    preset.name = isUnchanged ? old : id + ":" + text;
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        preset.name = old;
        return refuseRename(bound);
    }
    return 0;
}

long CPresetManager::onPresetDelete()
{
    CPresetManagerPick picked(selectedSharedBank(), getPresetRowCount() > 0 ? getSelectedPresetRow() : -1,
                              bankList == nullptr);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseGrowth("Delete preset", lockRefusal(held));
    // Settings changed since they were shown are not the ones the user chose to drop.
    if (const CString lost = lostTargetText(picked, false, true); !lost.isEmpty())
        return refuseLost("Delete preset", lost);
    const int k = picked.getBank();
    const int s = picked.getPreset();
    if (!hasSharedBank(k) || s < 0 || s >= sharedBanks[k].getItemCount())
        return 0;
    const CAudioPreset deleted = sharedBanks[k][s];
    sharedBanks[k].presets.erase(s);
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks[k].presets.insert(s) = deleted;
        return refuseGrowth("Delete preset", bound);
    }
    // The row selected now holds the next preset, which the user did not pick.
    isPresetRowPicked = false;
    if (bankList != nullptr) {
        const int shown = getSelectedBankRow();
        const bool wasPicked = isBankRowPicked;
        if (const long error = bankList->updateSelectedParagraph(true))
            return LUMO_ERROR_PASS(error, getFullName());
        isBankRowPicked = wasPicked && getSelectedBankRow() == shown;
    }
    return 0;
}

long CPresetManager::onBankDelete()
{
    if (bankList == nullptr)
        return 0;
    CPresetManagerPick picked(getSelectedBankRow() - 2, -1);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseGrowth("Delete bank", lockRefusal(held));
    // A bank that another editor has added to or changed holds what the user has not seen.
    if (const CString lost = lostTargetText(picked, true, false); !lost.isEmpty())
        return refuseLost("Delete bank", lost);
    const int k = picked.getBank();
    if (!hasSharedBank(k))
        return 0;
    // Moved out, not copied: a bank may hold tens of MB.
    CAudioPresetBank deleted = std::move(sharedBanks[k]);
    sharedBanks.erase(k);
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks.insert(k) = std::move(deleted);
        return refuseGrowth("Delete bank", bound);
    }
    newBankIndex = -1;
    // What the bank held goes back to the system, not only to the gestures that read a store.
    deleted = CAudioPresetBank();
    CMemoryArenaScope::releaseFreeMemory();
    // The row selected now holds the next bank, which the user did not pick: its presets show
    // with none selected.
    presetsBankRow = NoBankRow;
    isBankRowPicked = false;
    return 0;
}

long CPresetManager::onBankAdd(CParams& params)
{
    if (bankList == nullptr)
        return 0;
    const bool isInsert = paramBool(params, "is-insert");
    // Inserted above the selected bank, wherever that is now.
    CPresetManagerPick picked(isInsert ? getSelectedBankRow() - 2 : -1, -1);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseGrowth("Add bank", lockRefusal(held));
    if (const CString lost = lostTargetText(picked, false, false); !lost.isEmpty())
        return refuseLost("Add bank", lost);
    if (const EStoreBound bound = storeBoundPassed(1, -1, 0); bound != EStoreBound::None)
        return refuseGrowth("Add bank", bound);
    const int count = sharedBanks.getCount();
    int index = count;
    if (isInsert) {
        // A selection past the rows goes no further than the end.
        const bool isPicked = picked.getBankFound() != CPresetManagerPick::EFound::Nothing;
        const int at = isPicked ? picked.getBank() : getSelectedBankRow() - 2;
        index = at < 1 ? 0 : std::min(at, count);
    }
    sharedBanks.insert(index).setName(getStringAttribute(CString("defbankname")));
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks.erase(index);
        return refuseGrowth("Add bank", bound);
    }
    if (const long error = holdKeysForNameEditor())
        return LUMO_ERROR_PASS(error, getFullName());
    // Among banks alike it the list reads the same wherever it went: it takes the last place, as
    // every editor following a bank of its own counts another's add to stand after that one.
    const int own = newbanktrace::runEndOf(sharedBanks, index);
    selectRow(bankList, own + 2, true);
    newBankIndex = own;
    isBankRowPicked = true;
    isRenameNewBank = true;
    return 0;
}

long CPresetManager::onPresetSetDefault()
{
    const int s = getSelectedPresetRow();
    if (s < 0)
        return 0;
    const int b = getSelectedBankRow();
    if (bankList != nullptr && (b == 0 || b == 1)) {
        CAudioInterfaceClient* engine = client();
        if (engine == nullptr)
            return 0;
        const int32_t id = nextRequestId();
        pendingActions[id].isSetDefault = true;
        engine->requestPreset(registryListenerId, id, b == 1, s, -1);
        return 0;
    }
    const int k = selectedSharedBank();
    if (!hasSharedBank(k) || s >= sharedBanks[k].getItemCount())
        return 0;
    CPresetManagerPick picked(k, s, bankList == nullptr);
    picked.takeAnyAlike();
    if (const CString lost = pickedForUse(picked, false, true, "Nothing was stored"); !lost.isEmpty())
        return refuseLost("Default preset", lost);
    // The engine would pass over such a default at every opening.
    const CAudioPreset& preset = sharedBanks[picked.getBank()][picked.getPreset()];
    if (const CString unusable = unusableText(preset); !unusable.isEmpty())
        return refuseLost("Default preset", unusable + " Nothing was stored.");
    CBuffer<unsigned char, 48> data;
    if (exportRecord(&preset, nullptr, data))
        return setDefaultPreset(data);
    return 0;
}

long CPresetManager::refuseGrowth(const char* title, EStoreBound bound)
{
    const auto most = [](int count) { return CString::itos(count); };
    CString text("There is no room");
    switch (bound) {
    case EStoreBound::None:
        return 0;
    case EStoreBound::Banks:
        text += ": the preset manager keeps at most " + most(CAudioPresetBank::MaxListBankCount) +
                " banks. Delete a bank to make room.";
        break;
    case EStoreBound::BankPresets:
        text += bankList != nullptr ? " in this bank: a bank keeps at most " + most(CAudioPresetBank::MaxPresetCount) +
                                          " presets. Delete a preset or choose another bank."
                                    : ": the list keeps at most " + most(CAudioPresetBank::MaxPresetCount) +
                                          " presets. Delete a preset to make room.";
        break;
    case EStoreBound::ListPresets:
        text += ": the banks keep at most " + most(CAudioPresetBank::MaxListPresetCount) +
                " presets in all. Delete presets to make room.";
        break;
    case EStoreBound::BankItems:
        text += " in this bank: a bank keeps at most " + most(CAudioPresetBank::MaxBankItemCount) +
                " stored settings in all its presets. Delete a preset or choose another bank.";
        break;
    case EStoreBound::ListItems:
        text += ": the banks keep at most " + most(CAudioPresetBank::MaxListItemCount) +
                " stored settings in all their presets. Delete presets to make room.";
        break;
    case EStoreBound::ListBytes:
        text += ": the banks keep at most " + most(CAudioPresetBank::MaxListFormBytes >> 20) +
                " MB of presets in all. Delete presets to make room.";
        break;
    case EStoreBound::ListCost:
        text += ": the presets of all banks, with the settings they store, fill the " +
                most(static_cast<int>(CAudioPresetBank::MaxListCost >> 20)) +
                " MB of memory the banks keep. Delete presets to make room.";
        break;
    case EStoreBound::NotStored:
        return refuseLost(title, CString(bankStore().getRefusedTarget().isUnread ? "" : "File write error. ") +
                                     "The change was not stored. " + notStoredAdvice());
    case EStoreBound::Busy:
        return refuseLost(title, CString("Another window kept storing the presets for longer than this one waits, "
                                         "so the change was not stored. Try again."));
    case EStoreBound::LockUnusable: {
        // What the system said of the lock's open names the cause: a folder on its way that may not
        // be searched, too many files open, a full disk are none of the lock file's own.
        const CString lockFile = storeLock.getLockFile();
        const int error = storeLockError;
        if (error != 0 && !((error == EACCES || error == EPERM) && unsearchableFolderOf(lockFile).isEmpty()))
            return refuseLost(title, "The change was not stored: the presets' lock file could not be opened, as " +
                                         shownname::inMessage(fileOpenErrorText(lockFile, error)) + ":\n" +
                                         breakPath(lockFile));
        return refuseLost(title, "The change was not stored: the presets' lock must be a plain file this account can "
                                 "open:\n" + breakPath(lockFile));
    }
    case EStoreBound::LockUnsupported:
        return refuseLost(title, "The change was not stored: the disk holding the presets' lock file takes no locks:\n" +
                                     breakPath(storeLock.getLockFile()));
    }
    return showMessage(CString(title), toldOfLoad(text));
}

CString CPresetManager::toldOfLoad(const CString& text) const
{
    return loadedFile.isEmpty() ? text : refusedFileWindowText(loadedFile, text);
}

CPresetManager::EStoreBound CPresetManager::lockRefusal(const CAppDataLock::CHeld& held)
{
    storeLockError = held.getError();
    switch (held.getResult()) {
    case CAppDataLock::EResult::Taken:
        return EStoreBound::None;
    case CAppDataLock::EResult::Busy:
        return EStoreBound::Busy;
    case CAppDataLock::EResult::Unavailable:
        // No lock file could be made: told for the system's cause where it gave one.
        return held.getError() != 0 ? EStoreBound::LockUnusable : EStoreBound::NotStored;
    case CAppDataLock::EResult::Unusable:
        return EStoreBound::LockUnusable;
    case CAppDataLock::EResult::Unsupported:
        break;
    }
    return EStoreBound::LockUnsupported;
}

CString CPresetManager::lostTargetText(const CPresetManagerPick& target, bool isBankAlike, bool isPresetAlike,
                                       const char* nothingDone) const
{
    const CString text = target.lostText(isBankAlike, isPresetAlike, bankList != nullptr);
    if (text.isEmpty())
        return text;
    return text + " " + nothingDone + "; the lists now show what is stored.";
}

long CPresetManager::refuseLost(const char* title, const CString& text)
{
    CConsole::log(getFullName(), "%s refused: %s", title, LoggedText(text).get());
    return showMessage(CString(title), text);
}

long CPresetManager::showMessage(const CString& title, const CString& text)
{
    CAttributeMap params;
    params[CString("is-popup-toggle-always-create")] = 1;
    params[CString("popup-tag")] = CString(MessageWindowTag);
    params[CString("title")] = title;
    params[CString("title-message")] = shownname::plainMessage(text);
    params[CString("owner-window")] = getRootView() != nullptr ? getRootView()->getFullName() : getFullName();
    if (const long error = runEvent(CString("popup-toggle"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onSharedBanksUpdate()
{
    if (const long error = loadSharedBanks(false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return 0;
}

// ---- The keys typed between a "+" and the opening of the name editor it asks for ----


long CPresetManager::_onNameEditorShown(CObject* object)
{
    const long error = static_cast<CPresetManager*>(object)->onNameEditorShown();
    return error != 0 ? LUMO_ERROR_PASS(error, CString()) : 0;
}

long CPresetManager::holdKeysForNameEditor()
{
    // The name editor opens at a later layout, a preset's only once the engine has answered:
    // until then no view of the editor has the keyboard, and the keys would go to the host.
    // The manager takes them, and hands them to the editor when it opens.
    heldNameKeys.clear();
    isHoldingNameKeys = true;
    CWindowSharedData* manager = getWindowManager();
    CWindowRenderer* window = getWindowRenderer();
    if (manager == nullptr || window == nullptr)
        return 0;
    if (const long error = setAttribute(CString("is-focusable"), CString("true"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->setFocusedView(window, this, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::endNameKeyHold()
{
    if (!isHoldingNameKeys)
        return 0;
    isHoldingNameKeys = false;
    heldNameKeys.clear();
    if (const long error = setAttribute(CString("is-focusable"), CString("false"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    CWindowSharedData* manager = getWindowManager();
    if (manager != nullptr && manager->getFocusedView() == static_cast<CViewInterface*>(this))
        if (const long error = manager->setFocusedView(getWindowRenderer(), nullptr, false))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onBlur()
{
    // The name editor takes the keyboard once it stands in its list; the keys wait for the
    // moment it says it is shown.
    const bool editorComing = (bankList != nullptr && !bankList->getEditBoxName().isEmpty())
        || (presetList != nullptr && !presetList->getEditBoxName().isEmpty());
    // A press on "+" keeps the hold: it joins the add under way (onAddPressed).
    if (isHoldingNameKeys && !editorComing && !joinAddPressToHold()) {
        isHoldingNameKeys = false;
        heldNameKeys.clear();
        if (const long error = setAttribute(CString("is-focusable"), CString("false"), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return CWinDrag::onBlur();
}

long CPresetManager::onKeyPress(CAttributeMap& params)
{
    if (!isHoldingNameKeys)
        return CWinDrag::onKeyPress(params);
    // More than a name holds is no name: the rest are dropped, never passed on.
    if (heldNameKeys.getCount() < MaxHeldNameKeys)
        heldNameKeys.add(params);
    return 0;
}

long CPresetManager::onNameEditorShown()
{
    if (!isHoldingNameKeys)
        return 0;
    CStructArray<CAttributeMap, 8> keys;
    std::swap(keys, heldNameKeys);
    isHoldingNameKeys = false;
    if (const long error = setAttribute(CString("is-focusable"), CString("false"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The editor has the focus now: each key goes where the window sends the next one.
    CWindowSharedData* manager = getWindowManager();
    for (int i = 0; i < keys.getCount(); ++i) {
        CViewInterface* focused = manager != nullptr ? manager->getFocusedView() : nullptr;
        CObject* target = focused != nullptr ? focused->getViewObject() : nullptr;
        if (target == nullptr || target == this)
            break;
        if (const long error = target->runEvent(CString("key-press"), keys[i]))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
