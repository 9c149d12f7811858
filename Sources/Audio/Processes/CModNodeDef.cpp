/*
 * Expands the module definition macro for CModNode, whose class it includes.
 */
#include "CModNodeDef.h"

#include "CModNode.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModNode)

} // namespace lumo
