#pragma once
// The definition of the tube stage node, type "audio:modREZuze", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModREZuze);

} // namespace lumo
