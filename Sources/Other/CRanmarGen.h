#pragma once
// The universal random number generator of Marsaglia and Zaman (RANMAR): a lagged difference
// over a table of 97 numbers corrected by an arithmetic sequence, uniform in [0, 1) on a 2^-24
// grid. The wave writer's dither and the cabinet's levelling noise both draw from it. A plain
// record: copying it copies the state.
#include <cstdint>

namespace lumo {

struct CRanmarGen {
    double u[98]; // the lagged table, indexed 1 to 97
    double c;     // the running correction term
    double cd;    // the correction step, 7654321/16777216
    double cm;    // the correction modulus, 16777213/16777216
    int i97;      // first lag index, 1 to 97
    int j97;      // second lag index, 1 to 97

    // The published four-number seed: i, j, k from 1 to 178 (not all 1), l from 0 to 168. The
    // default is the state the pair 0, 0 gives.
    explicit CRanmarGen(int i = 2, int j = 2, int k = 1, int l = 0) { seedParts(i, j, k, l); }

    // The seed pair ij (0 to 31328) and kl (0 to 30081) from s: ij = s mod 31329, kl = s / 31329
    // mod 30082. A negative seed takes the generator's default pair (1802, 9373).
    void seed(int32_t s);
    void seedParts(int i, int j, int k, int l);

    // Uniform in [0, 1). The wrap-arounds are added as 0 or 1 rather than branched on: they are
    // coin tosses that a branch predictor cannot learn.
    double next()
    {
        double r = u[i97] - u[j97];
        r += static_cast<double>(!(r > 0.0));
        u[i97] = r;
        if (--i97 == 0)
            i97 = 97;
        if (--j97 == 0)
            j97 = 97;
        c -= cd;
        if (c < 0.0)
            c += cm;
        r -= c;
        r += static_cast<double>(r < 0.0);
        return r;
    }
};

} // namespace lumo
