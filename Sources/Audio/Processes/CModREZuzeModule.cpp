/*
 * Runs one channel through the tube kernel, with update passing the slot values and sample rate on
 * and process filling a new block.
 */
#include "CModREZuzeModule.h"

#include "CDSPBlockManager.h"
#include "ModulePair.h"

namespace lumo {

void CModREZuzeModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModREZuzeModule::update()
{
    double v[SlotCount];
    for (int s = 0; s < SlotCount; ++s)
        v[s] = readModuleSlot(*this, slots[s], Fallbacks[s]);
    kernel.applySlots(v, sampleRate);
}

void CModREZuzeModule::clear()
{
    kernel.reset();
}

void CModREZuzeModule::process()
{
    const double* x = inputData(0);
    // Without input the output is null and the kernel's state stays as it was.
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    kernel.process(x, out, blockLength);
    outputs[0].data = out;
}

void CModREZuzeModule::processWith(CModREZuzeModule& next)
{
    // This module's blockLength serves both channels.
    processModulePair(*this, next, [&](const double* x, double* out, const double* y, double* nextOut) {
        CDSPModREZuze::processPair(kernel, x, out, next.kernel, y, nextOut, blockLength);
    });
}

} // namespace lumo
