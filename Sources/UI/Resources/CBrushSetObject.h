#pragma once
// The brush-set object ("brushset") of the shared tree: loads its brush set from the resource
// or file named by "file". Views that draw lines find it by path and use its set.
#include "CBrushSet.h"
#include "CSetObject.h"

namespace lumo {

class CBrushSetObject : public CSetObject<CBrushSetObject, CBrushSet> {
public:
    ~CBrushSetObject() override;

    // Null until a set has loaded.
    CBrushSet* getBrushSet() const { return set.get(); }
};

} // namespace lumo
