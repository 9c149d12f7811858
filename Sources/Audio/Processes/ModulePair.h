#pragma once
// Two channel modules of one node in one pass: each takes a fresh output block, in the order the
// node would take them one by one, and run(inA, outA, inB, outB) fills both. A module without an
// input block, or a pair with different sub-block lengths, runs alone.
#include "CAudioModule.h"
#include "CDSPBlockManager.h"

namespace lumo {

template <class Module, class Run>
void processModulePair(Module& a, Module& b, Run run)
{
    const double* x = a.inputData(0);
    const double* y = b.inputData(0);
    if (x == nullptr || y == nullptr || a.blockLength != b.blockLength) {
        a.process();
        b.process();
        return;
    }
    double* outA = a.blockManager->allocSamples(a.blockLength).data();
    double* outB = b.blockManager->allocSamples(b.blockLength).data();
    run(x, outA, y, outB);
    a.outputs[0].data = outA;
    b.outputs[0].data = outB;
}

} // namespace lumo
