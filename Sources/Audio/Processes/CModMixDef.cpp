/*
 * Expands the module definition macro for CModMix, whose class it includes.
 */
#include "CModMixDef.h"

#include "CModMix.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModMix)

} // namespace lumo
