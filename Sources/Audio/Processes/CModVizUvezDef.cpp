/*
 * Supplies the definitions behind the CModVizUvez declarations in the header.
 */
#include "CModVizUvezDef.h"

#include "CModVizUvez.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModVizUvez)

} // namespace lumo
