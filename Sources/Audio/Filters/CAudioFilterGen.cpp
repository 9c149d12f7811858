/*
 * Holds what the filter designers share: looking up named values, checking the type and frequency,
 * and appending a finished section. A design first reads its values, then hands its coefficients
 * to appendSection, which drops the section if a check fails. Given a context, the section is also
 * tied to the kernels of its kind.
 */
#include "CAudioFilterGen.h"

#include <cmath>

namespace lumo {

bool CAudioFilterGen::CParams::getValue(const char* name, double& value) const
{
    if (nameMap == nullptr)
        return false;
    const auto* node = nameMap->findNode(name);
    // A map may name more values than the caller supplies, so the position is checked before it is
    // used.
    if (node == nullptr || node->value < 0 || node->value >= valueCount)
        return false;
    value = values[node->value];
    return true;
}

double CAudioFilterGen::liftDB(double, const CParams&) const
{
    return 0.0;
}

double CAudioFilterGen::neutralGain(const CParams&) const
{
    return 1.0;
}

bool CAudioFilterGen::readType(int count, int32_t& out) const
{
    // Written even when the range check fails, so a rejected number stays in out.
    out = getIntAttribute("type");
    return out >= 0 && out < count;
}

bool CAudioFilterGen::readFrequency(const CParams& params, double sampleRate, double& freq)
{
    return params.getValue("freq", freq) && !(2.0 * freq > sampleRate);
}

bool CAudioFilterGen::readValues(const CParams& params, double sampleRate, double& freq, double& gain, double& bw)
{
    return readFrequency(params, sampleRate, freq) && params.getValue("gain", gain) && params.getValue("bw", bw);
}

bool CAudioFilterGen::isStableBiquad(double a1, double a2)
{
    // The stability triangle, with a margin on each side: designs at half the rate or at 0 Hz
    // land on its edge (a pole of radius 1), where the section rings or grows for ever instead of
    // filtering. NaN fails both tests.
    constexpr double Margin = 1e-12;
    // With a2 = 0.81, |a1| must stay below 1.81 less the margin: a1 = -1.8 passes, -1.82 does not.
    return std::fabs(a2) < 1.0 - Margin && std::fabs(a1) < 1.0 + a2 - Margin;
}

void CAudioFilterGen::appendSection(CAudioFilterStack& stack, CDCDAWContext* context, const CKernelSet& kernels,
                                    const double* num, int numCount, const double* den, int denCount)
{
    for (int i = 0; i < numCount; ++i)
        if (!std::isfinite(num[i]))
            return;
    for (int i = 0; i < denCount; ++i)
        if (!std::isfinite(den[i]))
            return;
    if (denCount == 2 && !isStableBiquad(den[0], den[1]))
        return;
    // The checks come before this line, as the stack grows here and nothing below takes the
    // section back.
    CAudioFilterStackItem& item = stack.items.add();
    if (context != nullptr) {
        cptr<CDCDAWFilterWorkspace*> workspace;
        context->getWorkspace(workspace);
        CDCDAWFilterWorkspace::CFilterDescr& descr = workspace->descriptors.insertNode(kernels.kind)->value;
        // The first section of a kind fills the entry and later ones reuse it, so one kind must
        // stand for one kernel set.
        if (descr.processFunction == nullptr) {
            descr.initFunction = kernels.init;
            descr.updateFunction = kernels.update;
            descr.processFunction = kernels.process;
            descr.stateBytes = kernels.stateBytes;
        }
        item.filterDescr = &descr;
    }
    for (int i = 0; i < numCount; ++i)
        item.numCoeffs.add(num[i]);
    for (int i = 0; i < denCount; ++i)
        item.denCoeffs.add(den[i]);
}

} // namespace lumo
