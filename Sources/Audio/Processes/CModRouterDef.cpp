/*
 * Expands the macro that defines the channel router's definition and creator.
 */
#include "CModRouterDef.h"

#include "CModRouter.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModRouter)

} // namespace lumo
