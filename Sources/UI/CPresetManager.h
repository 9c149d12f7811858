#pragma once
// The preset manager ("ui:preset-manager"): the in-editor window in which the user browses
// banks and presets, activates one, stores the current state as a new preset or over an
// existing one, renames and deletes presets and banks, sets the default preset and moves
// presets and banks to and from files.
//
// Bank rows: "Session Bank" (the followed registry's programs), "Factory ROM" (its factory
// bank), then the shared banks; row r >= 2 is shared bank r - 2. Without a bank list the preset
// list shows shared bank 0, made unnamed by the first add. Rows show names as presetname::shown
// cuts them (the records keep them whole): a list costs what it shows, however long the names
// stored. The engine is reached only through the interface client's registry requests; each
// request that waits for an answer is a pending action under its request id (0, 1, ... never
// reused; an answer with an unknown id is ignored).
//
// The shared banks live in application data ("store-name", an "alst" block: int32 count, then
// the bank records), common to every instance of the process: each change is written at once,
// and every manager following the key, this one included, reloads on the posted
// "shared-banks-update". Another process may write the same file: an edit holds the store's
// advisory lock (CAppDataLock) from its reading to the replaced file, reads the store again when
// it holds another list than the one shown, and applies to what is stored now, so that two edits
// at any spacing both land; one that waits past StoreLockWaitMs for another writer is refused and
// told. The manager's opening clears the temporary files a writer killed mid-write left. Rows move
// when banks or presets above them come or go, so a reading never carries a row number over: the
// selected bank and preset, and the bank each waiting answer goes to, are found again by name and
// content (CPresetManagerPick) and selected where they now are. An edit whose bank or preset is
// gone, past telling, or (for a delete or an update) changed is refused and the user told, with
// nothing stored and the lists showing what is stored now. A write
// that fails is taken back and told in a "ui:win-message" window, so that the lists show what is
// stored. A store that does not read whole is never used: the banks held stay, the damaged file
// is set aside under its name + ".damaged" (numbered when copies exist), a fresh store is written
// and the user is told in a "ui:win-message" window naming the copy (or, when nothing can be
// written, that nothing was lost and edits cannot be kept until the folder can be written).
// Damage of the block itself is set aside by the application-data store, whichever reader met it
// first.
//
// The shared banks never grow past what the store's readers take (CAudioPresetBank's bank,
// preset, item and byte bounds of a preset list), so that the lists always show what every editor will
// read: a command that would pass a bound is refused and the user told which bound in a
// "ui:win-message" window. Counts are checked at the click, before anything changes; the bytes
// are known only once the change is made, which is then taken back before it is shown or stored.
//
// Files are written only once their content is complete (a temporary file renamed over the
// target); an export or write failure leaves the target as it was: a write that fails is told
// naming why, an export that fails runs the matching "error-...-save" command of the window. A
// file that is not loaded is told naming why (CRecordFileRefusal).
//
// UI thread only; the list listener posts from the writer's thread and touches nothing else.
#include "CAppData.h"
#include "CAppDataLock.h"
#include "CAudioInterfaceClient.h"
#include "CAudioPresetBank.h"
#include "CFileReplacer.h"
#include "CMap.h"
#include "CParamInterfaceRegistryListener.h"
#include "CPresetManagerListListener.h"
#include "CPresetManagerPick.h"
#include "CTarget.h"
#include "CWinDrag.h"

#include <memory>

namespace lumo {

class CParamGroupSelector;
class CTextView;
class CValueList;

class CPresetManager : public CWinDrag, public CParamInterfaceRegistryListener {
public:
    static constexpr const char* Tag = "ui:preset-manager";
    static constexpr const char* SelectionKey = "preset-manager-selection";
    static constexpr const char* SessionBankName = "Session Bank";
    static constexpr const char* FactoryBankName = "Factory ROM";
    // The template of the window that tells the user about a damaged shared-bank store.
    static constexpr const char* MessageWindowTag = "ui:win-message";

    using Strings = CStructArray<CString, 32>;
    using CParams = CMap<CString, CAttribute>;

    // One engine request waiting for its answer.
    class CAction {
    public:
        bool isPresetSave = false;
        bool isBankSave = false;
        bool isPresetAdd = false;
        bool isInsert = false;
        bool isReplace = false;
        bool isSetDefault = false;
        CString fileName;
        int32_t bankIndex = 0;
        // Why the answer is not stored: a reading of the store while it waited lost its bank.
        CString refusal;
    };

    // The buttons in the order of their attribute paths: bank add, delete, load, save; preset
    // add, delete, replace, load, save, activate, set-default.
    enum EButton {
        BankAdd,
        BankDelete,
        BankLoad,
        BankSave,
        PresetAdd,
        PresetDelete,
        PresetReplace,
        PresetLoad,
        PresetSave,
        PresetActivate,
        PresetSetDefault,
        ButtonCount
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    static long _onBankAdd(CObject* object, CParams& params);
    static long _onNameEditorShown(CObject* object);
    static long _onBankCanRename(CObject* object);
    static long _onBankDelete(CObject* object);
    static long _onBankLoad(CObject* object);
    static long _onBankPicked(CObject* object);
    static long _onBankRename(CObject* object);
    static long _onBankSave(CObject* object);
    static long _onPerformBankLoad(CObject* object, CParams& params);
    static long _onPerformBankSave(CObject* object, CParams& params);
    static long _onPerformPresetLoad(CObject* object, CParams& params);
    static long _onPerformPresetSave(CObject* object, CParams& params);
    static long _onPresetActivate(CObject* object);
    static long _onPresetAdd(CObject* object, CParams& params);
    static long _onPresetCanRename(CObject* object);
    static long _onPresetDelete(CObject* object);
    static long _onPresetLoad(CObject* object);
    static long _onPresetPicked(CObject* object);
    static long _onPresetRename(CObject* object, CParams& params);
    static long _onPresetReplace(CObject* object);
    static long _onPresetSave(CObject* object);
    static long _onPresetSetDefault(CObject* object);
    static long _onPresetUpdate(CObject* object);
    static long _onSharedBanksUpdate(CObject* object);

    CPresetManager();
    ~CPresetManager() override;

    long init() override;
    long initChilds() override;
    void releaseListeners() override;

    void onRegistryAttach() override;
    void onRegistryChange(bool isFactory, const CString& id, const Strings& names, int current) override;
    long onRegistryPresetData(int requestId, const CAudioPreset& preset) override;
    long onRegistryBankData(int requestId, const CAudioPresetBank& bank) override;

    virtual long onBankAdd(CParams& params);
    virtual long onBankCanRename();
    virtual long onBankDelete();
    virtual long onBankLoad();
    // A click of the user's selected another row of the list.
    virtual long onBankPicked();
    virtual long onBankRename();
    virtual long onBankSave();
    virtual long onPerformBankLoad(CParams& params);
    virtual long onPerformBankSave(CParams& params);
    virtual long onPerformPresetLoad(CParams& params);
    virtual long onPerformPresetSave(CParams& params);
    virtual long onPresetActivate();
    virtual long onPresetAdd(CParams& params);
    virtual long onPresetCanRename();
    virtual long onPresetDelete();
    virtual long onPresetLoad();
    virtual long onPresetPicked();
    virtual long onPresetRename(CParams& params);
    virtual long onPresetReplace();
    virtual long onPresetSave();
    virtual long onPresetSetDefault();
    virtual long onPresetUpdate();
    virtual long onSharedBanksUpdate();
    // A press on a "+" (isBank: the banks'). While an add waits for its name editor, a press
    // on either "+" (a double-click, two presses in one frame) is part of that add, and what is
    // typed before and after it goes into that editor.
    long onAddPressed(bool isBank, CParams& params);
    // Keys typed while a name editor a "+" asked for is not open yet are held for it.
    long onKeyPress(CAttributeMap& params) override;
    // A list's name editor opened: the keys held for it are typed into it.
    virtual long onNameEditorShown();
    // The keyboard taken from a hold by anything but the name editor ends it.
    long onBlur() override;

    // ---- Files and application data ----
    // Write one compressed block ("aprs" / "abnk") through the file replacer; a failure is told
    // in a message window naming why, and only the error of opening it is returned.
    long savePreset(const CString& path, const CBuffer<unsigned char, 48>& data);
    long saveBank(const CString& path, const CBuffer<unsigned char, 48>& data);
    // A write that fails tells the user in a message window; the error of opening it is returned.
    // A preset larger than its readers take is refused and told with its size.
    long setDefaultPreset(const CBuffer<unsigned char, 48>& data);
    // Whether the banks are stored. An export failure writes nothing and is logged; so are banks
    // past the store's bounds, which the commands never make. A write that fails is not told here.
    bool storeSharedBanks();
    // Takes the store's lock for an edit (see StoreLockWaitMs) and reads the store again when it
    // holds another list than the one these banks were read from (another process replaced the
    // file, or another reader of this process read its new one), so that the edit applies to
    // what is stored now, not to what was shown. target names the rows the edit acts on; after a
    // reading it tells where they are now, or that they were lost (see CPresetManagerPick). The
    // hold ends the edit: the write goes before it. Not mayWrite() when another writer kept
    // the lock: nothing was read, and the edit is refused.
    CAppDataLock::CHeld followStore(CPresetManagerPick& target);
    // The same reading without the lock, for a command that only uses what it picked (activates
    // it, writes it to a file, makes it the default).
    void readStoreAgain(CPresetManagerPick& target);
    // Nothing stored keeps the banks. A store that does not read whole keeps them too, is set
    // aside and replaced by a fresh one (see the class comment); the read error of damaged
    // records is returned after the lists are rebuilt (damage of the block the store logged).
    long loadSharedBanks(bool forceReload);
    void storeSelectedBankAndPreset();
    long restoreSelectedBankAndPreset();
    // The selection the text remembers ("b p"), as read before the banks: an opening that meets
    // its file and the banks' unreadable names both in one window.
    long restoreSelectedBankAndPreset(const CString& text);

    // ---- Helpers ----
    // The part after the first ":", or the whole name.
    static CString extractPresetName(const CString& name);
    // "b p" of the remembered selection: exactly two words; b an integer (0 when it is none),
    // p an integer with isInteger telling whether it is one. False for any other word count.
    static bool parseSelection(const CString& text, int& bank, int& preset, bool& presetIsInteger);
    void getSharedBankPresetValues(int index, Strings& rows) const;
    // A preset's row of a shared bank, for preset named storedName (its name as stored, where
    // preset holds it cut).
    CString sharedPresetRow(const CAudioPreset& preset, const CString& storedName) const;
    // Gives the list the whole name of its row that a name editor is about to open on: a row
    // shows at most its editor's length of a name, and a stored name may be longer or hold
    // what shows otherwise. Looked up then, so that no list holds every name twice.
    void giveWholeName(CTextView* list, int row) const;
    // The whole name, as stored, of bank `bank` (preset < 0) or of its preset `preset`, whose
    // name the manager holds as held: held itself unless the banks are held by their names, cut,
    // and the store still names that row alike.
    CString storedWholeName(int bank, int preset, const CString& held) const;
    // The characters a row of the list shows of a name: what its name editor takes.
    static int rowLength(const CTextView* list);
    void postSharedBanksUpdate();
    void updateButtons();

    // The selected bank row (-1 without a bank list) and preset row.
    int getSelectedBankRow() const;
    int getSelectedPresetRow() const;
    // Rows of the preset list without its placeholder.
    int getPresetRowCount() const;

    const CAudioPresetBank::CBankList& getSharedBanks() const { return sharedBanks; }
    const CMap<int32_t, CAction>& getPendingActions() const { return pendingActions; }
    int getRegistryListenerId() const { return registryListenerId; }
    int getCurrentProgram() const { return currentProgram; }
    int getLastRequestId() const { return lastRequestId; }
    int getPendingPresetRow() const { return pendingPresetRow; }
    const CString& getRegistryId() const { return registryId; }
    CTextView* getBankList() const { return bankList; }
    CTextView* getPresetList() const { return presetList; }
    CView* getButton(EButton which) const { return buttons[which]; }
    bool getIsRenameNewBank() const { return isRenameNewBank; }
    bool getIsRenameNewPreset() const { return isRenameNewPreset; }
    // The writer of preset and bank files, through which tests make a write fail.
    CFileReplacer& getFileReplacer() { return fileReplacer; }

    // The longest an edit waits for another writer of the store (another editor, in this
    // process or another) to finish its own before it is refused and told: several times what
    // the largest store takes to read and write.
    static constexpr int StoreLockWaitMs = 5000;

private:
    // The bound of the shared-bank store that a change would pass; None when it passes none.
    // NotStored: within every bound, but the write failed (the store holds what it held).
    // ListCost: within the counts and the bytes, but past what they cost in memory together.
    // Busy: another writer kept the store's lock for the whole wait. LockUnusable, LockUnsupported:
    // the lock file is no plain file this account can open, or its disk takes no lock; an edit
    // never goes on without the lock.
    enum class EStoreBound { None, Banks, BankPresets, ListPresets, BankItems, ListItems, ListBytes, ListCost, NotStored,
                             Busy, LockUnusable, LockUnsupported };

    CAppData& bankStore() const;
    // Why a hold of the store's lock that is not taken refuses the edit (a lock file that cannot
    // be made: the folder cannot be written, as a write would find, or the system's cause when it
    // gave one); the system's error is kept for the message.
    EStoreBound lockRefusal(const CAppDataLock::CHeld& held);
    // The bound the shared banks would pass with extraBanks more banks and extraPresets more
    // presets in bank `bank` (-1: in the new banks). Counts only; the bytes are known once the
    // change is made (writeSharedBanks).
    EStoreBound storeBoundPassed(int extraBanks, int bank, int extraPresets) const;
    // Writes the shared banks to the store unless they pass one of its bounds, which is returned
    // (nothing written). An export failure writes nothing and is logged, as a write that failed.
    EStoreBound writeSharedBanks();
    // Tells the user, in a message window with the command's title, which bound refused the
    // command, or that it could not be stored. Returns the error of opening the window.
    long refuseGrowth(const char* title, EStoreBound bound);
    // A record of bytes too large for the file its readers take: the user is told its size and
    // the bound, and no file is written.
    long refuseFile(const char* title, const char* kind, int maxBytes, long long bytes);
    // A bank or preset file that did not read: the user is told why, and it is logged.
    long refuseFileLoad(const char* title, const CString& path, bool isBank, const CRecordFileRefusal& why);
    // A file whose presets another plug-in stored: the user is told, and nothing is loaded.
    long refuseForeign(const char* title, const CString& path, bool isBank);
    // A bound's refusal, named for the file being loaded when one is (loadedFile): the file the
    // banks have no room for. What the store or its lock refused is no matter of the file's.
    CString toldOfLoad(const CString& text) const;
    // What a bank may still cost in the store (CAudioPresetBank::listCost), its form included.
    long long storeRoom() const;
    // A rename refused: the lists rebuilt with the name kept, and the user told.
    long refuseRename(EStoreBound bound);
    // What the user is told when the target of an edit was lost when the store was read again: a
    // bank or preset gone or past telling, or changed where the edit needs it alike (a delete or an
    // update); empty when the edit may go on.
    CString lostTargetText(const CPresetManagerPick& target, bool isBankAlike, bool isPresetAlike,
                           const char* nothingDone = "Nothing was stored") const;
    // Tells the user, in a message window with the command's title, and logs it. Nothing is stored.
    long refuseLost(const char* title, const CString& text);
    // Reads the store again for a command that uses the target (readStoreAgain) and says what the
    // user is told when it was lost, or changed where the command needs it alike, ending in
    // nothingDone ("Nothing was activated"); empty when the command may use it where it is now.
    CString pickedForUse(CPresetManagerPick& target, bool isBankAlike, bool isPresetAlike, const char* nothingDone);
    // The selected shared bank and preset as a pick (nothing while row 0 or 1 is selected).
    CPresetManagerPick selectedPick() const;
    // loadSharedBanks, finding the selection, the waiting answers' banks and target (when given)
    // again in what it reads.
    long loadSharedBanks(bool forceReload, CPresetManagerPick* target);
    // Selects the rows where a reading found the selection; a bank or preset lost leaves its list
    // with no row selected, which its rebuild makes its first. True when a row moved.
    bool selectFound(const CPresetManagerPick& selection);
    long showMessage(const CString& title, const CString& text);
    CValueList* listSource(CTextView* list) const;
    // Shared bank k of the selected row (0 without a bank list); -1 for rows 0 and 1 and
    // negative for nothing selected. Not checked against the bank count.
    int selectedSharedBank() const;
    bool hasSharedBank(int index) const { return index >= 0 && index < sharedBanks.getCount(); }
    CAudioInterfaceClient* client();
    // Asks the engine for its current state, to be stored in the selected shared bank.
    long storeCurrentState(bool isInsert, bool isReplace);
    // The engine's answer to storeCurrentState put into its bank: inserted, over the selected
    // preset or appended, where they are once the store is read again. Refused and told when the
    // bank, the preset it goes before or (an update) the preset it goes over is lost.
    long storeAnsweredPreset(const CAction& action, const CAudioPreset& preset);
    long storeAnswer(const CAction& action, const CAudioPreset& preset);
    int32_t nextRequestId() { return ++lastRequestId; }
    long runErrorCommand(const char* name);
    // The preset or bank record as bytes; false (and logged) when the export failed.
    bool exportRecord(const CAudioPreset* preset, const CAudioPresetBank* bank, CBuffer<unsigned char, 48>& out);
    // A failed write is told, naming why, and logged.
    long writeBlock(const CString& path, const CBuffer<unsigned char, 48>& data, bool isBank);
    // Checks and re-prefixes the registry ids of loaded presets; false when one is foreign.
    bool acceptLoadedPreset(CAudioPreset& preset) const;
    // Why a preset of the store cannot come into this plug-in, empty when it can: its stored name
    // begins with another id than the registry's (or its compatible one), or with none at all, as
    // a store written by hand or by another program may hold it. A bank file or preset file
    // holding it would be refused at its Load, so none is written.
    CString unusableText(const CAudioPreset& preset) const;
    // unusableText of the first preset of the bank that has one.
    CString unusableText(const CAudioPresetBank& bank) const;
    // The damaged store set aside, a fresh one written and the user told.
    void replaceDamagedStore(const CString& storeName);
    // A fresh store written and the user told which copy (if any) holds the damaged one, or, when
    // nothing can be written, that edits cannot be kept until the folder is writable; reason: why
    // the store was refused for its size, when it was.
    void reportDamagedStore(const CString& kept, const CString& reason = CString());
    // The message a write the store refused ends with: what the user can do about it.
    CString notStoredAdvice() const;
    // The store is there and could not be opened or read: the user told which file and why.
    void reportUnreadableStore();
    // The characters of a message line that a path fills at most.
    static constexpr int PathLineLength = 42;
    // The path cut into lines of at most PathLineLength characters, after a "/" where it can be.
    static CString breakPath(const CString& path);
    long openFileDialog(bool isBank, bool isSave);
    static CString fullPath(CParams& params);
    void selectRow(CTextView* list, int row, bool scroll);
    // Whether the list beside this one has its name editor open.
    bool isOtherNameEditorOpen(const CTextView* list) const;
    // For a click on the row selected: whether the user had picked it before (a second click);
    // it is picked from now on either way.
    static bool isPickedBefore(bool& isPicked);

    CMap<int32_t, CAction> pendingActions;
    CTextView* bankList = nullptr;
    CView* buttons[ButtonCount] = {};
    int32_t registryListenerId = -1;
    int32_t currentProgram = -1;
    Strings factoryPresetNames;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    bool isCheckRouting = false;
    bool isGlobalData = false;
    bool isMidSide = false;
    bool isSidechain = false;
    int32_t lastRequestId = -1;
    bool isRenameNewBank = false;
    bool isRenameNewPreset = false;
    // The shared bank this manager added last, until the user names it, deletes a bank, or has
    // another selected when the banks are read again: told apart from a bank alike that another
    // editor added meanwhile (see CPresetManagerPick).
    int32_t newBankIndex = -1;
    // Whether shared bank k is that bank, as it was added: empty, of the new bank's name.
    bool isNewBank(int k) const;
    // From a "+" to the opening of the name editor it asks for, the manager has the keyboard and
    // keeps what is typed (at most MaxHeldNameKeys keys) for the editor.
    static constexpr int MaxHeldNameKeys = 256;
    bool isHoldingNameKeys = false;
    CStructArray<CAttributeMap, 8> heldNameKeys;
    long holdKeysForNameEditor();
    // Whether the press under way, which takes the keyboard from a hold, is on a "+": its add
    // then joins the one under way (isAddPressJoined), and the keyboard comes back.
    bool joinAddPressToHold();
    bool isAddPressJoined = false;
    // The keys held go, and the manager gives the keyboard back (an add refused or answered in
    // a bank no longer shown opens no editor).
    long endNameKeyHold();
    int32_t pendingPresetRow = -1;
    // The bank row whose presets the preset list shows (with a bank list); another row selected
    // shows its presets with none selected. NoBankRow: none shown yet, or the row now holds
    // another bank.
    static constexpr int NoBankRow = -2;
    int32_t presetsBankRow = NoBankRow;
    // Whether the row each list shows selected is one the user picked there (a click, or "+"),
    // rather than one the manager selected (the row after one deleted, the selection it opened
    // on, the Session Bank's current program, a file loaded): only a second click on the row
    // the user picked opens its name editor. A first click on another selected row picks it.
    bool isBankRowPicked = false;
    bool isPresetRowPicked = false;
    CParamGroupSelector* groupSelector = nullptr;
    CString registryId;
    CTextView* presetList = nullptr;
    CAudioPresetBank::CBankList sharedBanks;
    CPresetManagerListListener listListener;
    Strings programNames;
    // The file a Load reads while it runs: its refusals for room name it.
    CString loadedFile;
    // The key the list listener follows: it keeps a pointer to it.
    CString storeName;
    CFileReplacer fileReplacer;
    // Held by each edit from its reading of the store to the replaced file.
    CAppDataLock storeLock;
    // The error the system gave for the last hold of storeLock that was refused.
    int storeLockError = 0;
    // The store's block the shared banks were read from: another one, or none, means that they
    // show an earlier list than the store holds.
    std::weak_ptr<const CAppData::CByteBuffer> readBlock;
    // A list whose block takes at least HeldByNamesBytes is held by its presets' names while the
    // manager only shows it: what the rows draw, not the tens of MB of settings a window on
    // another store may need beside it. A command that uses or changes the banks reads them
    // whole first (readStoreAgain), and they go back to their names once it is done.
    static constexpr int HeldByNamesBytes = 4 << 20;
    bool isHeldByNames = false;
    // The prints of the banks as stored (CPresetManagerPick::CListPrints), while isPrintsCurrent:
    // taken at each reading, and no longer current once a command may have changed the records.
    CPresetManagerPick::CListPrints heldPrints;
    bool isPrintsCurrent = false;
    // The list shown, held by its names, read whole from the store over them, nothing moving:
    // false, with the names left, when the store holds another list now or it does not read.
    bool readWholeAgain();
    // The prints of the banks as they are held now, worked out of the records when a command may
    // have changed them (held whole then).
    const CPresetManagerPick::CListPrints& currentPrints();
};

} // namespace lumo
