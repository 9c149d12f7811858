#pragma once
// One IIR section of a filter stack, H(z) = (N0 + N1 z^-1 + N2 z^-2) / (1 + D0 z^-1 + D1 z^-2):
// numCoeffs holds N, denCoeffs holds D without the leading 1 (shorter lists drop the higher
// terms; an empty denominator makes the section a plain FIR). Written by the filter generators,
// read by the filter module and the filter-response display.
#include "CArray.h"
#include "CDCDAWContext.h"

#include <cstdint>

namespace lumo {

class CAudioFilterStackItem : public CCheckedObject {
public:
    CAudioFilterStackItem() = default;
    CAudioFilterStackItem(const CAudioFilterStackItem&) = delete;
    CAudioFilterStackItem& operator=(const CAudioFilterStackItem&) = delete;

    // The kernels that run the section, kept in the context's filter workspace; null when the
    // section was designed without a context.
    const CDCDAWFilterWorkspace::CFilterDescr* filterDescr = nullptr;
    CArray<double, 32> numCoeffs;
    CArray<double, 32> denCoeffs;
    // Optional coefficients in the kernels' form (numerator, then denominator); the generators
    // leave it empty.
    CDSPBlockRef coeffBlock;
    int32_t coeffBlockLength = 0;
};

} // namespace lumo
