#pragma once
// An update listener that knows the object it reports to.
#include "CUpdateListener.h"

namespace lumo {

template <class T>
class COwnedUpdateListener : public CUpdateListener {
public:
    explicit COwnedUpdateListener(T* owner) : owner(owner) {}

    T* getOwner() const { return owner; }

protected:
    T* owner;
};

} // namespace lumo
