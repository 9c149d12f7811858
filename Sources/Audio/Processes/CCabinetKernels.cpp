#include "CCabinetKernels.h"

#include <algorithm>

namespace lumo {

bool CCabinetKernels::install(const double* const* kernels, int kernelChannels, int length, double gain)
{
    const int pairs = (channelCount + 1) / 2;
    convolvers.setItemCount(pairs);
    for (int p = 0; p < pairs; ++p) {
        const int first = 2 * p;
        const int count = std::min(2, channelCount - first);
        convolvers[p] = new CDSPConvolverEven(&pool, count);
        const double* pairKernels[CDSPConvolverEven::MaxChannels] = {};
        for (int c = 0; c < count; ++c)
            pairKernels[c] = kernels[first + c < kernelChannels ? first + c : 0];
        if (!convolvers[p]->setKernels(pairKernels, length, gain))
            return false;
    }
    // A level draws its spectra and sums, and silences them, at its first process: one silent
    // sample does it here, with a clear between so that the second pass finds every block drawn.
    // Silence in, silence kept: the convolvers then start as new without a clear left for the
    // audio thread.
    const double zero[CDSPConvolverEven::MaxChannels] = {};
    double sink[CDSPConvolverEven::MaxChannels] = {};
    const double* in[CDSPConvolverEven::MaxChannels] = { &zero[0], &zero[1] };
    double* out[CDSPConvolverEven::MaxChannels] = { &sink[0], &sink[1] };
    for (int p = 0; p < pairs; ++p) {
        convolvers[p]->process(in, out, 1);
        convolvers[p]->clear();
        convolvers[p]->process(in, out, 1);
    }
    return true;
}

void CCabinetKernels::process(const double* const* in, double* const* out, int n)
{
    for (int p = 0; p < convolvers.getCount(); ++p)
        convolvers[p]->process(in + 2 * p, out + 2 * p, n);
}

void CCabinetKernels::clear()
{
    for (int p = 0; p < convolvers.getCount(); ++p)
        convolvers[p]->clear();
}

} // namespace lumo
