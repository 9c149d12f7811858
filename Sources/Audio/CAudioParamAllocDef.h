#pragma once
// Binds a parameter to a numbered slot of the node built from the process definition
// ("audio:param-alloc"). Checked once while the shared tree is built; read-only afterwards.
#include "CObject.h"

#include <cstdint>

namespace lumo {

class CAudioParamAllocDef : public CObject {
public:
    static CObject* create();

    // "param-name" must be set; "index" (0 when absent or not a number) must not be negative.
    long init() override;

    CString paramName;
    int32_t index = 0;
    bool useAllGroups = false;
    bool useAllElements = false;
    bool isSmoothUpdate = false;
};

} // namespace lumo
