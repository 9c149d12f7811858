/*
 * Supplies the definitions behind the CModTransComp declarations in the header.
 */
#include "CModTransCompDef.h"

#include "CModTransComp.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModTransComp)

} // namespace lumo
