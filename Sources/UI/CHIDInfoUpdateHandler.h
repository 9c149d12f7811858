#pragma once
// An object that follows programmatic pointer moves: the window manager calls every registered
// handler after it has moved the pointer (a drag tracker registers itself while a drag runs).
#include "CCheckedObject.h"

namespace lumo {

class CHIDInfoUpdateHandler : public CCheckedObject {
public:
    virtual ~CHIDInfoUpdateHandler() = default;
    virtual void handleMouseMove() = 0;
};

} // namespace lumo
