/*
 * Adds noise to one channel: init takes the seed, and process has DSP_noiseAdd write the sum to a
 * new block.
 */
#include "CModDenormNoiseModule.h"

#include "CAudioEnv.h"
#include "CDSPBlockManager.h"
#include "DSPNoise.h"

namespace lumo {

long CModDenormNoiseModule::init()
{
    noiseState = static_cast<uint32_t>(CAudioEnv::takeSeed());
    return 0;
}

void CModDenormNoiseModule::process()
{
    const double* x = inputData(0);
    // A null input goes on as null, and the generator does not advance.
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    DSP_noiseAdd(noiseState, x, out, blockLength);
    outputs[0].data = out;
}

} // namespace lumo
