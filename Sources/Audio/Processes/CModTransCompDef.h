#pragma once
// The definition of the transient compressor node, type "audio:modTransComp", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModTransComp);

} // namespace lumo
