#pragma once
// A single bypass switch from the per-group solo switches: 1 (bypassed) unless some channel
// group is soloed, whatever part of the source changed.
#include "CAudioParamFilter.h"

namespace lumo {

class CAudioParamFilterBypassGroupSolo : public CAudioParamFilter {
public:
    int getReqSrcParamCount() const override { return 1; }
    int getReqDstParamCount() const override { return 1; }
    void onChange(CAudioParamAcquirer* sources, CAudioParamAcquirer* destinations,
                  const CAudioParamChangeData& record, const CAudioParamDist& dist) override;

    // 0 when the first element of some group's run is at least 0.5, else 1.
    static double bypassValue(const CAudioParamStorage& solo);
};

} // namespace lumo
