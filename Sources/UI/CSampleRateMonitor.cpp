/*
 * Derives the host rate and the oversampled rate, and tells readers when either has moved. The
 * client's event, a handle being registered, activated or deactivated, and a change of its value
 * all end in onSampleRateChange(). That method works out both rates afresh from the client and the
 * two handles, compares them with the stored pair and sends "update" only on a difference. The
 * handles are plain pointers shared by these paths and are dropped in removeChild().
 */
#include "CSampleRateMonitor.h"

#include "CUIParam.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CSampleRateMonitor")

namespace lumo {

CObject* CSampleRateMonitor::create()
{
    return new CSampleRateMonitor;
}

void CSampleRateMonitor::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("sample-rate-change"), &_onSampleRateChange);
}

long CSampleRateMonitor::_onSampleRateChange(CObject* object)
{
    if (const long error = static_cast<CSampleRateMonitor*>(object)->onSampleRateChange())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CSampleRateMonitor::~CSampleRateMonitor()
{
    interfaceClient.reset();
}

long CSampleRateMonitor::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    qualityParam = nullptr;
    hostQualityParam = nullptr;
    // No real rate is negative, so the computation at the end of init() finds a difference.
    hostSampleRate = -1.0;
    sampleRate = -1.0;
    interfaceClient.bindRequired(this, CString(), CString("sample-rate-change"), this, CString("interface-client"));
    // The event named here must be the one registerHandlers() ties to _onSampleRateChange().
    interfaceClient.listen(CString("update-sample-rate"), CString("sample-rate-change"));
    if (const long error = onSampleRateChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CSampleRateMonitor::removeChild(CObject* child)
{
    if (child == qualityParam)
        qualityParam = nullptr;
    if (child == hostQualityParam)
        hostQualityParam = nullptr;
    CObject::removeChild(child);
}

int CSampleRateMonitor::roundedValue(CUIParam* param)
{
    int value = 0;
    // A zero from a failed rounding acts like a real zero: for q it hands the choice to h, for h
    // it means no oversampling.
    if (!CAttribute::roundToInt(param->getRealValue(0, -1)[0], value))
        return 0;
    return value;
}

long CSampleRateMonitor::onSampleRateChange()
{
    // The reference reports a missing client; without one there is no rate to read.
    CAudioInterfaceClient* client = interfaceClient.operator->();
    if (client == nullptr)
        return 0;
    const double host = client->sampleRate;
    double effective = host;
    if (qualityParam != nullptr && qualityParam->checkActiveState() && hostQualityParam != nullptr &&
        hostQualityParam->checkActiveState()) {
        const int h = roundedValue(hostQualityParam);
        const int q = roundedValue(qualityParam);
        // In long long: q - 1 of the lowest int must not overflow.
        const long long n = q != 0 ? static_cast<long long>(q) - 1 : h;
        // With a host rate of 48000, q = 3 gives n = 2 and 192000; q = 0 with h = 1 gives 96000; q
        // = -5 gives -6, which is held to 0 and leaves 48000.
        effective = std::ldexp(host, static_cast<int>(std::clamp<long long>(n, 0, MaxOversamplingPower)));
    }
    if (std::fabs(hostSampleRate - host) <= RateEpsilon && std::fabs(sampleRate - effective) <= RateEpsilon)
        return 0;
    // Stored before the send, so that a reader called by "update" sees the new pair, and a
    // computation started from there finds no change and ends.
    hostSampleRate = host;
    sampleRate = effective;
    if (const long error = sendEvent(CString("update"), false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return 0;
}

void CSampleRateMonitor::registerParam(CUIParam* param)
{
    const CString fullName = param->getFullName();
    // Keeps what follows the last dot: "a.b.quality-param" gives "quality-param".
    const CString name = fullName.substr(fullName.rfindChar('.') + 1);
    if (name == "quality-param")
        qualityParam = param;
    else if (name == "host-quality-param")
        hostQualityParam = param;
    if (const long error = onSampleRateChange())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CSampleRateMonitor::activateParam(CUIParam*)
{
    // The handle passed is not looked at, since the computation asks both handles for their active
    // state.
    if (const long error = onSampleRateChange())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CSampleRateMonitor::deactivateParam(CUIParam*)
{
    if (const long error = onSampleRateChange())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

long CSampleRateMonitor::updateParamState(CUIParam*, int, int)
{
    if (const long error = onSampleRateChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
