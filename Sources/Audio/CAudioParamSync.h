#pragma once
// The scoped lock of one parameter's change road. The outermost sync of a nest holds the
// parameter's recursive lock; a sync made with a parent locks nothing and names the outermost
// as its own parent, so a change passed on through listeners and filters re-enters cheaply.
//
// Host-automation values that listeners produce while the lock is held wait in the outermost
// sync: one item per bridge and host index (a later value replaces an earlier one) delivered in
// the order first collected, after the unlock. So a host callback that takes the parameter's
// lock, on any thread, never meets it held by the nest that reports.
//
// Writes of shared parameters to their application-data stores wait there too (one per writer,
// the last value winning) and are made after the automation items: a store tells its listeners
// under its notifier's lock, and those take other instances' parameter locks, so a store is
// never written while a parameter lock of this nest is held. A write the store refuses is handed
// back to its writer, still after every lock of the nest is released.
//
// Renames of a registry's current program wait there as well, made last: the program lock is
// taken before any parameter lock, never under one.
#include "CArray.h"
#include "CBuffer.h"
#include "CPtrKeeper.h"

namespace lumo {

class CAppData;
class CAudioExtParamHostBridge;
class CAudioParam;
class CAudioParamRegistry;
class CString;
class CAudioParamStorage;

class CAudioParamSync {
public:
    struct CAutomationItem {
        CAudioExtParamHostBridge* bridge;
        int index;
        double value;
    };

    // The writer of a store write: hears of a write the store refused. It outlives the nest.
    class CStoreWriter {
    public:
        virtual void onStoreWriteFailed() = 0;

    protected:
        ~CStoreWriter() = default;
    };

    // No parameter, no parent; holds no lock until assigned.
    CAudioParamSync() = default;
    CAudioParamSync(CAudioParam* param, CAudioParamSync* parent) { assign(param, parent); }
    // Outermost: unlocks, then delivers the collected items in order.
    ~CAudioParamSync();
    CAudioParamSync(const CAudioParamSync&) = delete;
    CAudioParamSync& operator=(const CAudioParamSync&) = delete;

    // Targets a sync that holds nothing yet, as the constructor does.
    void assign(CAudioParam* param, CAudioParamSync* parent);

    // Files a host value in the outermost sync, replacing the value of the newest item of the
    // same bridge and index.
    void addAutomationItem(CAudioExtParamHostBridge* bridge, int index, double value);

    // Files a write of text (a string block) or of bytes under tag, for key of store, in the
    // outermost sync; a later write of the same writer replaces an earlier one.
    void addStoreWrite(CStoreWriter* writer, CAppData* store, const CString& key, const CString& text);
    void addStoreWrite(CStoreWriter* writer, CAppData* store, const CString& key,
                       const CBuffer<unsigned char, 48>& bytes, int tag);

    // While one lasts, the store writes of every outermost sync of its thread are held back and
    // then made as one change when it ends (a preset's parameters are set one sync each, and a
    // colour scheme is two keys, its name and its colours: stored whole or not at all). Batches
    // nest: the outermost makes the writes. Made outside every parameter's lock, and ended there.
    class CStoreWriteBatch {
    public:
        CStoreWriteBatch();
        ~CStoreWriteBatch();
        CStoreWriteBatch(const CStoreWriteBatch&) = delete;
        CStoreWriteBatch& operator=(const CStoreWriteBatch&) = delete;

    private:
        bool isOutermost = false;
    };

    // Files the renaming of the registry's current program after its preset-name parameter in
    // the outermost sync, once per registry.
    void addProgramRename(CAudioParamRegistry* registry);

    CAudioParam* getParam() const { return param; }
    bool isOutermost() const { return parent == nullptr; }
    // The parameter's control-side values; the sync proves the lock is held.
    const CAudioParamStorage& getStorage() const;

private:
    using CItemArray = CArray<CAutomationItem, 48>;
    struct CStoreWrite;
    using CStoreWriteArray = CArray<CStoreWrite*, 8>;
    using CProgramRenameArray = CArray<CAudioParamRegistry*, 4>;

    // The outermost sync's item for writer, made empty when there is none.
    CStoreWrite& findStoreWrite(CStoreWriter* writer);
    void writeStores();
    // The writes as one change: none when one is refused before any is written, and those
    // written put back when a later one fails; every writer of the change is then told.
    static void writeAsOneChange(CStoreWriteArray& writes);
    void renamePrograms();

    CAudioParam* param = nullptr;
    CAudioParamSync* parent = nullptr;
    CPtrKeeper<CItemArray*> automationItems;
    CPtrKeeper<CStoreWriteArray*> storeWrites;
    CPtrKeeper<CProgramRenameArray*> programRenames;
    // The writes the outermost batch of this thread holds back; null while none is open.
    static thread_local CStoreWriteArray* batchedWrites;
};

} // namespace lumo
