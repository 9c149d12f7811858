/*
 * Builds a table from filter type index to generator out of child objects. An item resolves its
 * generator and reads its row in init; the array then places the items by that row in initChilds,
 * and getFilterGenerator reads the finished table. Lookups made before initChilds has run find no
 * generator.
 */
#include "CAudioFilterGenArray.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/Filters/CAudioFilterGenArray")

namespace lumo {

CObject* CAudioFilterGenArray::create()
{
    return new CAudioFilterGenArray;
}

long CAudioFilterGenArray::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    const CChildArray& children = getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        auto* item = dynamic_cast<CAudioFilterGenArrayItem*>(children[i].get());
        if (item == nullptr || item->index < 0)
            continue;
        // The table grows to the highest index seen: index 5 on an empty table gives six rows,
        // with 0 to 4 still unfilled.
        if (item->index >= items.getCount())
            items.setItemCount(item->index + 1);
        items[item->index] = item;
    }
    return 0;
}

CAudioFilterGen* CAudioFilterGenArray::getFilterGenerator(int index) const
{
    if (index < 0 || index >= items.getCount())
        return nullptr;
    const CAudioFilterGenArrayItem* item = items[index];
    return item != nullptr ? item->generator : nullptr;
}

CObject* CAudioFilterGenArrayItem::create()
{
    return new CAudioFilterGenArrayItem;
}

long CAudioFilterGenArrayItem::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The cast also yields null for an item with no parent, so that is refused too.
    if (dynamic_cast<CAudioFilterGenArray*>(getParent()) == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioFilterGenArrayItem_init_InvalidParent CAudioFilterGenArray class parent "
                          "expected.");
    cptr<CAudioFilterGen*> found;
    if (const long error = findObjectByAttr(found, "fltgen", true)) {
        generator = nullptr;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    generator = found;
    index = getIntAttribute("index");
    return 0;
}

} // namespace lumo
