#pragma once
// The definition of the cabinet convolver node, type "audio:modBankedConvolver", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModBankedConvolver);

} // namespace lumo
