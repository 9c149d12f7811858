#pragma once
// One channel of the absolute-value node ("audio:modAbs"): every sample's sign bit cleared, into
// a fresh block always (never the input block, which other readers may share): -0.0 gives +0.0,
// -inf +inf, and a NaN stays a NaN. No slots and no state.
#include "CAudioModule.h"

namespace lumo {

class CModAbsModule : public CAudioModule {
public:
    void process();
};

} // namespace lumo
