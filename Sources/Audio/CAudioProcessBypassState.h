#pragma once
// The run-time side of a bypass-state definition, made and owned by a container node for its
// channel group and bound to the audio-side values of its parameters. Evaluation keeps no
// memory; audio thread only, no lock.
#include <cstdint>

namespace lumo {

class CAudioParamStorage;
class CAudioProcessBypassStateDef;

class CAudioProcessBypassState {
public:
    CAudioProcessBypassState(int group, const CAudioProcessBypassStateDef* def) : group(group), def(def) {}

    // Whether the state is enabled for the container's group at that element index: each
    // parameter tested against its range (when valid) or its value within 0.1, both required
    // with a second parameter, the result inverted by "is-inverted". An unbound or undefined
    // storage reads 0.
    bool isEnabled(int element) const;

    int group;
    const CAudioProcessBypassStateDef* def;
    const CAudioParamStorage* storage = nullptr;
    int32_t updateFlag = 0;
    // Null and 0 without "and-param".
    const CAudioParamStorage* andStorage = nullptr;
    int32_t andUpdateFlag = 0;
    // Set by the container: whether switching the state can change what reaches its output
    // (false when it only cuts analysers, which may switch without a fade).
    bool cutsSignalPath = true;

private:
    // The value the state reads from storage at its group and element.
    double readValue(const CAudioParamStorage* from, int element) const;
};

} // namespace lumo
