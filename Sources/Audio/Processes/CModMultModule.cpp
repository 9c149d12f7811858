/*
 * Combines two channels sample by sample through a kernel that init chooses once from the
 * definition; update looks the partner up, and process runs the kernel or hands the port-0 block
 * on.
 */
#include "CModMultModule.h"

#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminalBase.h"
#include "DSPMulDiv.h"

namespace lumo {

long CModMultModule::init()
{
    static const CString isDivision("is-division");
    // The pointer is null until this runs, so init must come before process.
    kernel = node->def->getBoolAttribute(isDivision) ? &DSP_div2 : &DSP_mul2;
    return 0;
}

void CModMultModule::update()
{
    if (configChanged)
        node->findBlockPtrs(&second, inputs, 1, 1);
}

void CModMultModule::process()
{
    const double* a = inputData(0);
    const double* b = second != nullptr && *second != nullptr ? (*second)->data : nullptr;
    if (a == nullptr || b == nullptr) {
        dspblk(const_cast<double*>(a)).addRef();
        outputs[0].data = const_cast<double*>(a);
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    kernel(a, b, out, blockLength);
    outputs[0].data = out;
}

} // namespace lumo
