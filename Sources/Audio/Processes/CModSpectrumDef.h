#pragma once
// The definition of the spectrum analyser node, type "audio:modSpectrum", and its creator row's functions.
#include "ModuleDeclaration.h"

namespace lumo {

LUMO_MODULE_DEF_DECLARE(CModSpectrum);

} // namespace lumo
