#pragma once
// The host parameter list ("audio:ext-param-list"): its "audio:ext-param" children in the order
// they were added, which is the host's parameter order. Other children are kept but not listed.
#include "CArray.h"
#include "CObject.h"

namespace lumo {

class CAudioExtParam;

class CAudioExtParamList : public CObject {
public:
    static CObject* create();

    long performAddChild(CObject* child) override;
    void removeChild(CObject* child) override;

    int getCount() const { return params.getCount(); }
    // No bounds check.
    CAudioExtParam* operator[](int index) const { return params[index]; }

private:
    CArray<CAudioExtParam*, 32> params;
};

} // namespace lumo
