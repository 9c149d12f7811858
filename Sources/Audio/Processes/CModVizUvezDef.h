#pragma once
// The definition of the saturation stage node, type "audio:modVizUvez", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModVizUvez);

} // namespace lumo
