// The preset manager's files and application data: preset and bank files through the file
// dialog, the default preset, the shared-bank store and the remembered selection.
#include "CPresetManager.h"

#include "AppDataWriteError.h"
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CConsole.h"
#include "CFileDialog.h"
#include "CMemoryArenaScope.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CMemoryReader.h"
#include "COutputSizeStream.h"
#include "CPresetChecker.h"
#include "CTextView.h"
#include "CWriteSeqBuffer.h"
#include "DamagedStoreMessage.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "FileFailureText.h"
#include "LoggedText.h"
#include "RefusedFileText.h"
#include "ShownName.h"
#include "StoreReadRelease.h"
#include "UnreadableStoreMessage.h"
#include "WholeNumberText.h"

#include <algorithm>
#include <climits>
#include <utility>

LUMO_SOURCE_FILE("Sources/UI/CPresetManager")

namespace lumo {

namespace {

// Every refusal of a file load names the file: the path, for as long as the load runs.
class CLoadedFileNaming {
public:
    CLoadedFileNaming(CString& held, const CString& path) : held(held) { held = path; }
    ~CLoadedFileNaming() { held = CString(); }
    CLoadedFileNaming(const CLoadedFileNaming&) = delete;
    CLoadedFileNaming& operator=(const CLoadedFileNaming&) = delete;

private:
    CString& held;
};

} // namespace

CString CPresetManager::fullPath(CParams& params)
{
    const CString fileName = paramString(params, "filename");
    return fileName.isEmpty() ? CString() : paramString(params, "path") + fileName;
}

long CPresetManager::runErrorCommand(const char* name)
{
    if (const long error = runCommand(CString(name), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CPresetManager::exportRecord(const CAudioPreset* preset, const CAudioPresetBank* bank, CBuffer<unsigned char, 48>& out)
{
    // One block of the record's size, handed over as it is: no second copy of its MB.
    const long long bytes = preset != nullptr ? preset->formBytes() : bank->formBytes();
    CWriteSeqBuffer stream(static_cast<int>(std::clamp<long long>(bytes, 1, INT_MAX)));
    const long error = preset != nullptr ? preset->exportData(stream) : bank->exportData(stream);
    if (error != 0) {
        // Half a record is no record: nothing of it is written anywhere.
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        return false;
    }
    stream.moveToBuffer(out);
    return true;
}

// ---------------------------------------------------------------------------------------------
// File dialogs
// ---------------------------------------------------------------------------------------------

long CPresetManager::openFileDialog(bool isBank, bool isSave)
{
    CFileDialog::CCreateDialogParams request;
    request.mode = isSave ? CFileDialog::ModeSave : CFileDialog::ModeOpen;
    request.fileTypes[CString(isBank ? "cbf" : "cpf")] = CString(isBank ? "Compressed bank files" : "Compressed preset files");
    request.folderKey = CString(isBank ? "defpath-bank" : "defpath-preset");
    request.resultEvent = CString(isBank ? (isSave ? "on-bank-save" : "on-bank-load") : (isSave ? "on-preset-save" : "on-preset-load"));
    if (isSave) {
        CTextView* list = isBank ? bankList : presetList;
        const int row = list->getSelectedParagraph();
        const CTextEditor& editor = *list->getEditor();
        request.fileName = getStringAttribute(CString("filename-prefix"));
        if (row >= 0 && row < editor.getParagraphCount() && row < list->getItems().getCount())
            request.fileName += shownname::typed(editor.paragraphs[row].text);
    }
    if (const long error = CFileDialog::createDialog(this, request))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::onBankLoad()
{
    return openFileDialog(true, false);
}

long CPresetManager::onBankSave()
{
    return bankList != nullptr ? openFileDialog(true, true) : 0;
}

long CPresetManager::onPresetLoad()
{
    return openFileDialog(false, false);
}

long CPresetManager::onPresetSave()
{
    return openFileDialog(false, true);
}

// ---------------------------------------------------------------------------------------------
// Loading and saving files
// ---------------------------------------------------------------------------------------------

bool CPresetManager::acceptLoadedPreset(CAudioPreset& preset) const
{
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(preset.name, id, part);
    const CString& compat = getStringAttribute(CString("preset-id-compat"));
    if (!compat.isEmpty() && id == compat) {
        preset.name = registryId + ":" + part;
        return true;
    }
    return id == registryId;
}

CString CPresetManager::unusableText(const CAudioPreset& preset) const
{
    CAudioPreset named;
    named.name = preset.name;
    if (acceptLoadedPreset(named))
        return CString();
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(preset.name, id, part);
    const CString quoted = "\"" + shownname::of(part) + "\"";
    if (preset.name.findChar(':') < 0)
        return "The preset " + quoted + " belongs to no plug-in: its stored name does not begin with \"" +
               registryId + ":\".";
    return "The preset " + quoted + " belongs to another plug-in (\"" + shownname::of(id) + "\").";
}

CString CPresetManager::unusableText(const CAudioPresetBank& bank) const
{
    for (int i = 0; i < bank.getItemCount(); ++i)
        if (CString text = unusableText(bank[i]); !text.isEmpty())
            return text;
    return CString();
}

long CPresetManager::onPerformBankLoad(CParams& params)
{
    if (bankList == nullptr)
        return 0;
    const CString path = fullPath(params);
    if (path.isEmpty())
        return 0;
    const CLoadedFileNaming naming(loadedFile, path);
    // Below the selected bank, wherever that is now. The file is read once the store is, into
    // the room the store has left: a bank never costs more than the store may hold.
    CPresetManagerPick picked(getSelectedBankRow() - 2, -1);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseGrowth("Bank file load", lockRefusal(held));
    if (const CString lost = lostTargetText(picked, false, false); !lost.isEmpty())
        return refuseLost("Bank file load", lost);
    // What banks deleted before held goes back to the system before the file inflates.
    CMemoryArenaScope::releaseFreeMemory();
    CAudioPresetBank loaded;
    CRecordFileRefusal why;
    long loadError = 0;
    {
        CMemoryArenaScope arena;
        loadError = loaded.load(path, storeRoom(), why);
    }
    if (isError(loadError))
        return refuseFileLoad("Bank file load", path, true, why);
    for (int i = 0; i < loaded.getItemCount(); ++i)
        if (!acceptLoadedPreset(loaded[i]))
            return refuseForeign("Bank file load", path, true);
    const int g = picked.getBankFound() != CPresetManagerPick::EFound::Nothing ? picked.getBank()
                                                                                : getSelectedBankRow() - 2;
    const int l = std::min(g < 0 ? -1 : g, sharedBanks.getCount() - 1);
    // A good file that does not fit is no read error: the user is told what is full.
    if (const EStoreBound bound = storeBoundPassed(1, -1, loaded.getItemCount()); bound != EStoreBound::None)
        return refuseGrowth("Bank file load", bound);
    const int at = std::min(l + 1, sharedBanks.getCount());
    sharedBanks.insert(at) = std::move(loaded);
    if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
        sharedBanks.erase(at);
        return refuseGrowth("Bank file load", bound);
    }
    selectRow(bankList, at + 2, true);
    isBankRowPicked = false;
    return 0;
}

long CPresetManager::onPerformBankSave(CParams& params)
{
    const CString path = fullPath(params);
    if (path.isEmpty())
        return 0;
    const int k = selectedSharedBank();
    if (hasSharedBank(k)) {
        CPresetManagerPick picked(k, -1);
        picked.takeAnyAlike();
        if (const CString lost = pickedForUse(picked, true, false, "Nothing was written"); !lost.isEmpty())
            return refuseLost("Bank file save", lost);
        const CAudioPresetBank& bank = sharedBanks[picked.getBank()];
        // What the product exports, it loads back.
        if (const CString unusable = unusableText(bank); !unusable.isEmpty())
            return refuseLost("Bank file save",
                              unusable + " A bank file holding it would not load. Nothing was written.");
        // A bank no file holds is refused before it is copied out (the store's may take 64 MB).
        if (const long long bytes = bank.formBytes(); bytes > CAudioPresetBank::MaxFormBytes)
            return refuseFile("Bank file save", "bank", CAudioPresetBank::MaxFormBytes, bytes);
        CBuffer<unsigned char, 48> data;
        if (!exportRecord(nullptr, &bank, data))
            return runErrorCommand("error-bank-save");
        if (const long error = saveBank(path, data))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if ((k == -2 || k == -1) && client() != nullptr) {
        const int32_t id = nextRequestId();
        CAction& action = pendingActions[id];
        action.isBankSave = true;
        action.fileName = path;
        client()->requestBank(registryListenerId, id, k == -1);
    }
    return 0;
}

long CPresetManager::onPerformPresetLoad(CParams& params)
{
    const CString path = fullPath(params);
    if (path.isEmpty())
        return 0;
    const CLoadedFileNaming naming(loadedFile, path);
    CAudioPreset loaded;
    CRecordFileRefusal why;
    if (isError(loaded.load(path, why)))
        return refuseFileLoad("Preset file load", path, false, why);
    if (!acceptLoadedPreset(loaded))
        return refuseForeign("Preset file load", path, false);
    // Into the selected bank below the selected preset, wherever they are now.
    int l = getSelectedPresetRow();
    if (l < -1 || getPresetRowCount() == 0)
        l = -1;
    CPresetManagerPick picked(selectedSharedBank(), l, bankList == nullptr);
    const CAppDataLock::CHeld held = followStore(picked);
    if (!held.mayWrite())
        return refuseGrowth("Preset file load", lockRefusal(held));
    if (const CString lost = lostTargetText(picked, false, false); !lost.isEmpty())
        return refuseLost("Preset file load", lost);
    const int k = picked.getBankFound() != CPresetManagerPick::EFound::Nothing ? picked.getBank() : selectedSharedBank();
    if (picked.getPresetFound() != CPresetManagerPick::EFound::Nothing)
        l = picked.getPreset();
    if (hasSharedBank(k) && l < sharedBanks[k].getItemCount()) {
        if (const EStoreBound bound = storeBoundPassed(0, k, 1); bound != EStoreBound::None)
            return refuseGrowth("Preset file load", bound);
        sharedBanks[k].presets.insert(l + 1) = loaded;
        if (const EStoreBound bound = writeSharedBanks(); bound != EStoreBound::None) {
            sharedBanks[k].presets.erase(l + 1);
            return refuseGrowth("Preset file load", bound);
        }
        selectRow(presetList, l + 1, true);
        isPresetRowPicked = false;
        return 0;
    }
    if (k == -2)
        if (CAudioInterfaceClient* engine = client())
            if (!engine->activatePreset(registryListenerId, loaded, -1))
                return runErrorCommand("error-preset-type");
    return 0;
}

long CPresetManager::onPerformPresetSave(CParams& params)
{
    const CString path = fullPath(params);
    const int s = getSelectedPresetRow();
    if (path.isEmpty() || s < 0)
        return 0;
    const int k = selectedSharedBank();
    if (k < 0) {
        if (CAudioInterfaceClient* engine = client()) {
            const int32_t id = nextRequestId();
            CAction& action = pendingActions[id];
            action.isPresetSave = true;
            action.fileName = path;
            engine->requestPreset(registryListenerId, id, k == -1, s, -1);
        }
        return 0;
    }
    if (!hasSharedBank(k) || s >= sharedBanks[k].getItemCount())
        return 0;
    // What is written is what the user picked, as it is stored now.
    CPresetManagerPick picked(k, s, bankList == nullptr);
    picked.takeAnyAlike();
    if (const CString lost = pickedForUse(picked, false, true, "Nothing was written"); !lost.isEmpty())
        return refuseLost("Preset file save", lost);
    const CAudioPreset& preset = sharedBanks[picked.getBank()][picked.getPreset()];
    if (const CString unusable = unusableText(preset); !unusable.isEmpty())
        return refuseLost("Preset file save",
                          unusable + " A preset file holding it would not load. Nothing was written.");
    if (const long long bytes = preset.formBytes(); bytes > CAudioPreset::MaxFormBytes)
        return refuseFile("Preset file save", "preset", CAudioPreset::MaxFormBytes, bytes);
    CBuffer<unsigned char, 48> data;
    if (!exportRecord(&preset, nullptr, data))
        return runErrorCommand("error-preset-save");
    if (const long error = savePreset(path, data))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPresetManager::writeBlock(const CString& path, const CBuffer<unsigned char, 48>& data, bool isBank)
{
    // The user's file keeps its bytes unless the new content reached the disk whole.
    const int tag = isBank ? CAudioPresetBank::FileTag : CAudioPreset::FileTag;
    const long error =
        fileReplacer.replace(path, [&](COutputStream& out) { return out.writeCompressedData(data, tag); });
    if (!isError(error))
        return 0;
    const char* title = isBank ? "Bank file save" : "Preset file save";
    const CString text = CString("File write error. The ") + (isBank ? "bank" : "preset") +
                         " was not saved: " + fileWriteFailureText(path) + ".";
    CConsole::log(getFullName(), "%s refused: %s", title, LoggedText(text).get());
    return showMessage(CString(title), text);
}

long CPresetManager::savePreset(const CString& path, const CBuffer<unsigned char, 48>& data)
{
    // The lists may hold more than one file takes: such a file could never be loaded again.
    if (data.getCapacity() > CAudioPreset::MaxFormBytes)
        return refuseFile("Preset file save", "preset", CAudioPreset::MaxFormBytes, data.getCapacity());
    return writeBlock(path, data, false);
}

long CPresetManager::saveBank(const CString& path, const CBuffer<unsigned char, 48>& data)
{
    if (data.getCapacity() > CAudioPresetBank::MaxFormBytes)
        return refuseFile("Bank file save", "bank", CAudioPresetBank::MaxFormBytes, data.getCapacity());
    return writeBlock(path, data, true);
}

long CPresetManager::refuseFile(const char* title, const char* kind, int maxBytes, long long bytes)
{
    const CString most = CString::itos(maxBytes >> 20);
    return showMessage(CString(title), CString("This ") + kind + " takes " + CRecordFileRefusal::megabytes(bytes) +
                                           ", more than a " + kind + " file holds (" + most +
                                           " MB). Nothing was written.");
}

long CPresetManager::refuseFileLoad(const char* title, const CString& path, bool isBank, const CRecordFileRefusal& why)
{
    // A colour scheme is no "preset" to the user.
    const CString told = why.text(isBank, CPresetChecker::kindWith(*this));
    CConsole::log(getFullName(), "%s refused: %s", title, LoggedText(refusedFileText(path, told)).get());
    return showMessage(CString(title), refusedFileWindowText(path, told));
}

long CPresetManager::refuseForeign(const char* title, const CString& path, bool isBank)
{
    CRecordFileRefusal why;
    why.why = CRecordFileRefusal::EWhy::Foreign;
    return refuseFileLoad(title, path, isBank, why);
}

long long CPresetManager::storeRoom() const
{
    // Sized as the store is, without holding its bytes; a failed export is met again at the write.
    COutputSizeStream size;
    isError(CAudioPresetBank::exportList(size, sharedBanks));
    return CAudioPresetBank::MaxListCost -
           CAudioPresetBank::listCost(size.getSize(), CAudioPresetBank::heldBytes(sharedBanks));
}

long CPresetManager::setDefaultPreset(const CBuffer<unsigned char, 48>& data)
{
    // Read back with the preset file's bound: a larger one would be refused at the next start.
    if (data.getCapacity() > CAudioPreset::MaxFormBytes)
        return showMessage(CString("Default preset"),
                           "This preset takes " + CRecordFileRefusal::megabytes(data.getCapacity()) +
                               ", more than the default preset holds (" + CString::itos(CAudioPreset::MaxFormBytes >> 20) +
                               " MB). Nothing was stored.");
    if (bankStore().setData(CString(CAudioParamRegistry::DefPresetItemName), data, this, CAudioPreset::FileTag))
        return 0;
    return showMessage(CString("Default preset"), CString(bankStore().getRefusedTarget().isUnread ? "" : "File write error. ") +
                                                      "The default preset was not stored. " + notStoredAdvice());
}

// ---------------------------------------------------------------------------------------------
// Shared banks
// ---------------------------------------------------------------------------------------------

bool CPresetManager::storeSharedBanks()
{
    const EStoreBound bound = writeSharedBanks();
    if (bound != EStoreBound::None && bound != EStoreBound::NotStored)
        CConsole::log(getFullName(), "Shared banks '%s' are past what the store holds and were not stored.",
                      LoggedText(storeName).get());
    return bound == EStoreBound::None;
}

CAppDataLock::CHeld CPresetManager::followStore(CPresetManagerPick& target)
{
    if (storeName.isEmpty())
        return CAppDataLock::CHeld();
    CAppDataLock::CHeld held = storeLock.hold(StoreLockWaitMs);
    if (!held.mayWrite())
        return held;
    if (isNewBank(target.getBank()))
        target.markAsNewBank();
    readStoreAgain(target);
    return held;
}

void CPresetManager::readStoreAgain(CPresetManagerPick& target)
{
    if (storeName.isEmpty())
        return;
    bool isReplaced = false;
    const bool isCurrent = bankStore().isCurrentBlock(storeName, readBlock, CAudioPresetBank::ListTag,
                                                      CAudioPresetBank::MaxListFormBytes, isReplaced);
    // Banks held by their names are read whole for the command, and go back to their names
    // once it is done.
    const bool wasByNames = isHeldByNames;
    if (!isCurrent || (isHeldByNames && !readWholeAgain()))
        if (const long error = loadSharedBanks(isReplaced, &target))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // The command may change the records from here on (never names alone: it is refused).
    if (!isHeldByNames)
        isPrintsCurrent = false;
    if (wasByNames)
        postSharedBanksUpdate();
}

bool CPresetManager::readWholeAgain()
{
    CAppData::CSharedBlock block;
    storeread::prepare(bankStore(), storeName);
    const CAppData::EDataState state = CAudioPresetBank::readStore(bankStore(), storeName, false, block);
    if (state != CAppData::EDataState::Read || block == nullptr || block->getCapacity() == 0) {
        if (block != nullptr)
            storeread::release(bankStore(), storeName, block);
        return false;
    }
    // Only the list shown, bank for bank and preset for preset, is read over its names as it is.
    CPresetManagerPick::CListPrints prints;
    const bool isSame = prints.take(block->getPtr(), block->getCapacity()) && prints.banks == heldPrints.banks &&
                        prints.presets == heldPrints.presets;
    long error = 0;
    if (isSame) {
        CMemoryReader reader(*block);
        CMemoryArenaScope arena;
        error = CAudioPresetBank::importList(reader, sharedBanks);
    }
    const std::weak_ptr<const CAppData::CByteBuffer> read = block;
    storeread::release(bankStore(), storeName, block);
    if (!isSame || isError(error))
        return false;
    readBlock = read;
    isHeldByNames = false;
    return true;
}

const CPresetManagerPick::CListPrints& CPresetManager::currentPrints()
{
    if (isPrintsCurrent)
        return heldPrints;
    // Each bank as a list of one, written as the store would hold it: its prints are those a
    // reading of the store takes. One bank's form is held at a time.
    heldPrints.clear();
    for (int k = 0; k < sharedBanks.getCount(); ++k) {
        CWriteSeqBuffer form(1 << 16);
        CAppData::CByteBuffer bytes;
        CPresetManagerPick::CListPrints one;
        const bool isWritten = !isError(form.writeInt32(1)) && !isError(sharedBanks[k].exportData(form));
        if (isWritten)
            form.moveToBuffer(bytes);
        if (isWritten && one.take(bytes.getPtr(), bytes.getCapacity())) {
            heldPrints.banks.push_back(one.banks[0]);
            heldPrints.presets.push_back(std::move(one.presets[0]));
        } else {
            // A bank the writer refuses matches no reading.
            heldPrints.banks.push_back(0);
            heldPrints.presets.emplace_back(static_cast<size_t>(sharedBanks[k].getItemCount()), 0);
        }
    }
    isPrintsCurrent = true;
    return heldPrints;
}

CString CPresetManager::pickedForUse(CPresetManagerPick& target, bool isBankAlike, bool isPresetAlike,
                                     const char* nothingDone)
{
    readStoreAgain(target);
    // Names alone would be used as presets without their settings.
    if (isHeldByNames)
        return "The stored presets could not be read again. " + CString(nothingDone) + ".";
    return lostTargetText(target, isBankAlike, isPresetAlike, nothingDone);
}

CString CPresetManager::breakPath(const CString& data)
{
    // A path breaks at no space a text wrapper looks for: it is cut after its "/" into lines a
    // message line holds, and a name longer than a line is cut where the line ends. It is shown
    // as the text it is, never read as mark-up.
    const CString path = shownname::inMessage(data);
    CString out;
    int line = 0;
    int from = 0;
    const int length = path.getLength();
    while (from < length) {
        int end = path.findChar('/', from);
        end = end < 0 ? length : end + 1;
        if (line > 0 && line + (end - from) > PathLineLength) {
            out += "\n";
            line = 0;
        }
        const int take = std::min(end - from, PathLineLength - line);
        out += path.substr(from, take);
        line += take;
        from += take;
        if (line == PathLineLength && from < length) {
            out += "\n";
            line = 0;
        }
    }
    return out;
}

CString CPresetManager::notStoredAdvice() const
{
    // Only when the store's last write was refused for what stands in this store's own place, or
    // failed for a cause of its folder (a full disk, a folder that may not be opened).
    const CAppData::CRefusedTarget refused = bankStore().getRefusedTarget();
    if (!refused.file.isEmpty() && !storeName.isEmpty() &&
        (refused.file.compare(bankStore().getUserFile(storeName)) == 0 ||
         (!refused.cause.isEmpty() && refused.file.compare(bankStore().getUserFolder()) == 0)))
        return appDataRefusedTargetText(refused, breakPath(refused.file));
    const CString& folder = bankStore().getUserFolder();
    if (folder.isEmpty())
        return CString("No edit can be kept without a preferences folder.");
    return "No edit can be kept until this folder can be written:\n" + breakPath(folder);
}

CPresetManager::EStoreBound CPresetManager::storeBoundPassed(int extraBanks, int bank, int extraPresets) const
{
    if (sharedBanks.getCount() + extraBanks > CAudioPresetBank::MaxListBankCount)
        return EStoreBound::Banks;
    if (bank < 0 && extraPresets > CAudioPresetBank::MaxPresetCount)
        return EStoreBound::BankPresets;
    int presets = extraPresets;
    long long items = 0;
    bool bankItemsPassed = false;
    for (int i = 0; i < sharedBanks.getCount(); ++i) {
        const CAudioPresetBank& each = sharedBanks[i];
        const int count = each.getItemCount();
        if (count + (i == bank ? extraPresets : 0) > CAudioPresetBank::MaxPresetCount)
            return EStoreBound::BankPresets;
        presets += count;
        long long bankItems = 0;
        for (int p = 0; p < count; ++p)
            bankItems += each[p].items.getCount();
        bankItemsPassed = bankItemsPassed || bankItems > CAudioPresetBank::MaxBankItemCount;
        items += bankItems;
    }
    if (presets > CAudioPresetBank::MaxListPresetCount)
        return EStoreBound::ListPresets;
    if (bankItemsPassed)
        return EStoreBound::BankItems;
    return items > CAudioPresetBank::MaxListItemCount ? EStoreBound::ListItems : EStoreBound::None;
}

CPresetManager::EStoreBound CPresetManager::writeSharedBanks()
{
    // Banks held by their names lack their settings: written, they would lose them.
    if (isHeldByNames) {
        CConsole::log(getFullName(), "Shared banks '%s' are held by their names alone and were not stored.",
                      LoggedText(storeName).get());
        return EStoreBound::NotStored;
    }
    // What the store's readers would refuse is never written over what they can read: every
    // editor would find the user's banks unreadable at its next opening.
    if (const EStoreBound bound = storeBoundPassed(0, -1, 0); bound != EStoreBound::None)
        return bound;
    if (storeName.isEmpty())
        return EStoreBound::None;
    // Sized before it is written: a list past the bound costs no copy of its bytes.
    COutputSizeStream size;
    const long sizeError = CAudioPresetBank::exportList(size, sharedBanks);
    if (sizeError == 0 && size.getSize() > CAudioPresetBank::MaxListFormBytes)
        return EStoreBound::ListBytes;
    if (sizeError == 0 && CAudioPresetBank::listCost(size.getSize(), CAudioPresetBank::heldBytes(sharedBanks)) >
                              CAudioPresetBank::MaxListCost)
        return EStoreBound::ListCost;
    // Within an edit's hold, which read the store under it; alone (a fresh store in place of a
    // damaged one) it still keeps out another writer's replacement.
    const CAppDataLock::CHeld held = storeLock.hold(StoreLockWaitMs);
    if (!held.mayWrite())
        return lockRefusal(held);
    // The list goes into the file as it is exported: a second copy of its tens of MB is never
    // held. A failed export (also met by the sizing, logged there) fails the write.
    isError(sizeError);
    const auto exportBanks = [this](COutputStream& out) { return CAudioPresetBank::exportList(out, sharedBanks); };
    if (sizeError != 0 || !bankStore().setData(storeName, static_cast<int>(size.getSize()), exportBanks, this,
                                               CAudioPresetBank::ListTag))
        return EStoreBound::NotStored;
    return EStoreBound::None;
}

long CPresetManager::loadSharedBanks(bool forceReload)
{
    return loadSharedBanks(forceReload, nullptr);
}

long CPresetManager::loadSharedBanks(bool forceReload, CPresetManagerPick* target)
{
    if (storeName.isEmpty())
        return 0;
    // A row number names another bank once one above it came or went: what the rows and the
    // waiting answers name is taken before the reading and found again in what it read.
    CPresetManagerPick selection = selectedPick();
    const bool isNewBankSelected = isNewBank(selection.getBank());
    if (isNewBankSelected)
        selection.markAsNewBank();
    const bool isTargetSelected = target != nullptr && target->hasSameRows(selection);
    // The selection then follows what the command acts on, found as the command finds it.
    if (isTargetSelected && target->isAnyAlikeTaken())
        selection.takeAnyAlike();
    // Banks held by their names are told apart by the prints of what is stored, and so is every
    // reading: the records' prints would need the settings they do not hold.
    const CPresetManagerPick::CListPrints& marked = currentPrints();
    selection.mark(sharedBanks, &marked);
    if (target != nullptr && !isTargetSelected)
        target->mark(sharedBanks, &marked);
    CStructArray<CPresetManagerPick, 32> waiting;
    for (auto& node : pendingActions)
        if (node.value.isPresetAdd)
            waiting.add() = CPresetManagerPick(node.value.bankIndex, -1, bankList == nullptr);
    for (int i = 0; i < waiting.getCount(); ++i)
        waiting[i].mark(sharedBanks, &marked);
    // A store another process replaced, once it is known to read whole, is read into banks let go
    // of first: its records and what the banks held are never in memory together.
    const auto letGoHeld = [this] {
        sharedBanks.setItemCount(0);
        CMemoryArenaScope::releaseFreeMemory();
    };
    // A first reading inflates into what the readers of other stores let go of.
    if (sharedBanks.getCount() == 0)
        CMemoryArenaScope::releaseFreeMemory();
    CAppData::CSharedBlock block;
    storeread::prepare(bankStore(), storeName);
    const CAppData::EDataState state = CAudioPresetBank::readStore(bankStore(), storeName, forceReload, block,
                                                                   sharedBanks.getCount() > 0, letGoHeld);
    // A store that did not read was set aside by the store, which logged it; another reader may
    // have met it first, so the copy to name (and why, when it was refused for its size) comes
    // from the store either way. What the block still holds then came from memory and is good.
    // A store there that could not be opened or read is told when the manager reads it of its own
    // accord; an edit's reading is told by the write it then refuses.
    if (state == CAppData::EDataState::Unreadable && target == nullptr)
        reportUnreadableStore();
    CString reason;
    const CString keptByStore = bankStore().takeSetAsideNotice(storeName, &reason);
    const bool isBlockDamaged = state == CAppData::EDataState::Damaged || !keptByStore.isEmpty();
    const bool hasBytes = block != nullptr && block->getCapacity() > 0;
    // A store another program deleted holds what its next source gives, as at the opening (for
    // the user's own, no banks): the banks held before are no longer stored, and an edit written
    // from them would bring back what was deleted. Only a file that is not there: one that could
    // not be read stays told and refused.
    const bool isGone = !hasBytes && !isBlockDamaged && state == CAppData::EDataState::Absent &&
                        (sharedBanks.getCount() > 0 || isHeldByNames) && bankStore().isUserFileMissing(storeName);
    if (!hasBytes && !isBlockDamaged && !isGone)
        return 0;
    long readError = 0;
    bool isSelectionMoved = false;
    if (hasBytes || isGone) {
        const std::weak_ptr<const CAppData::CByteBuffer> read = block;
        // Whole for a command that uses or changes them; by their names, when large, for showing.
        const bool isByNames = hasBytes && target == nullptr && block->getCapacity() >= HeldByNamesBytes;
        CPresetManagerPick::CListPrints prints;
        if (!hasBytes) {
            sharedBanks.setItemCount(0);
            CMemoryArenaScope::releaseFreeMemory();
        } else if (isByNames) {
            // Records read whole for a command go first, all of them: names read over them in
            // place would keep every page they share with settings.
            if (!isHeldByNames) {
                sharedBanks.setItemCount(0);
                CMemoryArenaScope::releaseFreeMemory();
            }
            const CAudioPreset::ItemFilter keep =
                isCheckRouting ? CAudioPreset::ItemFilter([](const CString& key) {
                    return key == "ms-pairs" || key == "sidechain" || key == "sidechain-mute";
                })
                               : CAudioPreset::ItemFilter();
            CAudioPresetBank::CBankList spare;
            readError = storeread::readForShowing(bankStore(), storeName, block, sharedBanks, spare, {keep, true},
                                                  prints);
        } else {
            CMemoryReader reader(*block);
            {
                // The banks' records go where they give their pages back once let go.
                CMemoryArenaScope arena;
                readError = CAudioPresetBank::importList(reader, sharedBanks);
            }
            if (readError == 0)
                prints.take(block->getPtr(), block->getCapacity());
        }
        if (readError == 0) {
            readBlock = read;
            isHeldByNames = isByNames;
            heldPrints = std::move(prints);
            isPrintsCurrent = true;
            selection.find(sharedBanks, &heldPrints);
            isSelectionMoved = selectFound(selection);
            // The new bank is followed while it is the one selected.
            newBankIndex = isNewBankSelected ? selection.getBank() : -1;
            if (target != nullptr) {
                if (isTargetSelected)
                    *target = selection;
                else
                    target->find(sharedBanks, &heldPrints);
            }
            int i = 0;
            for (auto& node : pendingActions) {
                if (!node.value.isPresetAdd)
                    continue;
                CPresetManagerPick& bank = waiting[i++];
                bank.find(sharedBanks, &heldPrints);
                node.value.bankIndex = bank.getBank();
                if (node.value.refusal.isEmpty())
                    node.value.refusal = lostTargetText(bank, false, false);
            }
        }
    }
    // The records are what the lists show and the edits write: the store need not keep the block.
    if (hasBytes && block != nullptr)
        storeread::release(bankStore(), storeName, block);
    if (readError != 0) {
        readError = LUMO_ERROR(readError, getFullName(),
                               "@lumostr_CPresetManager_loadSharedBanks_Damaged Shared banks '%1' could not be read; "
                               "the banks held before stay.",
                               storeName);
        if (!isBlockDamaged)
            replaceDamagedStore(storeName);
    }
    if (isBlockDamaged)
        reportDamagedStore(keptByStore, reason);
    if (const long error = onPresetUpdate()) {
        isError(readError);
        return LUMO_ERROR_PASS(error, getFullName());
    }
    if (isSelectionMoved) {
        if (bankList != nullptr)
            bankList->scrollToSelectedParagraph();
        presetList->scrollToSelectedParagraph();
    }
    return readError;
}

CPresetManagerPick CPresetManager::selectedPick() const
{
    const int k = selectedSharedBank();
    if (k < 0)
        return CPresetManagerPick();
    return CPresetManagerPick(k, getPresetRowCount() > 0 ? getSelectedPresetRow() : -1, bankList == nullptr);
}

bool CPresetManager::selectFound(const CPresetManagerPick& selection)
{
    using EFound = CPresetManagerPick::EFound;
    bool moved = false;
    if (bankList != nullptr && selection.getBankFound() != EFound::Nothing) {
        const int row = selection.getBank() >= 0 ? selection.getBank() + 2 : -1;
        moved = row != getSelectedBankRow();
        selectRow(bankList, row, false);
        // The bank shown, found where it is now, keeps its presets' selection.
        if (row >= 0)
            presetsBankRow = row;
    }
    if (selection.getPresetFound() != EFound::Nothing) {
        const int row = selection.getPreset();
        moved = moved || row != getSelectedPresetRow();
        selectRow(presetList, row, false);
    }
    return moved;
}

void CPresetManager::reportUnreadableStore()
{
    // With every other stored file met and not yet told: one window names them all.
    const CString text = unreadablestore::takeMessage();
    if (text.isEmpty())
        return;
    CConsole::log(getFullName(), "Stored files not read: %s", LoggedText(text).get());
    if (const long error = showMessage(CString(unreadablestore::Title), text))
        echoErrorChain(error);
}

void CPresetManager::replaceDamagedStore(const CString& name)
{
    reportDamagedStore(bankStore().moveAside(name));
}

void CPresetManager::reportDamagedStore(const CString& kept, const CString& reason)
{
    // The fresh store holds the banks this manager shows, so that the reload it causes everywhere
    // changes nothing; banks held by their names alone are not theirs to write (the copy holds
    // them), and it starts empty. The store never writes it over a damaged file still in place.
    if (isHeldByNames) {
        sharedBanks.setItemCount(0);
        isHeldByNames = false;
        isPrintsCurrent = false;
    }
    const bool isStarted = storeSharedBanks();
    const damagedstore::EList list = damagedstore::listOf(storeName);
    const CString text = damagedstore::messageText(
        kept, isStarted ? damagedstore::EStoreState::Started : damagedstore::EStoreState::NotWritten,
        isStarted ? CString() : notStoredAdvice(), reason, list);
    CConsole::log(getFullName(), list == damagedstore::EList::ColourSchemes ? "Stored colour schemes damaged: %s"
                                                                             : "Stored presets damaged: %s",
                  LoggedText(text).get());
    if (const long error = showMessage(CString(damagedstore::titleOf(list)), text))
        echoErrorChain(error);
}

// ---------------------------------------------------------------------------------------------
// Remembered selection
// ---------------------------------------------------------------------------------------------

void CPresetManager::storeSelectedBankAndPreset()
{
    const CString text = CString::itos(getSelectedBankRow()) + " " + CString::itos(getSelectedPresetRow());
    // Only where the manager opens next time: a refused write is logged, not told.
    if (!AppDataLocal.setString(CString(SelectionKey), text, this))
        CConsole::log(getFullName(), "The selected bank and preset were not remembered.");
}

bool CPresetManager::parseSelection(const CString& text, int& bank, int& preset, bool& presetIsInteger)
{
    Strings words;
    text.split(words, ' ', true, true);
    if (words.getCount() != 2)
        return false;
    if (!parseWholeNumber(words[0], bank))
        bank = 0;
    presetIsInteger = parseWholeNumber(words[1], preset);
    if (!presetIsInteger)
        preset = 0;
    return true;
}

long CPresetManager::restoreSelectedBankAndPreset()
{
    return restoreSelectedBankAndPreset(AppDataLocal.getString(CString(SelectionKey), CString()));
}

long CPresetManager::restoreSelectedBankAndPreset(const CString& text)
{
    int b = 0;
    int p = 0;
    bool pIsInteger = false;
    if (text.isEmpty() || !parseSelection(text, b, p, pIsInteger))
        return 0;
    if (b < 0 || b >= bankList->getItems().getCount())
        return 0;
    selectRow(bankList, b, false);
    // A preset row below 0: the bank was left with no preset selected.
    pendingPresetRow = p;
    if (const long error = onPresetUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
