#pragma once
// A parameter tied to one key of an application-data store, so that its value outlives the
// instance and is common to every instance bound to the key. Only element 0 of group 0 is
// shared: numbers as their converter's text, strings as a string block, raw data as an "adat"
// block. A parameter that nothing defines neither reads nor writes the store.
//
// Threads: the store is read and the parameter set under the parameter's lock; the parameter's
// value is written to the store after that lock (and every lock of its nest) is released, by the
// outermost sync, so that two instances changing one key on two threads cannot deadlock. Each
// side skips what its own binding sent, so nothing echoes. A write the store refuses sets the
// parameter back to what the store holds, so that every side shows what is stored, and leaves
// the store a notice for the editor that caused it to tell.
#include "CAppData.h"
#include "CAppDataListener.h"
#include "CAudioParamCollector.h"
#include "CAudioParamSync.h"
#include "CString.h"

namespace lumo {


class CAudioParamCollector::CSharedParam : public COwnedUpdateListener<CAudioParamCollector::CSharedParam>,
                                           public CAudioParamSync::CStoreWriter {
public:
    static constexpr int RawDataTag = makeTag("adat");

    // Follows the store's key for its owner.
    class CDataListener : public CAppDataListener<CSharedParam> {
    public:
        CDataListener() : CAppDataListener<CSharedParam>(nullptr) { }
        ~CDataListener() override { setUpdateNotifier(nullptr, nullptr); }

        void setOwner(CSharedParam* binding) { owner = binding; }
        void onUpdate(const CUpdateData* data) override;
    };

    CSharedParam() : COwnedUpdateListener<CSharedParam>(this) { }
    // Leaves the store, then the collector.
    ~CSharedParam() override;

    // Binds the parameter of that full name to key of store: keeps the text of its default,
    // follows its changes and the key's, and takes the store's value now.
    void attach(CAudioParamCollector* collector, const CString& paramName, CAppData* appData, const CString& dataName);
    // Sets the parameter from the store (the default text when the key holds nothing).
    void updateParam();
    // A change of the parameter: its value is filed with the change's outermost sync.
    void onUpdate(const CUpdateData* data) override;
    // The store refused the value: the parameter takes the stored one again.
    void onStoreWriteFailed() override;

    CAudioParam* getParam() const { return param; }
    const CString& getDefaultText() const { return defaultText; }

private:
    CDataListener dataListener;
    CAudioParam* param = nullptr;
    CAppData* store = nullptr;
    CString key;
    CString defaultText;
};

} // namespace lumo
