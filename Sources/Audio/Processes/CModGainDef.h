#pragma once
// The definition of the gain node, type "audio:modGain", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModGain);

} // namespace lumo
