#pragma once
// The definition of the bypass and group solo node, type "audio:modBypass", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModBypass);

} // namespace lumo
