#include "CAudioProcessBypassState.h"

#include "CAudioParamStorage.h"
#include "CAudioProcessBypassStateDef.h"

#include <cmath>

namespace lumo {

namespace {

// Values written one tolerance away in decimal (1.1 against 1.0) differ by slightly more than
// 0.1 in binary; the slack lets them pass while 1.1001 still fails.
constexpr double ToleranceSlack = 1e-9;

bool isNear(double x, double value)
{
    return std::fabs(x - value) <= CAudioProcessBypassStateDef::ValueTolerance + ToleranceSlack;
}

} // namespace

double CAudioProcessBypassState::readValue(const CAudioParamStorage* from, int element) const
{
    if (from == nullptr || !from->isDefined())
        return 0.0;
    const CAudioParamStorageInfo& shape = from->getInfo();
    return from->getElementValue(shape.isSingleGroup ? 0 : group, shape.isSingleElement ? 0 : element, 0.0);
}

bool CAudioProcessBypassState::isEnabled(int element) const
{
    const double x = readValue(storage, element);
    bool holds = def->range.isValid ? def->range.isInRange(x) : isNear(x, def->value);
    if (holds && !def->andParamName.isEmpty()) {
        const double y = readValue(andStorage, element);
        holds = def->andRange.isValid ? def->andRange.isInRange(y) : isNear(y, def->andValue);
    }
    return holds != def->isInverted;
}

} // namespace lumo
