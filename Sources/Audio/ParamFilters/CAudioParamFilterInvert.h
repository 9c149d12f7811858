#pragma once
// One destination mirroring one source: the reciprocal ("is-division"), or the real value at
// the mirrored position of the source's range (its first converter's automation scale).
#include "CAudioParamFilter.h"

namespace lumo {

class CAudioParamFilterInvert : public CAudioParamFilter {
public:
    long init(const CAudioParamFilterDef* definition, CAudioParamCollector* owner,
              const CStructArray<CString, 32>& srcNames, const CStructArray<CString, 32>& dstNames) override;
    int getReqSrcParamCount() const override { return 1; }
    int getReqDstParamCount() const override { return 1; }
    // No value where the reciprocal is not finite (0, subnormals) or the source has no
    // converter: the destination keeps its value there.
    int getDstValues(CAudioParamAcquirer* sources, int group, int element, double* out) override;

    bool isDivision = false;
};

} // namespace lumo
