/*
 * Feeds the saturation processor stage from the slots, the input on port 0 and an optional
 * multiplying input on port 1. update loads the settings and looks up the port-1 entry that
 * process later reads through factorData.
 */
#include "CModVizUvezModule.h"

#include "CAudioProcessTerminalBase.h"
#include "CDSPBlockManager.h"
#include "CModVizUvez.h"
#include "ModulePair.h"

namespace lumo {

void CModVizUvezModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModVizUvezModule::update()
{
    // second points at the port's entry, not at a block, so it is looked up only on a
    // configuration change while factorData reads the current block through it.
    if (configChanged)
        node->findBlockPtrs(&second, inputs, 1, 1);
    double v[SlotCount];
    for (int s = 0; s < SlotCount; ++s)
        v[s] = readModuleSlot(*this, slots[s], Fallbacks[s]);
    // The cast requires the hosting node to be a CModVizUvez, whose hold cache all its channels
    // share.
    stage.applySlots(v, sampleRate, &static_cast<CModVizUvez*>(node)->holdCache());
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
    processModulePair(*this, next, [&](const double* x, double* out, const double* y, double* nextOut) {
        // Each channel brings its own factor, and either may be null.
        CDSPModVizUvez::processPair(stage, x, factorData(), out, next.stage, y, next.factorData(), nextOut, blockLength);
    });
}

} // namespace lumo
