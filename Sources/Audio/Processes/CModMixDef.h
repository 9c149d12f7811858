#pragma once
// The definition of the dry/wet mix node, type "audio:modMix", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModMix);

} // namespace lumo
