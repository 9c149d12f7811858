/*
 * Defines through the shared macro what the header declares for CModBypass.
 */
#include "CModBypassDef.h"

#include "CModBypass.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModBypass)

} // namespace lumo
