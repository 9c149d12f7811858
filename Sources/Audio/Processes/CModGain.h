#pragma once
// The gain node: a terminal node hosting one CModGainModule per channel of its main input.
#include "CAudioProcessTerminal.h"
#include "CModGainModule.h"

namespace lumo {

class CModGain : public CAudioProcessTerminal<CModGainModule> {};

} // namespace lumo
