#pragma once
// Strided copying and filling of plain element arrays. Steps count elements and may be 0 or
// negative.
#include <cstddef>

namespace lumo {

template <class S, class D>
void copyArray(const S* src, D* dst, int count, int srcStep, int dstStep)
{
    for (int j = 0; j < count; ++j)
        dst[static_cast<ptrdiff_t>(j) * dstStep] = static_cast<D>(src[static_cast<ptrdiff_t>(j) * srcStep]);
}

template <class T>
void fillArray(T* dst, int count, T value, int step)
{
    for (int j = 0; j < count; ++j)
        dst[static_cast<ptrdiff_t>(j) * step] = value;
}

} // namespace lumo
