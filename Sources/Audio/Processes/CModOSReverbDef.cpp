/*
 * Expands the module definition macro for CModOSReverb, whose class it includes.
 */
#include "CModOSReverbDef.h"

#include "CModOSReverb.h"

namespace lumo {

LUMO_MODULE_DEF_DEFINE(CModOSReverb)

} // namespace lumo
