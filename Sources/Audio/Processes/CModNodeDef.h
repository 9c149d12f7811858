#pragma once
// The definition of the junction node, type "audio:modNode", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModNode);

} // namespace lumo
