#pragma once
// The absolute value node: a terminal node hosting one CModAbsModule per channel of its main input.
#include "CAudioProcessTerminal.h"
#include "CModAbsModule.h"

namespace lumo {

class CModAbs : public CAudioProcessTerminal<CModAbsModule> {};

} // namespace lumo
