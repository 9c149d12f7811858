/*
 * Writes the magnitudes of one channel's samples to a new block, or hands on a missing input as
 * null without allocating.
 */
#include "CModAbsModule.h"

#include "CDSPBlockManager.h"

#include <cstdint>
#include <cstring>

namespace lumo {

namespace {

constexpr uint64_t MagnitudeBits = 0x7FFFFFFFFFFFFFFFull;

inline double clearSign(double x)
{
    // Only the top bit changes: -2.5 becomes 2.5, exponent and mantissa untouched.
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= MagnitudeBits;
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

} // namespace

void CModAbsModule::process()
{
    const double* x = inputData(0);
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    double* out = blockManager->allocSamples(blockLength).data();
    int i = 0;
    for (; i + 1 < blockLength; i += 2) {
        out[i] = clearSign(x[i]);
        out[i + 1] = clearSign(x[i + 1]);
    }
    // An odd length leaves one sample: with 5, i stops at 4.
    if (i < blockLength)
        out[i] = clearSign(x[i]);
    outputs[0].data = out;
}

} // namespace lumo
