// The preset manager's list commands: adding, replacing, renaming, deleting and activating
// presets and banks, and the default preset.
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
    const int32_t id = nextRequestId();
    CAction& action = pendingActions[id];
    action.isPresetAdd = true;
    action.isInsert = isInsert;
    action.isReplace = isReplace;
    action.bankIndex = k;
    engine->requestPreset(registryListenerId, id, false, -1, groupSelector != nullptr ? groupSelector->getGroupIndex() : -1);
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
    sharedBanks[b - 2].name = editor.paragraphs[b].text;
    storeSharedBanks();
    return 0;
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
    const int k = selectedSharedBank();
    if (!hasSharedBank(k) || p >= sharedBanks[k].getItemCount())
        return 0;
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(sharedBanks[k][p].name, id, part);
    sharedBanks[k][p].name = id + ":" + text;
    storeSharedBanks();
    return 0;
}

long CPresetManager::onPresetDelete()
{
    const int k = selectedSharedBank();
    const int s = getSelectedPresetRow();
    if (!hasSharedBank(k) || s < 0 || s >= sharedBanks[k].getItemCount())
        return 0;
    sharedBanks[k].presets.erase(s);
    storeSharedBanks();
    if (bankList != nullptr)
        if (const long error = bankList->updateSelectedParagraph(true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onBankDelete()
{
    if (bankList == nullptr)
        return 0;
    const int k = getSelectedBankRow() - 2;
    if (!hasSharedBank(k))
        return 0;
    sharedBanks.erase(k);
    storeSharedBanks();
    return 0;
}

long CPresetManager::onBankAdd(CParams& params)
{
    if (bankList == nullptr)
        return 0;
    const int count = sharedBanks.getCount();
    int index = count;
    if (paramBool(params, "is-insert")) {
        const int b = getSelectedBankRow();
        // The selection may name a row that is gone by now: the bank goes no further than the end.
        index = b < 3 ? 0 : std::min(b - 2, count);
    }
    sharedBanks.insert(index).setName(getStringAttribute(CString("defbankname")));
    storeSharedBanks();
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
        setDefaultPreset(data);
    return 0;
}

long CPresetManager::onSharedBanksUpdate()
{
    if (const long error = loadSharedBanks(false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return 0;
}

} // namespace lumo
