/*
 * Expands the macro that defines the spectrum analyser's definition and creator.
 */
#include "CModSpectrumDef.h"

#include "CModSpectrum.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModSpectrum)

} // namespace lumo
