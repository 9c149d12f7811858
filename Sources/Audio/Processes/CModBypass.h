#pragma once
// The bypass and group solo node: a terminal node hosting one CModBypassModule per channel of its main input.
#include "CAudioProcessTerminal.h"
#include "CModBypassModule.h"

namespace lumo {

class CModBypass : public CAudioProcessTerminal<CModBypassModule> {};

} // namespace lumo
