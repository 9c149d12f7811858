/*
 * Keeps a numeric range, minimum to maximum, and maps normalized positions into it. The bounds
 * come either from the min and max attributes or from registered parameter handles; both routes
 * change the same two members and send "min-max-update" when a bound moves by more than
 * RangeEpsilon. Handles are registered first, then their activity and state reports cause the
 * range to be read again.
 */
#include "CMinMax.h"

#include "CValueConverter.h"

#include "CUIParam.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CMinMax")

namespace lumo {

CObject* CMinMax::create()
{
    return new CMinMax;
}

void CMinMax::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("min"), &_attrMin);
    handlers.regAttribute(CString("max"), &_attrMax);
}

// A static function has no object of its own, so the cast supplies it; the cast is unchecked and
// relies on the handler being registered for this class.
long CMinMax::_attrMin(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CMinMax*>(object)->attrMin(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CMinMax::_attrMax(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CMinMax*>(object)->attrMax(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CMinMax::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Both settings are read once here and shape the later position mapping.
    isLog = getBoolAttribute(CString("is-log"));
    scalePower = getDoubleAttribute(CString("scale-power"));
    return 0;
}

long CMinMax::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // Sent only after the base call has succeeded; an error there returns before the event.
    if (const long error = sendEvent(CString("min-max-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CMinMax::removeChild(CObject* child)
{
    // Handle pointer and activity flag are cleared together, before the base class handles the
    // removal, so later updates cannot reach the removed child.
    if (child == minParam) {
        minParam = nullptr;
        isMinParamActive = false;
    }
    if (child == maxParam) {
        maxParam = nullptr;
        isMaxParamActive = false;
    }
    if (child == rangeParam) {
        rangeParam = nullptr;
        isRangeParamActive = false;
    }
    CObject::removeChild(child);
}

void CMinMax::registerParam(CUIParam* param)
{
    const CString fullName = param->getFullName();
    // Only the part after the last dot decides the role: "a.b.ui-param-min" becomes the minimum
    // handle. Other names are ignored, and a later match replaces an earlier one.
    const CString name = fullName.substr(fullName.rfindChar('.') + 1);
    if (name == "ui-param-min")
        minParam = param;
    else if (name == "ui-param-max")
        maxParam = param;
    else if (name == "ui-param-param-min-max")
        rangeParam = param;
}

void CMinMax::setActivity(CUIParam* param, bool active)
{
    if (param == nullptr)
        return;
    if (param == minParam)
        isMinParamActive = active;
    else if (param == maxParam)
        isMaxParamActive = active;
    else if (param == rangeParam)
        isRangeParamActive = active;
    else
        return;
    // There is no return value to carry an error, so it is echoed here.
    if (const long error = updateFromUIParam())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CMinMax::activateParam(CUIParam* param)
{
    setActivity(param, true);
}

void CMinMax::deactivateParam(CUIParam* param)
{
    setActivity(param, false);
}

long CMinMax::updateParamState(CUIParam*, int, int)
{
    if (const long error = updateFromUIParam())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CMinMax::setBound(double& member, CAttribute& attr)
{
    const double value = attr.getDouble(0.0);
    // A skipped value is not stored, so small steps are measured against the last accepted bound
    // and add up until they pass the tolerance.
    if (std::fabs(value - member) <= RangeEpsilon)
        return 0;
    member = value;
    if (const long error = sendEvent(CString("min-max-update"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CMinMax::attrMin(CAttribute& attr)
{
    return setBound(minimum, attr);
}

long CMinMax::attrMax(CAttribute& attr)
{
    return setBound(maximum, attr);
}

double CMinMax::currentDisplayValue(CUIParam* param)
{
    return param->getDisplayValue(param->getAutomationValue(0, -1)[0], 0);
}

// A range handle takes precedence over a min/max pair. With neither a range handle nor a complete
// pair, the current bounds stay; with inactive handles, both become 0.
long CMinMax::updateFromUIParam()
{
    // A handle whose element or group moved reports its new activity only when asked; asked
    // here first, so that the reads below and the flags agree (the report runs this nested).
    for (CUIParam* param : {rangeParam, minParam, maxParam})
        if (param != nullptr)
            param->checkActiveState();
    double newMin = 0.0;
    double newMax = 0.0;
    if (rangeParam != nullptr) {
        if (isRangeParamActive) {
            // The range ends are the display values at 0 and 1: a handle showing 20 and 500 there
            // gives 20 to 500.
            newMin = rangeParam->getDisplayValue(0.0, 0);
            newMax = rangeParam->getDisplayValue(1.0, 0);
        }
    } else if (minParam != nullptr && maxParam != nullptr) {
        if (isMinParamActive && isMaxParamActive) {
            newMin = currentDisplayValue(minParam);
            newMax = currentDisplayValue(maxParam);
        }
    } else {
        return 0;
    }
    // A nested run may already have stored these values, in which case the outer run stops here
    // without a second event.
    if (std::fabs(newMin - minimum) <= RangeEpsilon && std::fabs(newMax - maximum) <= RangeEpsilon)
        return 0;
    // Both bounds are set before the single event, so a listener reading them sees a matching
    // pair.
    minimum = newMin;
    maximum = newMax;
    if (const long error = sendEvent(CString("min-max-update"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CMinMax::isActive()
{
    if (minParam != nullptr && !minParam->checkActiveState())
        return false;
    if (maxParam != nullptr && !maxParam->checkActiveState())
        return false;
    return true;
}

double CMinMax::getValueAtNormalizedPos(double position) const
{
    return CValueConverter::convertAutomationToReal(position, minimum, maximum, isLog, scalePower);
}

} // namespace lumo
