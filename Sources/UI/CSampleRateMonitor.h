#pragma once
// The processing rate for displays that draw against frequency ("ui:sample-rate-monitor"): the
// host rate, as the interface client last heard it from the engine, times an oversampling factor
// 2^n chosen by two optional handles that name the monitor as their owner, "quality-param" (q)
// and "host-quality-param" (h), both rounded half away from zero: n = q - 1 when q is not 0, else
// h. The factor applies only while both handles are there and active. n is taken within
// 0..MaxOversamplingPower: the values come from parameters, and a wild one must not make the rate
// infinite.
//
// "update" is sent whenever either rate moved by more than 2^-52, so the first computation after
// init always sends it. Without an interface client the rates stay as they were and nothing is
// sent. Readers follow "update" and read the two public rates.
//
// UI thread only; nothing is locked.
#include "CAudioInterfaceClient.h"
#include "CObject.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CSampleRateMonitor : public CObject, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:sample-rate-monitor";
    static constexpr int MaxOversamplingPower = 8;
    // Rates closer than this to the stored ones are no change.
    static constexpr double RateEpsilon = DoubleEpsilon;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onSampleRateChange(CObject* object);

    ~CSampleRateMonitor() override;

    // Binds the interface client and computes the rates once.
    long init() override;

    // A handle released on its own is forgotten, so that no pointer outlives it.
    void removeChild(CObject* child) override;

    // Recomputes both rates and sends "update" when one moved; always 0 (a failed send is logged).
    virtual long onSampleRateChange();
    // Keeps the handle by the last component of its full name, then recomputes.
    void registerParam(CUIParam* param) override;
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;

    // The host rate and the effective rate at the last computation, in Hz; -1 before it.
    double hostSampleRate = -1.0;
    double sampleRate = -1.0;

private:
    // The handle's own rounded value of element 0; 0 for a value that is not a number.
    static int roundedValue(CUIParam* param);

    CTarget<CAudioInterfaceClient*> interfaceClient;
    CUIParam* qualityParam = nullptr;
    CUIParam* hostQualityParam = nullptr;
};

} // namespace lumo
