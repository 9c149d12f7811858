#include "CModFilterIIRDef.h"

namespace lumo {

// The node class arrives with the type's own module work.
LUMO_MODULE_DEF_DEFINE_WITHOUT_NODE(CModFilterIIR)

} // namespace lumo
