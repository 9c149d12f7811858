#pragma once
// The definition of the absolute value node, type "audio:modAbs", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModAbs);

} // namespace lumo
