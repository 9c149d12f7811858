/*
 * Turns each change report from a parameter handle into one attribute write on a target object.
 * init fixes the two flags, while target, attr and incr are read again at each update, so edits to
 * them count from the next change on.
 */
#include "CUIParamConverter.h"

#include "CUIParam.h"
#include "ErrorCodes.h"
#include "cptr.h"

#include <climits>

LUMO_SOURCE_FILE("Sources/UI/CUIParamConverter")

namespace lumo {

CObject* CUIParamConverter::create()
{
    return new CUIParamConverter;
}

CUIParamConverter::~CUIParamConverter() = default;

long CUIParamConverter::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isIgnoreNegative = getBoolAttribute(CString("is-ignore-negative"));
    isInteger = getBoolAttribute(CString("is-integer"));
    return 0;
}

long CUIParamConverter::updateParamState(CUIParam* param, int elementOffset, int)
{
    cptr<CObject*> target;
    if (const long error = findObjectByAttr(target, CString("target"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // Only the first sub-value is used, and group -1 selects the handle's own channel group.
    const double real = param->getRealValue(elementOffset, -1)[0];
    const CString attrName = getStringAttribute(CString("attr"));
    long error = 0;
    if (isInteger) {
        int rounded = 0;
        if (!CAttribute::roundToInt(real, rounded))
            return 0;
        // Both ends saturate like the rounding.
        const long long sum = static_cast<long long>(getIntAttribute(CString("incr"))) + rounded;
        // The sum is formed in 64 bits so that it can't overflow: incr 1 plus a rounded 2147483647
        // gives 2147483648, which is stored as 2147483647.
        const int n = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
        if (isIgnoreNegative && n < 0)
            return 0;
        error = target->setAttributePlain(attrName, n, true);
    } else {
        error = target->setAttributePlain(attrName, getDoubleAttribute(CString("incr")) + real, true);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
