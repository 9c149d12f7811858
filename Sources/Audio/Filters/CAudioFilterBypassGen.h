#pragma once
// "audio:fltgen-bypass": designs nothing, so its filter leaves the signal as it is.
#include "CAudioFilterGen.h"

namespace lumo {

class CAudioFilterBypassGen : public CAudioFilterGen {
public:
    static CObject* create();

    void generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                  CDCDAWContext* context) const override;
};

} // namespace lumo
