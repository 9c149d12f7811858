#pragma once
// The definition of the anti-denormal noise node, type "audio:modDenormNoise", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModDenormNoise);

} // namespace lumo
