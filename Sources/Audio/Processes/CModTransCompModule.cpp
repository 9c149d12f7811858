/*
 * Connects the node's slots and sample blocks to the gain computer comp, which holds the running
 * state. Slot values reach comp in update, and process then runs it over each block.
 */
#include "CModTransCompModule.h"

#include "CDSPBlockManager.h"
#include "ModulePair.h"

namespace lumo {

void CModTransCompModule::regParam0()
{
    bindModuleSlots(*this, slots, SlotCount);
}

void CModTransCompModule::update()
{
    double v[SlotCount];
    for (int s = 0; s < SlotCount; ++s)
        v[s] = readModuleSlot(*this, slots[s], Fallbacks[s]);
    comp.applySlots(v, sampleRate, configChanged || slots[SlotGate].changed || slots[SlotMode].changed);
}

void CModTransCompModule::clear()
{
    comp.clear();
}

void CModTransCompModule::process()
{
    const double* x = inputData(0);
    // Without input comp is not run, so its state stays where it was.
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    comp.processBlock(x, out, blockLength);
    outputs[0].data = out;
}

void CModTransCompModule::processWith(CModTransCompModule& next)
{
    processModulePair(*this, next, [&](const double* x, double* out, const double* y, double* nextOut) {
        // This module's blockLength serves both channels, so the two must run sub-blocks of equal
        // length.
        CDSPModTransComp::processPair(comp, x, out, next.comp, y, nextOut, blockLength);
    });
}

} // namespace lumo
