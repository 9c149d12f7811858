/*
 * Carries a text in a circle between a store and an attribute. setValue() encodes the text and
 * writes it to the store without touching the attribute; the store's notification reaches the
 * listener, which posts an "update" event, and onUpdate() decodes the stored block into the
 * attribute. init() picks the store and the key and starts the circle, and releaseListeners() ends
 * it.
 */
#include "CSharedAttribute.h"

#include "AppDataWriteError.h"
#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CSharedAttribute")

namespace lumo {

CSharedAttributeListener::~CSharedAttributeListener()
{
    setUpdateNotifier(nullptr, nullptr);
}

void CSharedAttributeListener::onUpdate(const CUpdateData*)
{
    // The update's data can be ignored because onUpdate() reads the store afresh; after several
    // writes in a row the last event still finds the latest value.
    owner->postUpdate();
}

CObject* CSharedAttribute::create()
{
    return new CSharedAttribute;
}

void CSharedAttribute::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent("update", &_onUpdate);
}

long CSharedAttribute::_onUpdate(CObject* object)
{
    // The handler table takes a plain function, so this one casts back to the class and makes the
    // virtual call. The cast holds only for objects of this class or a derived one.
    if (const long error = static_cast<CSharedAttribute*>(object)->onUpdate())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

CSharedAttribute::CSharedAttribute() : listener(this) {}

CSharedAttribute::~CSharedAttribute() = default;

long CSharedAttribute::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());

    const CString& storageType = getStringAttribute(CString("storage-type"));
    // There is no fallback store: text other than these three words, empty text included, makes
    // init() fail.
    if (storageType == "local")
        store = &AppDataLocal;
    else if (storageType == "group")
        store = &AppDataGroup;
    else if (storageType == "global")
        store = &AppDataGlobal;
    else
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CSharedAttribute_init_InvalidStorageType Invalid storage type \"%1\" specified.",
                          storageType);

    attributeName = getStringAttribute(CString("attribute"));
    if (attributeName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CSharedAttribute_init_NoAttribute No attached attribute name specified.");
    // Without a "data-name" the object's own name is the key, so objects of the same name in the
    // same store share one value.
    key = getStringAttribute(CString("data-name"));
    if (key.isEmpty())
        key = getName();
    defaultValue = getStringAttribute(CString("def-value"));

    // Following starts before the first read. In the opposite order a write between the two steps
    // would go unnoticed; this way it merely causes one more update.
    listener.setUpdateNotifier(store, &key);
    if (const long error = onUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CSharedAttribute::releaseListeners()
{
    listener.setUpdateNotifier(nullptr, nullptr);
    CObject::releaseListeners();
}

long CSharedAttribute::onUpdate()
{
    // Nothing to follow before a successful init.
    if (store == nullptr || attributeName.isEmpty())
        return 0;
    CAppData::CByteBuffer block;
    store->getData(key, block, CAppData::StringTag, false);
    CString value;
    if (block.getCapacity() == 0) {
        value = defaultValue;
    } else {
        CMemoryReader reader(block);
        if (const long error = reader.readString(value)) {
            isError(error);
            // The failed read may have left part of a text behind, so the value is emptied
            // explicitly.
            value = CString();
        }
    }
    if (const long error = setAttribute(attributeName, value, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CSharedAttribute::postUpdate()
{
    // The event name must match the one given in registerHandlers(). The parameters stay empty,
    // since the value is fetched from the store when the event runs.
    CAttributeMap params;
    runEventBridged(getFullName(), CString("update"), params);
}

long CSharedAttribute::setValue(const CString& text)
{
    if (store == nullptr || attributeName.isEmpty())
        return 0;
    CWriteSeqBuffer writer(256);
    if (const long error = writer.writeString(text)) {
        isError(error);
        return 0;
    }
    CAppData::CByteBuffer block;
    writer.moveToBuffer(block);
    // Nothing comes back from the store then: the attribute keeps showing what is stored.
    if (!store->setData(key, block, this, CAppData::StringTag))
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSharedAttribute_setValue_NotStored %1",
                          appDataWriteErrorText(*store));
    return 0;
}

} // namespace lumo
