/*
 * Expands the macro that defines the output node's definition and creator.
 */
#include "CModOutputDef.h"

#include "CModOutput.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModOutput)

} // namespace lumo
