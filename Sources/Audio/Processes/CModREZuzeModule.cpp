#include "CModREZuzeModule.h"

#include "CDSPBlockManager.h"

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
    const double* x = inputData(0);
    const double* y = next.inputData(0);
    if (x == nullptr || y == nullptr || blockLength != next.blockLength) {
        process();
        next.process();
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    double* nextOut = next.blockManager->allocSamples(blockLength).data();
    CDSPModREZuze::processPair(kernel, x, out, next.kernel, y, nextOut, blockLength);
    outputs[0].data = out;
    next.outputs[0].data = nextOut;
}

} // namespace lumo
