#include "CModFilterIIRDef.h"

#include "CModFilterIIR.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModFilterIIR)

} // namespace lumo
