/*
 * Expands the shared definition macro for the CModDenormNoise node class.
 */
#include "CModDenormNoiseDef.h"

#include "CModDenormNoise.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModDenormNoise)

} // namespace lumo
