#pragma once
// The definition of the IIR filter stage node, type "audio:modFilterIIR", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModFilterIIR);

} // namespace lumo
