#pragma once
// The transient compressor node: a terminal node hosting one CModTransCompModule per channel.
#include "CAudioProcessTerminal.h"
#include "CModTransCompModule.h"

namespace lumo {

class CModTransComp : public CAudioProcessTerminal<CModTransCompModule> {};

} // namespace lumo
