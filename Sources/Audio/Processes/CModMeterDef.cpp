/*
 * Expands the module definition macro for CModMeter, whose class it includes.
 */
#include "CModMeterDef.h"

#include "CModMeter.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModMeter)

} // namespace lumo
