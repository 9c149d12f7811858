#pragma once
// The definition of a parameter filter in the shared tree: the names of its source and
// destination parameters, relative to the node that makes the filter from it.
#include "CObject.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParamFilter;

class CAudioParamFilterDef : public CObject {
public:
    // "src" and "dst" split at ",", empty pieces skipped; each must name one parameter at least.
    long init() override;

    // A new filter of the class this definition stands for; the caller owns it.
    virtual CAudioParamFilter* createParamFilter() const = 0;

    CStructArray<CString, 32> srcNames;
    CStructArray<CString, 32> dstNames;
};

} // namespace lumo
