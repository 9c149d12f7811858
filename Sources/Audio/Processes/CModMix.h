#pragma once
// The dry/wet mix node: a terminal node hosting one CModMixModule per channel of its main input.
#include "CAudioProcessTerminal.h"
#include "CModMixModule.h"

namespace lumo {

class CModMix : public CAudioProcessTerminal<CModMixModule> {};

} // namespace lumo
