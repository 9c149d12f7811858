#pragma once
// A response curve for drags: values 0 to 1 are bent by one power up to "scale-threshold" and by
// another above it ("scale-power1", "scale-power2"); a delta becomes the difference of the bent
// ends. Every modifyDelta writes its numbers to the log, so nothing of the product makes one.
#include "CObject.h"

namespace lumo {

class CDragModifier : public CObject {
public:
    static CObject* create();

    long init() override;
    // A threshold of 0 or a power of 0 leaves x unchanged (the curve would divide by zero).
    double modifyValue(double x) const;
    double modifyDelta(double value, double delta) const;

    double scalePower1 = 0.0;
    double scalePower2 = 0.0;
    double scaleThreshold = 0.0;
};

} // namespace lumo
