#pragma once
// The definition of the level meter node, type "audio:modMeter", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModMeter);

} // namespace lumo
