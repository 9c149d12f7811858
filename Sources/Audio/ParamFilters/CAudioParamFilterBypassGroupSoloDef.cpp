/*
 * Creates the definition object and, from it, a new bypass filter on every createParamFilter call.
 */
#include "CAudioParamFilterBypassGroupSoloDef.h"

#include "CAudioParamFilterBypassGroupSolo.h"

namespace lumo {

CObject* CAudioParamFilterBypassGroupSoloDef::create()
{
    return new CAudioParamFilterBypassGroupSoloDef;
}

CAudioParamFilter* CAudioParamFilterBypassGroupSoloDef::createParamFilter() const
{
    return new CAudioParamFilterBypassGroupSolo;
}

} // namespace lumo
