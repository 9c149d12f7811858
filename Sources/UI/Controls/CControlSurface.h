#pragma once
// The equalizer surface as the description creates it ("ui:control-surface"); everything it
// does lives in the classes of its chain (CControlSurfaceBase to CControlSurfaceVisual).
#include "CControlSurfaceVisual.h"

namespace lumo {

class CControlSurface : public CControlSurfaceVisual {
public:
    static CObject* create();

    CControlSurface();
    ~CControlSurface() override;
};

} // namespace lumo
