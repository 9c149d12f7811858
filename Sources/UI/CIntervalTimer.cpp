#include "CIntervalTimer.h"

#include "ErrorCodes.h"
#include "UIClock.h"

LUMO_SOURCE_FILE("Sources/UI/CIntervalTimer")

namespace lumo {

CObject* CIntervalTimer::create()
{
    return new CIntervalTimer;
}

void CIntervalTimer::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute("interval", &_attrInterval);
    handlers.regEvent("update-timer", &_onUpdateTimer);
}

long CIntervalTimer::_attrInterval(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CIntervalTimer*>(object)->attrInterval(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CIntervalTimer::_onUpdateTimer(CObject* object)
{
    if (const long error = static_cast<CIntervalTimer*>(object)->onUpdateTimer())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CIntervalTimer::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    lastTickTime = uiClockSeconds();
    updateTimer.bindRequired(this, CString(), CString(), this, CString("update-timer"));
    updateTimer.listen(CString("tick"), CString("update-timer"));
    // Logged, not returned: a description that names no update timer must still load, but a
    // timer that never ticks (a caret that never blinks) must not pass unseen.
    if (updateTimer.get() == nullptr)
        echoErrorChain(LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CIntervalTimer_initChilds_NoUpdateTimer No update timer '%1' to ride on: "
                                  "the interval timer never ticks.",
                                  getStringAttribute(CString("update-timer"))));
    return 0;
}

long CIntervalTimer::attrInterval(CAttribute& attr)
{
    interval = attr.getDouble(0.0);
    return 0;
}

long CIntervalTimer::onUpdateTimer()
{
    const double now = uiClockSeconds();
    // Written so that an undefined comparison (a NaN interval) also waits.
    if (!(now - lastTickTime >= interval))
        return 0;
    lastTickTime = now;
    if (const long error = sendEvent(CString("tick"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
