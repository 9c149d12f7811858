#pragma once
// An input stream with positions.
#include "CInputStream.h"
#include "CPosStream.h"

namespace lumo {

class CPosInputStream : public virtual CInputStream, public virtual CPosStream { };

} // namespace lumo
