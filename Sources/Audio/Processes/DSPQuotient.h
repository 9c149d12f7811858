#pragma once
// A quotient not yet divided out, so that a caller can carry it into a later division: the sample
// loops of the amplifier stages keep one division on a chain where the plain form needs two.
namespace lumo {

template <class V>
struct CQuotient {
    V num, den;
};

} // namespace lumo
