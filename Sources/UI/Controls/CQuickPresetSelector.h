#pragma once
// The quick preset drop-down ("ui:quick-preset-selector"): a button titled with the current
// preset of one engine registry, whose drop-down lists the presets of two stored bank lists,
// the main list ("store-name") and the user list ("store-name-user"), and activates the one
// picked. The extra mouse buttons and wheel steps move to the next or previous preset,
// wrapping; "load-preset" and "save-preset" read a preset file and activate it, or write the
// registry's current preset to one.
//
// The lists are the first bank of each stored "alst" block (global store with
// "is-global-data", else local). A block that does not read keeps the lists shown before; a
// list stored with no bank empties its names. Names are held as the drop-down shows them
// (presetname::heldForShowing), however long the names stored. Other writers' changes reach the selector through
// its list listeners, which only post "shared-banks-update", so reading happens on the UI
// thread. Another process may have written a list since it was read, or another reader of this
// one read it again: a pick reads the list again when the store holds another one than shown, and
// finds its preset by identity (name and stored bytes, see CPresetManagerPick) wherever it is now;
// a preset gone, changed or past telling is told, and nothing activated. A saved preset file
// replaces the old one only once the new one is complete; a save that fails, and a pick the preset
// check refuses, are told in the editor's error window, a file not loaded in the window of the
// "error-preset-load" command, each naming why.
#include "CAudioInterfaceClient.h"
#include "CAudioPresetBank.h"
#include "CButton.h"
#include "CDynList.h"
#include "CFileReplacer.h"
#include "CParamInterfaceRegistryListener.h"
#include "CPresetManagerPick.h"
#include "CQuickPresetSelectorListListener.h"
#include "CTarget.h"

#include <memory>

namespace lumo {

class CQuickPresetSelector : public CButton, public CDynList, public CParamInterfaceRegistryListener {
public:
    static constexpr const char* Tag = "ui:quick-preset-selector";
    static constexpr const char* TitleParam = ".ui-param-title";
    static constexpr const char* MainListName = "preset-list";
    static constexpr const char* UserListName = "preset-list-user";

    // A save waiting for the engine's answer.
    struct CAction {
        bool isWriteToFile = false;
        CString fileName;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CQuickPresetSelector();
    ~CQuickPresetSelector() override;

    long init() override;
    long initChilds() override;
    void releaseListeners() override;

    // The drop-down's items: the main names, then the separator line and the user names when
    // there are any.
    void generateList(int listId, Strings& items) override;
    long getListItemAttrs(int listId, int item, CMap<CString, CString>& attrs) override;

    void onRegistryAttach() override;
    void onRegistryChange(bool isFactory, const CString& id, const CStructArray<CString, 32>& names,
                          int current) override;
    long onRegistryPresetData(int requestId, const CAudioPreset& preset) override;

    long onPopupResult(CAttributeMap& params) override;
    long handleUIParam(const CUIParamChangeData& change) override;
    long selectNextItem(int step, bool combineChanges) override;

    virtual long attrForcedTitle(CAttribute& attr);
    virtual long attrForcedTitleFilter(CAttribute& attr);
    virtual long onLoadPreset();
    virtual long onPerformLoadPreset(CAttributeMap& params);
    virtual long onPerformSavePreset(CAttributeMap& params);
    virtual long onSavePreset();
    virtual long onSharedBanksUpdate();
    // Tells, once the windows are there, that a list could not be opened or read.
    virtual long onTellUnreadable();

    // Reads one stored list; nothing stored keeps the list as it is.
    long loadSharedBanks(const CString& key, bool isUser, bool forced);
    // Rebuilds the names of one list from its first bank and announces them.
    long updatePresetList(bool isUser);
    long updateTitle();
    void postSharedBanksUpdate();

    // Whether text matches pattern, where "*" stands for any run of characters and "?" for one.
    static bool matchesWildcard(const CString& text, const CString& pattern);

    const Strings& getMainNames() const { return mainNames; }
    const Strings& getUserNames() const { return userNames; }
    int getRegistryListenerId() const { return registryListenerId; }
    int getPendingActionCount() const { return pendingActions.getCount(); }
    int getLastIndex() const { return lastIndex; }
    // The title parameter's handle, or null.
    CUIParam* getTitleParam() const { return getUIParam(titleParamId); }
    // For tests of a failed save: the writer of preset files.
    CFileReplacer& getFileReplacer() { return fileReplacer; }

private:
    CAppData& store() const;
    // The open-file or save-file dialog for one preset file; its result comes back as
    // "on-load-preset" or "on-save-preset".
    long openPresetDialog(bool isSave);
    // The title parameter's text; false without an active title parameter.
    bool titleText(CString& out) const;
    // Whether a preset read from a file or a list may be applied: of this registry's kind (once
    // the registry has named itself) and accepted by the object "preset-checker" names, if any.
    // An error saying why not.
    long checkPreset(const CAudioPreset& preset) const;
    // Whether the preset is of this registry's kind (any, until the registry has named itself).
    bool isOwnKind(const CAudioPreset& preset) const;
    // A preset file not loaded: logged, and told with the text (why) in the window the command
    // "error-preset-load" opens, as its "title-message".
    long refuseLoad(const CString& fileName, const CString& why);
    // The preset at index of the list's first bank as shown, read whole from the store where it
    // is now into out; false with what the user is told when it is gone, changed or unreadable.
    bool readPickedPreset(bool isUser, int index, CAudioPreset& out, CString& lost);

    CMap<int, CAction> pendingActions;
    int32_t registryListenerId = -1;
    CString registryId;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    bool globalData = false;
    int32_t nextRequestId = 1;
    Strings mainNames;
    Strings userNames;
    CAudioPresetBank::CBankList mainBanks;
    CAudioPresetBank::CBankList userBanks;
    // The lists replaced at the last reload, read over at the next one.
    CAudioPresetBank::CBankList mainSpare;
    CAudioPresetBank::CBankList userSpare;
    // The prints of the lists as stored, and the store's blocks they were read from.
    CPresetManagerPick::CListPrints mainPrints;
    CPresetManagerPick::CListPrints userPrints;
    std::weak_ptr<const CAppData::CByteBuffer> mainRead;
    std::weak_ptr<const CAppData::CByteBuffer> userRead;
    CQuickPresetSelectorListListener mainListListener;
    CQuickPresetSelectorListListener userListListener;
    CString mainKey;
    // A list there that could not be opened or read is to be told (once posted).
    bool isUnreadableToTell = false;
    CString userKey;
    int titleParamId = -1;
    int lastIndex = -1;
    CFileReplacer fileReplacer;
};

} // namespace lumo
