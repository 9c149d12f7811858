/*
 * Expands the module definition macro for CModForceMono, whose class it includes.
 */
#include "CModForceMonoDef.h"

#include "CModForceMono.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModForceMono)

} // namespace lumo
