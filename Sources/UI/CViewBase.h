#pragma once
// An empty layer of the view class stack, kept so that the stack reads as the description's
// classes do: no fields and no operations of its own.
#include "CViewBaseCtlEvents.h"

namespace lumo {

class CViewBase : public CViewBaseCtlEvents {
public:
    CViewBase() = default;
    ~CViewBase() override = default;
};

} // namespace lumo
