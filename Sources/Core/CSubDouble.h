#pragma once
// The values of one element of an audio parameter: the main value, then three sub-values.
#include "CCheckedObject.h"

namespace lumo {

class CSubDouble : public CCheckedObject {
public:
    CSubDouble() = default;
    CSubDouble(double main) : values{main, 0.0, 0.0, 0.0} {}

    operator double&() { return values[0]; }
    operator const double&() const { return values[0]; }
    // 0 is the main value, 1 to 3 the sub-values; the index is not tested.
    double& operator[](int i) { return values[i]; }
    const double& operator[](int i) const { return values[i]; }

    double values[4] = {0.0, 0.0, 0.0, 0.0};
};

} // namespace lumo
