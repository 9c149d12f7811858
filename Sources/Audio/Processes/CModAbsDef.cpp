/*
 * Defines through the shared macro what the header declares for CModAbs.
 */
#include "CModAbsDef.h"

#include "CModAbs.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModAbs)

} // namespace lumo
