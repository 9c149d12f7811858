#pragma once
// One channel of the multiply node ("audio:modMult"): out = a x b, or a / b when the definition
// says "is-division" (read by init; absent or unreadable counts as false), a the channel on
// port 0 and b its partner on port 1 (same channel and group, else the group's last channel).
// Without a partner the port-0 block passes on by reference. No slots.
#include "CAudioModule.h"

namespace lumo {

class CModMultModule : public CAudioModule {
public:
    using Kernel = void (*)(const double* a, const double* b, double* out, int count);

    // Chooses the kernel.
    long init() override;
    // Finds the partner on a configuration change.
    void update() override;
    void process();

    const CAudioBlock* const* second = nullptr;
    Kernel kernel = nullptr;
};

} // namespace lumo
