#pragma once
// The framework's one associative container; see CMapBase.h.
#include "CMapBase.h"
#include "CString.h"

namespace lumo {

template <class K, class V>
class CMap : public CMapBase<K, V, CLumoMemAllocator, CString> {
    using Base = CMapBase<K, V, CLumoMemAllocator, CString>;

public:
    using Base::Base;
};

} // namespace lumo
