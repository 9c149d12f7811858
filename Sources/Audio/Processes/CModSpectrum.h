#pragma once
// The spectrum analyser node: a terminal sink hosting one CModSpectrumModule per channel of
// its input.
#include "CAudioProcessTerminal.h"
#include "CModSpectrumModule.h"

namespace lumo {

class CModSpectrum : public CAudioProcessTerminal<CModSpectrumModule> {};

} // namespace lumo
