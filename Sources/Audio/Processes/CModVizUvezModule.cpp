#include "CModVizUvezModule.h"

#include "CAudioProcessTerminalBase.h"
#include "CDSPBlockManager.h"

namespace lumo {

void CModVizUvezModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModVizUvezModule::update()
{
    if (configChanged)
        node->findBlockPtrs(&second, inputs, 1, 1);
    double v[SlotCount];
    for (int s = 0; s < SlotCount; ++s)
        v[s] = readModuleSlot(*this, slots[s], Fallbacks[s]);
    stage.applySlots(v, sampleRate);
}

void CModVizUvezModule::clear()
{
    stage.clear();
}

void CModVizUvezModule::process()
{
    const double* x = inputData(0);
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    const double* factor = factorData();
    double* out = blockManager->allocSamples(blockLength).data();
    stage.process(x, factor, out, blockLength);
    outputs[0].data = out;
}

const double* CModVizUvezModule::factorData() const
{
    // A linked port without a block this sub-block multiplies by nothing.
    return second != nullptr && *second != nullptr ? (*second)->data : nullptr;
}

void CModVizUvezModule::processWith(CModVizUvezModule& next)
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
    CDSPModVizUvez::processPair(stage, x, factorData(), out, next.stage, y, next.factorData(), nextOut, blockLength);
    outputs[0].data = out;
    next.outputs[0].data = nextOut;
}

} // namespace lumo
