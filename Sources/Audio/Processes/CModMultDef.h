#pragma once
// The definition of the multiply node, type "audio:modMult", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModMult);

} // namespace lumo
