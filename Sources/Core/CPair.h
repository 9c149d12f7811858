#pragma once
// A pair of values, read and written through first and second.
#include "CCheckedObject.h"

namespace lumo {

template <class A, class B>
class CPair : public CCheckedObject {
public:
    CPair() = default;
    CPair(const A& a, const B& b) : first(a), second(b) {}

    bool operator==(const CPair& other) const { return first == other.first && second == other.second; }

    A first;
    B second;
};

} // namespace lumo
