/*
 * Expands the macro that defines the tube stage's definition and creator.
 */
#include "CModREZuzeDef.h"

#include "CModREZuze.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModREZuze)

} // namespace lumo
