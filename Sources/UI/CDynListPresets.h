#pragma once
// The preset list behind the quick preset menu ("ui:dynlist-presets"): a dynamic list of the
// engine registry's host programs, its factory presets and the shared banks kept in application
// data, which turns a pick ("activate-preset" {"list-id", "index"}) into an activation request to
// the engine. It never changes a bank.
//
// With banks shown ("is-show-banks"), list 0 holds "Session Bank", "Factory ROM" and one row per
// shared bank; row i opens list i + 1: 1 the programs, 2 the factory presets, 3 + k shared bank
// k. Without banks, list 0 holds the first shared bank's presets and, after the separator line,
// the first user bank's ("store-name-user"). Names show after their first ":".
//
// Banks are read from the "alst" blocks "store-name" and "store-name-user" (global store with
// "is-global-data", else local). A block that does not read leaves the banks loaded before, and
// is logged. A store that does not read, at the block or inside it, is set aside as the preset
// manager sets it aside, and the first list to meet it tells the user in the damaged-store
// message, once (after the list has been built, from the window its owner stands in). The banks
// hold the presets' names only (and the routing items when the list checks routing), cut as the
// rows show them (presetname::heldForShowing), as are the programs' names: a pick reads its one
// preset whole from the store, so that the menu costs what it shows, not what is stored. Nor is
// anything read before the list is first asked for (its menu's first showing, a pick): an editor
// opens without inflating a store of tens of MB it may never show, and its menu shows what is
// stored when it is first opened. From then on every
// change the store announces is read as it comes. The stores' listeners only post
// "shared-banks-update", so loading happens on the UI thread whatever thread wrote.
//
// Another process, or another reader of this one, may have read or written a newer list than
// the one shown: the root list and every pick read the store again when it holds another list
// than the one the banks were read from. A pick finds its preset again by identity (the bank by
// name and stored bytes, the preset likewise, see CPresetManagerPick), never by the row number
// clicked, and activates it wherever it is now; a preset gone, changed or past telling is
// refused, and the user told, with the menu then showing what is stored.
#include "CAudioInterfaceClient.h"
#include "CAudioPresetBank.h"
#include "CDynListObject.h"
#include "CDynListPresetsListListener.h"
#include "CParamInterfaceRegistryListener.h"
#include "CPresetManagerPick.h"
#include "CTarget.h"

#include <memory>

namespace lumo {

class CAppData;

class CDynListPresets : public CDynListObject, public CParamInterfaceRegistryListener {
public:
    static constexpr const char* Tag = "ui:dynlist-presets";
    static constexpr int SessionListId = 1;
    static constexpr int FactoryListId = 2;
    static constexpr int FirstBankListId = 3;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onActivatePreset(CObject* object, CAttributeMap& params);
    static long _onSharedBanksUpdate(CObject* object);
    static long _onDamagedStore(CObject* object, CAttributeMap& params);

    CDynListPresets();
    ~CDynListPresets() override;

    long init() override;
    long initChilds() override;
    void releaseListeners() override;

    int getActiveItem(int listId) override;
    int getSubListId(int listId, int index) override;
    void generateList(int listId, Strings& items) override;

    void onRegistryAttach() override;
    void onRegistryChange(bool isFactory, const CString& registryId, const CStructArray<CString, 32>& names,
                          int current) override;

    virtual long onActivatePreset(CAttributeMap& params);
    virtual long onSharedBanksUpdate();

    // The shared (or, without banks, user) preset a pick of a shared-bank row names, as the list
    // holds it (its name, without the items it does not show); null for programs, factory
    // presets, the separator line and anything out of range.
    CAudioPreset* findSharedPreset(int listId, int index);
    // The preset of that pick read whole from its store into out, found again by identity where
    // the store holds it now. false when findSharedPreset finds none; false with `lost` telling
    // why when the store holds it no more, or not as shown.
    bool readSharedPreset(int listId, int index, CAudioPreset& out, CString& lost);
    void addPresetsToList(CAudioPresetBank& bank, int listId, Strings& items);
    // The part of fullName after its first ":", or all of it.
    static CString extractPresetName(const CString& fullName);
    // Reads the bank list of storeName into the shared (or user) banks and notifies the
    // consumers. Nothing stored: the banks stay. A block that does not read: the banks stay and
    // the error is returned.
    long loadSharedBanks(const CString& storeName, bool isUser, bool forceReload);
    // Whether the banks have been read since the list opened (they are read when first asked for).
    bool isRead() const { return !isUnread; }

    void postSharedBanksUpdate();
    // Shows the damaged-store message naming the copy ("kept", empty when the store could not
    // be set aside) over the window of the view that owns this list.
    long onDamagedStore(CAttributeMap& params);

    const CAudioPresetBank::CBankList& getSharedBanks() const { return sharedBanks; }
    const CAudioPresetBank::CBankList& getUserBanks() const { return userBanks; }
    int getRegistryListenerId() const { return registryListenerId; }

private:
    CAppData& store() const;
    // Where a pick's preset lies: the store key, the bank in it and the index in that bank.
    bool locateSharedPreset(int listId, int index, const CString*& key, int& bank, int& at) const;
    // Before the banks are shown or picked from: both lists read if they never were. The
    // consumer asking hears nothing of it, as it is about to show what this reads.
    void readBanksOnce();
    // loadSharedBanks without telling the consumers; isTaken set when banks were read.
    long readBanks(const CString& storeName, bool isUser, bool forceReload, bool& isTaken);
    // Reads the shared (or user) list again when the store holds another one than these banks
    // were read from; the consumers are told when isTold. True when banks were read.
    bool followStore(bool isUser, bool isTold);
    // Shows a message over the window of the view that owns this list.
    long showMessage(const CString& title, const CString& text);
    // The store of that name did not read: set aside when the block read but its banks did not
    // (damage the store cannot see), and the user told once, after the list is built.
    void reportDamage(const CString& storeName, bool isBlockRead);
    // The store of that name is there and could not be opened or read: the user told which file
    // and why, after the list is built.
    void reportUnreadable(const CString& storeName);

    int32_t registryListenerId = -1;
    int32_t activeProgram = -1;
    Strings factoryPresetNames;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    bool checkRoutingCompatibility = false;
    bool globalData = false;
    bool midSide = false;
    bool sidechain = false;
    bool showBanks = false;
    Strings programNames;
    CAudioPresetBank::CBankList sharedBanks;
    CAudioPresetBank::CBankList userBanks;
    // The lists replaced at the last reload, read over at the next one.
    CAudioPresetBank::CBankList sharedSpare;
    CAudioPresetBank::CBankList userSpare;
    // The prints of the lists as stored, and the store's blocks they were read from.
    CPresetManagerPick::CListPrints sharedPrints;
    CPresetManagerPick::CListPrints userPrints;
    std::weak_ptr<const CAppData::CByteBuffer> sharedRead;
    std::weak_ptr<const CAppData::CByteBuffer> userRead;
    CDynListPresetsListListener sharedBankListener;
    CDynListPresetsListListener userBankListener;
    CString storeName;
    // The id the registry's presets' stored names begin with ("Drvl" and ":").
    CString registryId;
    CString userStoreName;
    bool isUnread = true;
};

} // namespace lumo
