/*
 * Turns two attributes into one repeating main-loop timer. Both attribute handlers reduce their
 * value to seconds and pass it to setInterval, which has initTimer replace the timer when the
 * interval really changes. Each firing runs through TimerProc to doTick, which sends the event.
 * timerRef, timerLoop and isInstalled change together, so deinitTimer may be called repeatedly.
 */
#include "CTimer.h"

#include "CConsole.h"
#include "DoubleEpsilon.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Core/CTimer")

namespace lumo {

CObject* CTimer::create()
{
    return new CTimer;
}

void CTimer::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute("fps", &_attrFPS);
    handlers.regAttribute("interval", &_attrInterval);
}

long CTimer::_attrFPS(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CTimer*>(object)->attrFPS(attr))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

long CTimer::_attrInterval(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CTimer*>(object)->attrInterval(attr))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

CTimer::~CTimer()
{
    // A timer left installed would call into freed memory at its next firing.
    deinitTimer();
}

void CTimer::releaseListeners()
{
    deinitTimer();
    CObject::releaseListeners();
}

long CTimer::attrFPS(CAttribute& attr)
{
    double fps = attr.getDouble(0.0);
    // A rate that is not a number counts as none, like text that is not a number.
    if (std::isnan(fps))
        fps = 0.0;
    // A rate of 0 becomes 0.001, so the division below gives 1000 seconds instead of infinity; a
    // rate of 5000 becomes 1000, which gives 0.001 seconds.
    fps = std::fmin(std::fmax(fps, 0.001), 1000.0);
    return setInterval(1.0 / fps, __LINE__);
}

long CTimer::attrInterval(CAttribute& attr)
{
    double seconds = attr.getDouble(0.0);
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // up at the minimum.
    if (!(seconds >= 0.001))
        seconds = 0.001;
    return setInterval(seconds, __LINE__);
}

long CTimer::setInterval(double seconds, int line)
{
    if (std::fabs(seconds - interval) <= DoubleEpsilon)
        return 0;
    interval = seconds;
    if (const long error = initTimer())
        return createErrorCode(error, LUMO_SOURCE_FILE_NAME, line, getFullName());
    return 0;
}

long CTimer::initTimer()
{
    deinitTimer();
    if (!(interval > 0.0))
        return 0;
    MainLoop* loop = MainLoop::mainLoop();
    MainLoop::TimerId id = 0;
    // The callback captures this, so the timer has to be removed before the object is freed. It
    // reads timerRef at firing time, since the id is only known after the installation.
    const int status = loop != nullptr
                           ? loop->installTimer(interval, interval, [this]() { TimerProc(timerRef, this); }, id)
                           : NoMainLoopStatus;
    if (status != MainLoop::Ok) {
        const CString code = CString::itos(static_cast<int>(static_cast<int16_t>(status)));
        return LUMO_ERROR(0, getFullName(), "@lumostr_CTimer_initTimer_createTimer Timer creation error %1.", code);
    }
    timerRef = id;
    timerLoop = loop;
    isInstalled = true;
    return 0;
}

void CTimer::deinitTimer()
{
    if (!isInstalled)
        return;
    // Removal goes to the loop that installed the timer, as the id belongs to that loop.
    timerLoop->removeTimer(timerRef);
    timerRef = 0;
    timerLoop = nullptr;
    isInstalled = false;
}

void CTimer::TimerProc(MainLoop::TimerId, void* data)
{
    static_cast<CTimer*>(data)->doTick();
}

void CTimer::doTick()
{
    if (const long error = sendEvent(CString("tick"), true))
        echoErrorChain(error);
}

} // namespace lumo
