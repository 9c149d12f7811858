#pragma once
// The definition of the channel router node, type "audio:modRouter", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModRouter);

} // namespace lumo
