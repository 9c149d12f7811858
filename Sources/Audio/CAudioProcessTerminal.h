#pragma once
// The node of one module class: a terminal node whose modules are Module objects (derived from
// CAudioModule with a plain per-block routine `void process()`). Per sub-block: the inputs are
// acquired (update runs when something changed), every module of the process sequence runs,
// running crossfades are mixed, the output blocks are published and the inputs released.
#include "CAudioProcessTerminalBase.h"

namespace lumo {

template <class Module>
class CAudioProcessTerminal : public CAudioProcessTerminalBase {
public:
    CAudioModule* allocateModule() const override { return new Module; }

    void process() override
    {
        acquireInputData();
        processModules<Module>();
        closeInputData();
    }
};

} // namespace lumo
