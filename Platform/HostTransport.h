#pragma once
// The host's play state as an instance may ask for it, from the audio thread too.
#include "HostTypes.h"

namespace lumo {

class HostTransport {
public:
    // Beats per minute; not Ok when the host has no tempo.
    virtual HostResult GetCurrentTempo(double* tempo) const = 0;

protected:
    ~HostTransport() = default;
};

} // namespace lumo
