#pragma once
// Growable array of plain values, moved and copied as bytes, never constructed or destroyed.
#include "CArrayBase.h"
#include "CArrayAllocator.h"

namespace lumo {

template <class T, int N = 32>
class CArray : public CArrayBase<T, N, CArrayAllocator<T>, CLumoMemAllocator> {
    using Base = CArrayBase<T, N, CArrayAllocator<T>, CLumoMemAllocator>;

public:
    using Base::Base;
};

} // namespace lumo
