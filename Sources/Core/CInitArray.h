#pragma once
// Growable array whose items are constructed and destroyed in place; they move as bytes when
// their type allows it (IsBytewiseRelocatable), else one by one.
#include "CArrayBase.h"
#include "CInitArrayAllocator.h"

namespace lumo {

template <class T, int N = 32>
class CInitArray : public CArrayBase<T, N, CInitArrayAllocator<T>, CLumoMemAllocator> {
    using Base = CArrayBase<T, N, CInitArrayAllocator<T>, CLumoMemAllocator>;

public:
    using Base::Base;
};

} // namespace lumo
