#pragma once
// The saturation stage node: a terminal node hosting one CModVizUvezModule per channel.
#include "CAudioProcessTerminal.h"
#include "CModVizUvezModule.h"

namespace lumo {

class CModVizUvez : public CAudioProcessTerminal<CModVizUvezModule> {};

} // namespace lumo
