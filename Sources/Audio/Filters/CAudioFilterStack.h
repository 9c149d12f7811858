#pragma once
// The sections of one filter design, in cascade order (the first runs first). Owned by the
// caller, who clears it before each design; destroying it destroys the sections last first.
#include "CAudioFilterStackItem.h"
#include "CStructArray.h"

namespace lumo {

class CAudioFilterStack {
public:
    CAudioFilterStack() = default;
    CAudioFilterStack(const CAudioFilterStack&) = delete;
    CAudioFilterStack& operator=(const CAudioFilterStack&) = delete;

    int getCount() const { return items.getCount(); }
    const CAudioFilterStackItem& operator[](int i) const { return items[i]; }
    void clear() { items.clear(); }

    CStructArray<CAudioFilterStackItem, 32> items;
};

} // namespace lumo
