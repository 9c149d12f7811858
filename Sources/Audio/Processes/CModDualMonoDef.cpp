/*
 * Expands the shared definition macro for the CModDualMono node class.
 */
#include "CModDualMonoDef.h"

#include "CModDualMono.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModDualMono)

} // namespace lumo
