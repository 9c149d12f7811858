#pragma once
// The definition of the output node, type "audio:modOutput", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModOutput);

} // namespace lumo
