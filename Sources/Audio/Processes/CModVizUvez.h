#pragma once
// The saturation stage node: a terminal node hosting one CModVizUvezModule per channel. Its
// channels share one CSaturationHoldCache, so that a change, which reaches every channel with the
// same values, works the holds out once.
#include "CAudioProcessTerminal.h"
#include "CModVizUvezModule.h"
#include "CSaturationHoldCache.h"

namespace lumo {

class CModVizUvez : public CAudioProcessTerminal<CModVizUvezModule> {
public:
    CSaturationHoldCache& holdCache() { return holds; }

private:
    CSaturationHoldCache holds;
};

} // namespace lumo
