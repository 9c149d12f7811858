#pragma once
// Defines a filter that keeps a mirrored copy of a parameter ("audio:param-filter-invert"); "is-division" is read by the filter.
#include "CAudioParamFilterDef.h"

namespace lumo {

class CAudioParamFilterInvertDef : public CAudioParamFilterDef {
public:
    static CObject* create();

    CAudioParamFilter* createParamFilter() const override;
};

} // namespace lumo
