#pragma once
// The definition of the force-mono channel mapper node, type "audio:modForceMono", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModForceMono);

} // namespace lumo
