#pragma once
// A value list seen through the dynamic-list interface ("ui:dynlist-value-list"): every list id
// gives the value list's full values cut at their last separator, and an item's record takes the
// integer behind the separator as its value (the item's index when there is none or it is no
// integer). "values-changed" of the value list empties the records and sends
// "dynamic-list-updated". An unresolvable "value-list" gives empty lists.
#include "CDynListObject.h"
#include "CTarget.h"
#include "CValueList.h"

namespace lumo {

class CDynListValueList : public CDynListObject {
public:
    static constexpr const char* Tag = "ui:dynlist-value-list";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onValuesChanged(CObject* object);

    ~CDynListValueList() override;

    long init() override;
    virtual long onValuesChanged();
    void generateList(int listId, Strings& items) override;

    // Lets a control take a dynamic list or a value list from one attribute: a value list gets an
    // adapter child "dynlist-value-list" made from the owner's "dynlist-value-list-tag" template,
    // and target is bound to that child; anything else binds target to the attribute's name.
    // eventName (when not empty) becomes the reference's change event and the owner's handler of
    // "dynamic-list-updated". mustExist: an unresolvable target is an error.
    static long assignValueList(CObject* owner, CTarget<CDynListObject*>& target, const CString& attrName,
                                const CString& eventName, bool mustExist);

    // The text and item value of full value item at index under separator.
    static CString splitItem(const CString& item, const CString& separator, int index, int& value);

private:
    CTarget<CValueList*> valueList;
};

} // namespace lumo
