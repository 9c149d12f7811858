/*
 * Answers requests for texts by running the source's generateList again; the texts go to the
 * caller or a scratch list, while the records stay behind in itemRecords.
 */
#include "CDynList.h"

namespace lumo {

CDynList::~CDynList() = default;

int CDynList::getActiveItem(int)
{
    return -1;
}

long CDynList::getListItemAttrs(int, int, CMap<CString, CString>& attrs)
{
    attrs.clear();
    return 0;
}

int CDynList::getSubListId(int listId, int)
{
    return listId == -1 ? 0 : -1;
}

void CDynList::updateListValues(int listId)
{
    Strings scratch;
    generateList(listId, scratch);
}

void CDynList::getListItems(int listId, Strings& items, bool compact)
{
    items.clear();
    // The index operator makes the entry, so hasListItems is true afterwards even for a list whose
    // items write no records.
    itemRecords[listId].clear();
    isCompact = compact;
    generateList(listId, items);
}

CString CDynList::getListItem(int listId, int index, bool compact)
{
    isCompact = compact;
    Strings scratch;
    generateList(listId, scratch);
    if (index < 0 || index >= scratch.getCount())
        return CString();
    return scratch[index];
}

int CDynList::getListItemCount(int listId)
{
    Strings scratch;
    generateList(listId, scratch);
    return scratch.getCount();
}

CDynList::CListItem CDynList::getListItemRecord(int listId, int index) const
{
    const auto list = itemRecords.find(listId);
    // Looked up with find, since reading must not create records that hasListItems would report.
    if (list == itemRecords.end())
        return CListItem();
    const auto item = list.value().find(index);
    return item != list.value().end() ? item.value() : CListItem();
}

} // namespace lumo
