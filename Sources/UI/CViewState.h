#pragma once
// A named state of its parent view ("ui:view-state"): "state-name", the attributes it sets
// ("state-attrs", separated by blanks) with their values, and optionally the "duration" and
// "morph-duration" of the transitions it starts. It registers with the view once its own
// children are initialised and unregisters when released; its values are read again at every
// evaluation of the view's states.
#include "CObject.h"

namespace lumo {

class CViewBaseState;

class CViewState : public CObject {
public:
    static constexpr const char* Tag = "ui:view-state";

    static CObject* create();

    long initChilds() override;
    void performRelease() override;

    const CString& getStateName() const { return stateName; }
    CViewBaseState* getView() const { return view; }

private:
    CString stateName;
    CViewBaseState* view = nullptr;
};

} // namespace lumo
