#pragma once
// The multiply node: a terminal node hosting one CModMultModule per channel of its main input.
#include "CAudioProcessTerminal.h"
#include "CModMultModule.h"

namespace lumo {

class CModMult : public CAudioProcessTerminal<CModMultModule> {};

} // namespace lumo
