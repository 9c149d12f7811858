#include "CUpdateTimer.h"

#include "CWindowSharedData.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CUpdateTimer")

namespace lumo {

namespace {

// Milliseconds from seconds, halves away from zero; a value that is no number gives 0 and
// one beyond the int range its nearest end, both of which setInterval then bounds.
int toMilliseconds(double seconds)
{
    int ms = 0;
    CAttribute::roundToInt(seconds * 1000.0, ms);
    return ms;
}

} // namespace

CObject* CUpdateTimer::create()
{
    return new CUpdateTimer;
}

void CUpdateTimer::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute("fps", &_attrFPS);
    handlers.regAttribute("interval", &_attrInterval);
}

long CUpdateTimer::_attrFPS(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CUpdateTimer*>(object)->attrFPS(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUpdateTimer::_attrInterval(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CUpdateTimer*>(object)->attrInterval(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUpdateTimer::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Bound before any handler runs: the object model runs "fps" and "interval" after init.
    windowManager.bindRequired(this, CString(WindowManagerPath), CString(), this, CString());
    order = getIntAttribute(CString("order-asc"));
    return 0;
}

void CUpdateTimer::releaseListeners()
{
    if (interval != -1) {
        if (CWindowSharedData* manager = windowManager.get())
            manager->removeUpdateTimer(this);
    }
    CObject::releaseListeners();
}

long CUpdateTimer::attrFPS(CAttribute& attr)
{
    double fps = attr.getDouble(0.0);
    if (std::isnan(fps))
        fps = 0.0;
    fps = std::fmin(std::fmax(fps, 0.001), 1000.0);
    return setInterval(toMilliseconds(1.0 / fps));
}

long CUpdateTimer::attrInterval(CAttribute& attr)
{
    return setInterval(toMilliseconds(attr.getDouble(0.0)));
}

long CUpdateTimer::setInterval(int milliseconds)
{
    if (milliseconds <= 1)
        milliseconds = 1;
    if (milliseconds == interval)
        return 0;
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr) {
        // The reference has logged the missing manager; the period is kept for a later move.
        interval = milliseconds;
        return 0;
    }
    manager->removeUpdateTimer(this);
    interval = milliseconds;
    if (const long error = manager->addUpdateTimer(this))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CUpdateTimer::tick()
{
    if (const long error = sendEvent(CString("tick"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
