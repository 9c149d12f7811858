#pragma once
// An output stream with positions.
#include "COutputStream.h"
#include "CPosStream.h"

namespace lumo {

class CPosOutputStream : public virtual COutputStream, public virtual CPosStream { };

} // namespace lumo
