#pragma once
// The run-time side of a link-state definition, made and owned by a container node for its
// channel group: it remembers the last rounded value of its parameter and tells the container
// when that value changes. Audio thread only; no lock.
#include <cstdint>

namespace lumo {

class CAudioParamStorage;
class CAudioProcessLinkStateDef;

class CAudioProcessLinkState {
public:
    // What an undefined parameter reads as, and the value before the first test.
    static constexpr int UndefinedValue = -99999;

    CAudioProcessLinkState(int group, const CAudioProcessLinkStateDef* def) : group(group), def(def) {}

    // Element 0 of the group (group 0 for a single-group parameter), else the first default,
    // rounded half away from zero; true when it differs from lastValue, which then takes it.
    bool isUpdated();

    int group;
    int lastValue = UndefinedValue;
    const CAudioProcessLinkStateDef* def;
    // Bound by the container to the parameter's audio-side copy.
    const CAudioParamStorage* storage = nullptr;
    int32_t updateFlag = 0;
};

} // namespace lumo
