/*
 * Seeds the recursion with the values for n = 0 and n = -1, both of which the first advance needs.
 */
#include "CSineGen.h"

#include <cmath>

namespace lumo {

void CSineGen::init(double step, double amplitude, double phase)
{
    halfAmplitude = amplitude / 2.0;
    current = halfAmplitude * std::sin(phase);
    previous = halfAmplitude * std::sin(phase - step);
    factor = 2.0 * std::cos(step);
}

} // namespace lumo
