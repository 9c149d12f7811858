/*
 * Polls a parameter and reports when its rounded value changes: going from 1.2 to 1.4 is silent,
 * going on to 1.6 reports 2.
 */
#include "CAudioProcessLinkState.h"

#include "CAudioParamStorage.h"
#include "NumericHelpers.h"

namespace lumo {

bool CAudioProcessLinkState::isUpdated()
{
    // An unbound or undefined parameter keeps this value, which equals the initial lastValue, so
    // the first test then returns false.
    int value = UndefinedValue;
    if (storage != nullptr && storage->isDefined()) {
        const int g = storage->getInfo().isSingleGroup ? 0 : group;
        const double* run = storage->getGroupValues(g);
        double x = 0.0;
        if (storage->getElementCount(g) > 0 && run != nullptr)
            x = run[0];
        else if (const double* first = storage->getDefaultValues())
            x = first[0];
        else
            x = UndefinedValue;
        value = roundToIntSaturated(x);
    }
    if (value == lastValue)
        return false;
    lastValue = value;
    return true;
}

} // namespace lumo
