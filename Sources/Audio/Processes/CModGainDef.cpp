/*
 * Expands the module definition macro for CModGain, whose class it includes.
 */
#include "CModGainDef.h"

#include "CModGain.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModGain)

} // namespace lumo
