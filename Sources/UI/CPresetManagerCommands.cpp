// The preset manager's list commands: adding, replacing, renaming, deleting and activating
// presets and banks, and the default preset. A command that would take the shared banks past
// what their store holds is refused with a message and leaves them as they were.
#include "CPresetManager.h"

#include "CAudioParamRegistry.h"
#include "CParamGroupSelector.h"
#include "CTextView.h"
#include "ErrorCodes.h"
#include "EventParams.h"

#include <algorithm>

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
    if (hasSharedBank(k) && s >= 0 && s < sharedBanks[k].getItemCount())
        engine->activatePreset(registryListenerId, sharedBanks[k][s],
                               groupSelector != nullptr ? groupSelector->getGroupIndex() : -1);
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
    // Refused at the click rather than when the engine answers: the user sees why at once.
    if (!isReplace)
        if (const EStoreBound bound = storeBoundPassed(0, k, 1); bound != EStoreBound::None)
            return refuseGrowth("Add preset", bound);
    const int32_t id = nextRequestId();
    CAction& action = pendingActions[id];
    action.isPresetAdd = true;
    action.isInsert = isInsert;
    action.isReplace = isReplace;
    action.bankIndex = k;
    engine->requestPreset(registryListenerId, id, false, -1, groupSelector != nullptr ? groupSelector->getGroupIndex() : -1);
    return 0;
}

long CPresetManager::storeAnsweredPreset(const CAction& action, const CAudioPreset& preset)
{
    followStore();
    if (!hasSharedBank(action.bankIndex))
        return 0;
    CAudioPresetBank& bank = sharedBanks[action.bankIndex];
    const int s = getSelectedPresetRow();
    const int n = bank.getItemCount();
    const bool inserting = action.isInsert && s >= 0 && s < n;
    const bool replacing = !inserting && action.isReplace && s >= 0 && s < n;
    const int target = inserting || replacing ? s : n;
    const char* title = replacing ? "Update preset" : "Add preset";
    // The bank may have filled since the click: another add answered first, or another editor.
    if (!replacing)
        if (const EStoreBound bound = storeBoundPassed(0, action.bankIndex, 1); bound != EStoreBound::None)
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
    selectRow(presetList, target, !replacing);
    if (!replacing)
        isRenameNewPreset = true;
    return 0;
}

long CPresetManager::onBankCanRename()
{
    if (bankList == nullptr || getSelectedBankRow() < 2)
        return 0;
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
    // Taken before the store is followed, which rebuilds the rows.
    const CString text = editor.paragraphs[b].text;
    followStore();
    if (!hasSharedBank(b - 2))
        return 0;
    CAudioPresetBank& bank = sharedBanks[b - 2];
    const CString old = bank.name;
    bank.name = text;
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        bank.name = old;
        return refuseRename(bound);
    }
    return 0;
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
    if (bankList != nullptr && getSelectedBankRow() == 1)
        return 0;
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
    const CString text = editor.paragraphs[p].text;
    const int b = getSelectedBankRow();
    if (bankList != nullptr && b == 0) {
        if (CAudioInterfaceClient* engine = client())
            engine->renamePreset(registryListenerId, p, text);
        return 0;
    }
    followStore();
    const int k = selectedSharedBank();
    if (!hasSharedBank(k) || p >= sharedBanks[k].getItemCount())
        return 0;
    CAudioPreset& preset = sharedBanks[k][p];
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(preset.name, id, part);
    const CString old = preset.name;
    preset.name = id + ":" + text;
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        preset.name = old;
        return refuseRename(bound);
    }
    return 0;
}

long CPresetManager::onPresetDelete()
{
    followStore();
    const int k = selectedSharedBank();
    const int s = getSelectedPresetRow();
    if (!hasSharedBank(k) || s < 0 || s >= sharedBanks[k].getItemCount())
        return 0;
    const CAudioPreset deleted = sharedBanks[k][s];
    sharedBanks[k].presets.erase(s);
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks[k].presets.insert(s) = deleted;
        return refuseGrowth("Delete preset", bound);
    }
    if (bankList != nullptr)
        if (const long error = bankList->updateSelectedParagraph(true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onBankDelete()
{
    if (bankList == nullptr)
        return 0;
    followStore();
    const int k = getSelectedBankRow() - 2;
    if (!hasSharedBank(k))
        return 0;
    const CAudioPresetBank deleted = sharedBanks[k];
    sharedBanks.erase(k);
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks.insert(k) = deleted;
        return refuseGrowth("Delete bank", bound);
    }
    return 0;
}

long CPresetManager::onBankAdd(CParams& params)
{
    if (bankList == nullptr)
        return 0;
    followStore();
    if (const EStoreBound bound = storeBoundPassed(1, -1, 0); bound != EStoreBound::None)
        return refuseGrowth("Add bank", bound);
    const int count = sharedBanks.getCount();
    int index = count;
    if (paramBool(params, "is-insert")) {
        const int b = getSelectedBankRow();
        // The selection may name a row that is gone by now: the bank goes no further than the end.
        index = b < 3 ? 0 : std::min(b - 2, count);
    }
    sharedBanks.insert(index).setName(getStringAttribute(CString("defbankname")));
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks.erase(index);
        return refuseGrowth("Add bank", bound);
    }
    selectRow(bankList, index + 2, true);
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
    CBuffer<unsigned char, 48> data;
    if (exportRecord(&sharedBanks[k][s], nullptr, data))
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
        text = "File write error. The change was not stored. " + notStoredAdvice();
        break;
    }
    return showMessage(CString(title), text);
}

long CPresetManager::showMessage(const CString& title, const CString& text)
{
    CAttributeMap params;
    params[CString("is-popup-toggle-always-create")] = 1;
    params[CString("popup-tag")] = CString(MessageWindowTag);
    params[CString("title")] = title;
    params[CString("title-message")] = text;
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

} // namespace lumo
