/*
 * Converts the items written under the object into texts anew on each request for list 0; other
 * list ids add nothing.
 */
#include "CDynListColorSwatch.h"

#include "CValueList.h"

namespace lumo {

CObject* CDynListColorSwatch::create()
{
    return new CDynListColorSwatch;
}

void CDynListColorSwatch::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

void CDynListColorSwatch::generateList(int listId, Strings& items)
{
    if (listId == 0)
        CValueList::convertObjectToStrings(this, items);
}

} // namespace lumo
