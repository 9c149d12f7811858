#pragma once
// The definition of the dual-mono channel mapper node, type "audio:modDualMono", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModDualMono);

} // namespace lumo
