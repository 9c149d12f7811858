#pragma once
// The level meter node: a terminal sink hosting one CModMeterModule per channel of its main
// input.
#include "CAudioProcessTerminal.h"
#include "CModMeterModule.h"

namespace lumo {

class CModMeter : public CAudioProcessTerminal<CModMeterModule> {};

} // namespace lumo
