#pragma once
// One view command ("ui:view-command"): registered with its parent view under "on-event" and
// run by the view's state layer when the view runs the commands of that event. Everything it
// does lives in its attributes, read afresh at every run: an event sent to targets, states set,
// cleared or toggled, an attribute set or toggled, a shared setting reset, each optionally
// guarded by a condition on the view's states.
#include "CObject.h"

namespace lumo {

class CViewBaseState;

class CViewCommand : public CObject {
public:
    static constexpr const char* Tag = "ui:view-command";

    static CObject* create();

    long init() override;
    void performRelease() override;

    CViewBaseState* getView() const { return view; }

private:
    CViewBaseState* view = nullptr;
};

} // namespace lumo
