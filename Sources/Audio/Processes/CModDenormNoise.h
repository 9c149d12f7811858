#pragma once
// The anti-denormal noise node: a terminal node hosting one CModDenormNoiseModule per channel of its main input.
#include "CAudioProcessTerminal.h"
#include "CModDenormNoiseModule.h"

namespace lumo {

class CModDenormNoise : public CAudioProcessTerminal<CModDenormNoiseModule> {};

} // namespace lumo
