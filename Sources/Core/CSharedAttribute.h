#pragma once
// A shared attribute ("core:shared-attribute"): one attribute of this object whose value lives
// in an application-data store ("storage-type" local, group or global) under a key, so that it
// outlives the instance and is the same in every instance of the process. setValue writes the
// store; every write of the key, by anyone, comes back to the object as the bridged event
// "update" on its bridge's thread, which sets the attribute there. Other objects follow the
// attribute through live links.
#include "CAppDataListener.h"
#include "CObject.h"

namespace lumo {

class CAppData;
class CSharedAttribute;

// Follows the key for its shared attribute; the sender of an update is not looked at, so the
// object's own writes come back to it like everyone else's.
class CSharedAttributeListener : public CAppDataListener<CSharedAttribute> {
public:
    using CAppDataListener<CSharedAttribute>::CAppDataListener;
    // Detaches first: by the time the base destructor runs, onUpdate is gone.
    ~CSharedAttributeListener() override;

    void onUpdate(const CUpdateData* data) override;
};

class CSharedAttribute : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onUpdate(CObject* object);

    CSharedAttribute();
    ~CSharedAttribute() override;

    // Reads "storage-type", "attribute", "data-name" and "def-value", follows the key and takes
    // the stored value once.
    long init() override;
    void releaseListeners() override;
    // Sets the attribute from the store: the stored string, the default when nothing is stored,
    // the empty string when the block holds no readable string.
    virtual long onUpdate();

    // Any thread: runs "update" later on the bridge's thread (nothing without a bridge).
    void postUpdate();
    // Stores the text under the key; the attribute follows through the store's notification. A
    // write the store refuses leaves the attribute as it is and returns an error whose message is
    // the text for the user.
    long setValue(const CString& text);

    CAppData* getStore() const { return store; }
    const CString& getAttributeName() const { return attributeName; }
    const CString& getKey() const { return key; }
    const CString& getDefaultValue() const { return defaultValue; }

private:
    CSharedAttributeListener listener;
    CAppData* store = nullptr;
    CString attributeName;
    CString key;
    CString defaultValue;
};

} // namespace lumo
