/*
 * Keeps a typed, ordered index of the host parameters among its children, beside the base's own
 * handling of children.
 */
#include "CAudioExtParamList.h"

#include "CAudioExtParam.h"

namespace lumo {

CObject* CAudioExtParamList::create()
{
    return new CAudioExtParamList;
}

long CAudioExtParamList::performAddChild(CObject* child)
{
    if (auto* param = dynamic_cast<CAudioExtParam*>(child))
        params.add(param);
    return CObject::performAddChild(child);
}

void CAudioExtParamList::removeChild(CObject* child)
{
    // Other children are not found here.
    const int at = params.find(child);
    if (at >= 0)
        params.erase(at);
    CObject::removeChild(child);
}

} // namespace lumo
