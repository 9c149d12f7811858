#pragma once
// Sets one image-layer slot name of its parent view's colour table ("ui:view-color-slot"):
// "slot-index" (missing: 0) and "color" (missing: empty).
#include "CObject.h"

namespace lumo {

class CViewStateInterface;

class CViewColorSlot : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CViewColorSlot() override;

    // Fails when the parent is not a view; a negative slot index is logged and ignored.
    long init() override;

private:
    CViewStateInterface* view = nullptr; // the parent
};

} // namespace lumo
