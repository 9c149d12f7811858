#pragma once
// Growable array of separately allocated items that keep their address while in the array.
#include "CArrayBase.h"
#include "CStructArrayAllocator.h"

namespace lumo {

template <class T, int N = 32>
class CStructArray : public CArrayBase<T, N, CStructArrayAllocator<T>, CLumoMemAllocator> {
    using Base = CArrayBase<T, N, CStructArrayAllocator<T>, CLumoMemAllocator>;

public:
    using Base::Base;
};

} // namespace lumo
