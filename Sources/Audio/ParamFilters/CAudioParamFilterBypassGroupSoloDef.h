#pragma once
// Defines a filter that keeps a bypass switch that is on while no channel group is soloed ("audio:param-filter-bypass-group-solo").
#include "CAudioParamFilterDef.h"

namespace lumo {

class CAudioParamFilterBypassGroupSoloDef : public CAudioParamFilterDef {
public:
    static CObject* create();

    CAudioParamFilter* createParamFilter() const override;
};

} // namespace lumo
