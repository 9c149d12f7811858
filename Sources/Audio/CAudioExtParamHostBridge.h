#pragma once
// The host side's end of automation reporting: a host parameter hands its bridge to the change
// road, which calls it only after the parameter's lock is released (see CAudioParamSync). The
// host wrapper implements it; nothing of the parameter model is held while it runs, so an
// implementation may take any parameter lock.
namespace lumo {

class CAudioExtParamHostBridge {
public:
    virtual ~CAudioExtParamHostBridge() = default;

    // Reports the normalised value (0 ... 1) of host parameter index to the host.
    virtual void setAutomationValue(int index, double value) = 0;
};

} // namespace lumo
