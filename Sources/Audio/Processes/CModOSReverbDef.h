#pragma once
// The definition of the reverb node, type "audio:modOSReverb", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModOSReverb);

} // namespace lumo
