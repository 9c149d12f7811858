/*
 * Creates the definition object and, from it, a new inverting filter on every createParamFilter
 * call.
 */
#include "CAudioParamFilterInvertDef.h"

#include "CAudioParamFilterInvert.h"

namespace lumo {

CObject* CAudioParamFilterInvertDef::create()
{
    return new CAudioParamFilterInvertDef;
}

CAudioParamFilter* CAudioParamFilterInvertDef::createParamFilter() const
{
    return new CAudioParamFilterInvert;
}

} // namespace lumo
