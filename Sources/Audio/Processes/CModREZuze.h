#pragma once
// The tube stage node: a terminal node hosting one CModREZuzeModule per channel.
#include "CAudioProcessTerminal.h"
#include "CModREZuzeModule.h"

namespace lumo {

class CModREZuze : public CAudioProcessTerminal<CModREZuzeModule> {};

} // namespace lumo
