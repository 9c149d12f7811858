/*
 * Presents a value list as a dynamic list, so that a consumer of dynamic lists can be given either
 * kind. Each value string is split at the list's separator into the text shown and the number
 * stored with the item. A change in the value list arrives as "values-changed" and goes out again
 * as a dynamic-list change. assignValueList chooses between creating this adapter and binding
 * directly, by the type of object the attribute names.
 */
#include "CDynListValueList.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CDynListValueList")

namespace lumo {

CObject* CDynListValueList::create()
{
    return new CDynListValueList;
}

void CDynListValueList::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("values-changed"), &_onValuesChanged);
}

long CDynListValueList::_onValuesChanged(CObject* object)
{
    if (const long error = static_cast<CDynListValueList*>(object)->onValuesChanged())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CDynListValueList::~CDynListValueList()
{
    valueList.reset();
}

long CDynListValueList::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    valueList.bindByAttr(this, CString("value-list"), CString("values-changed"), this);
    valueList.setRequired(true);
    valueList.listen(CString("values-changed"), CString("values-changed"));
    return 0;
}

long CDynListValueList::onValuesChanged()
{
    if (const long error = notifyDynListChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Splits at the last separator: with ":" and index 2, "A:B:7" gives "A:B" and value 7, while "Off"
// stays whole with value 2. A suffix that does not parse is still cut off, and value stays the
// index.
CString CDynListValueList::splitItem(const CString& item, const CString& separator, int index, int& value)
{
    value = index;
    const int at = separator.isEmpty() ? -1 : item.rfind(separator);
    if (at < 0)
        return item;
    bool ok = false;
    const int number = item.substr(at + separator.getLength()).stoi(&ok);
    if (ok)
        value = number;
    return item.substr(0, at);
}

void CDynListValueList::generateList(int listId, Strings& items)
{
    const CValueList* list = valueList.get();
    if (list == nullptr)
        return;
    const Strings& values = list->getValues(true);
    for (int i = 0; i < values.getCount(); ++i) {
        int value = i;
        items.add(splitItem(values[i], list->getSeparator(), i, value));
        touchListItem(listId, i).value = value;
    }
}

long CDynListValueList::assignValueList(CObject* owner, CTarget<CDynListObject*>& target, const CString& attrName,
                                        const CString& eventName, bool mustExist)
{
    const CString& name = owner->getStringAttribute(attrName);
    // An empty name, or one that does not resolve to a CValueList, takes the direct binding below.
    if (auto* list = dynamic_cast<CValueList*>(name.isEmpty() ? nullptr : owner->findObject(name))) {
        CObject::CAttributeMap createAttrs;
        createAttrs[CString("value-list")] = list->getFullName();
        CDynListValueList* adapter = nullptr;
        if (const long error =
                owner->createChild(adapter, owner->getStringAttribute(CString("dynlist-value-list-tag")),
                                   CString("dynlist-value-list"), false, &createAttrs, nullptr))
            return LUMO_ERROR_PASS(error, owner->getFullName());
        target.bind(owner, adapter->getFullName(), eventName, owner, CString());
    } else {
        target.bindByAttr(owner, attrName, eventName, owner);
    }
    if (mustExist) {
        target.setRequired(true);
        // Resolved at once, so that a bad name fails here, with the attribute and name in the
        // message.
        if (target.get() == nullptr)
            return LUMO_ERROR(0, owner->getFullName(),
                              "@lumostr_CControlArray_init_NoTag Name attribute '%1' refers to invalid dynamic/value "
                              "list '%2' (in '%3').",
                              attrName, name, owner->getFullName());
    }
    // With an empty eventName the target is bound without listening for list updates.
    if (!eventName.isEmpty())
        target.listen(CString("dynamic-list-updated"), eventName);
    return 0;
}

} // namespace lumo
