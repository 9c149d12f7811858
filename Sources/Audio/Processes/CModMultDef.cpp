/*
 * Expands the module definition macro for CModMult, whose class it includes.
 */
#include "CModMultDef.h"

#include "CModMult.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModMult)

} // namespace lumo
