#pragma once
// A source of lists of texts that views show and choose from: popup menus, the preset lists,
// nested sub-lists. A source hands out the texts of one list at a time by list id (0 is the root
// list, -1 stands for no parent) and keeps a record per handed-out item: whether it is disabled
// and a number the source attaches to it. Sources that live in the description tree derive from
// CObject as well and announce every change with "dynamic-list-updated" (no parameters), after
// which consumers generate again what they show.
//
// Nothing is cached: every request generates the whole list again, so sources keep generation
// cheap (no file or engine access while generating).
#include "CCheckedObject.h"
#include "CMap.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CDynList : public CCheckedObject {
public:
    using Strings = CStructArray<CString, 32>;

    // The record of one item. Absent records read as these defaults.
    struct CListItem {
        bool isDisabled = false;
        int value = -1;
    };
    using CListItems = CMap<int, CListItem>;

    CDynList() = default;
    virtual ~CDynList();
    CDynList(const CDynList&) = delete;
    CDynList& operator=(const CDynList&) = delete;

    // The item a popup shows as the current one; -1 for none.
    virtual int getActiveItem(int listId);
    // String attributes of one item, which a popup adds to its "popup-result"; the base empties
    // attrs.
    virtual long getListItemAttrs(int listId, int index, CMap<CString, CString>& attrs);
    // The list an item opens, -1 for none; the base opens the root list from no parent (-1).
    virtual int getSubListId(int listId, int index);
    // Appends the texts of list listId and writes the records of its items.
    virtual void generateList(int listId, Strings& items) = 0;
    // Makes the records of list listId current without handing out texts.
    virtual void updateListValues(int listId);

    // Empties items and the records of listId, stores compact and generates the list.
    void getListItems(int listId, Strings& items, bool compact);
    // Item index of the list generated afresh, or the empty string when index is out of range.
    // Stores compact; the records are overwritten in place, not emptied first.
    CString getListItem(int listId, int index, bool compact);
    // The number of items of the list generated afresh; the compact flag and the records stay.
    int getListItemCount(int listId);
    // Whether list listId has records at all (a consumer makes them with updateListValues).
    bool hasListItems(int listId) const { return itemRecords.find(listId) != itemRecords.end(); }
    // The record of an item as it stands; the defaults when there is none.
    CListItem getListItemRecord(int listId, int index) const;
    // The record of an item, made when it does not exist; for sources while they generate.
    CListItem& touchListItem(int listId, int index) { return itemRecords[listId][index]; }
    // Drops the records of every list.
    void clearListItems() { itemRecords.clear(); }
    bool getIsCompact() const { return isCompact; }

protected:
    bool isCompact = false;
    CMap<int, CListItems> itemRecords;
};

} // namespace lumo
