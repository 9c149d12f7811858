#pragma once
// The IIR filter stage node: a terminal node hosting one CModFilterIIRModule per channel of its
// main input.
#include "CAudioProcessTerminal.h"
#include "CModFilterIIRModule.h"

namespace lumo {

class CModFilterIIR : public CAudioProcessTerminal<CModFilterIIRModule> {};

} // namespace lumo
