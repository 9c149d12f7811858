/*
 * Derives a destination element from the source element at the same group and index, by reciprocal
 * or by flipping its place on the converter's scale. init fixes the mode; getDstValues returns how
 * many values it wrote, 0 or 1.
 */
#include "CAudioParamFilterInvert.h"

#include "CAudioParamConverter.h"
#include "CAudioParamFilterDef.h"
#include "CAudioParamInfo.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/ParamFilters/CAudioParamFilterInvert")

namespace lumo {

long CAudioParamFilterInvert::init(const CAudioParamFilterDef* definition, CAudioParamCollector* owner,
                                   const CStructArray<CString, 32>& srcNames,
                                   const CStructArray<CString, 32>& dstNames)
{
    if (long error = CAudioParamFilter::init(definition, owner, srcNames, dstNames))
        return LUMO_ERROR_PASS(error, CString());
    // Read only once the base init has succeeded; a null definition selects the converter mode.
    isDivision = definition != nullptr && definition->getBoolAttribute("is-division");
    return 0;
}

int CAudioParamFilterInvert::getDstValues(CAudioParamAcquirer* sources, int group, int element, double* out)
{
    const CAudioParamAcquirer& source = sources[0];
    const double value = source.storage->getElementValue(group, element, 0.0);
    if (isDivision) {
        const double inverse = 1.0 / value;
        if (!std::isfinite(inverse))
            return 0;
        out[0] = inverse;
        return 1;
    }
    const CAudioParamConverter* converter = source.info != nullptr ? source.info->getConverter(0) : nullptr;
    if (converter == nullptr)
        return 0;
    // The flip happens in automation positions, so 0.2 becomes 0.8 and the converter's curve
    // decides the real value.
    const double position = converter->convertRealToAutomation(*source.info, 0, value);
    out[0] = converter->convertAutomationToReal(*source.info, 0, 1.0 - position);
    return 1;
}

} // namespace lumo
