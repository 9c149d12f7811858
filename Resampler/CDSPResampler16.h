#pragma once
// The resampler the host framework uses: the chain with the 18-tap interpolator.
#include "CDSPFracInterpolator.h"
#include "CDSPResampler.h"

namespace q4s {

class CDSPResampler16 : public CDSPResampler<CDSPFracInterpolator<18, 137>> {
public:
    using CDSPResampler<CDSPFracInterpolator<18, 137>>::CDSPResampler;
};

} // namespace q4s
