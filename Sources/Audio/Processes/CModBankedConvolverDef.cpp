/*
 * Defines through the shared macro what the header declares for CModBankedConvolver.
 */
#include "CModBankedConvolverDef.h"

#include "CModBankedConvolver.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModBankedConvolver)

} // namespace lumo
