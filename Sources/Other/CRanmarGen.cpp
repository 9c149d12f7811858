/*
 * Turns one integer into four small seeds and fills the lag table and correction terms that next()
 * then draws from.
 */
#include "CRanmarGen.h"

namespace lumo {

void CRanmarGen::seed(int32_t s)
{
    int ij = s % 31329;
    int kl = (s / 31329) % 30082;
    if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
        ij = 1802;
        kl = 9373;
    }
    // Seed 31330 gives ij 1 and kl 1, hence parts 2, 3, 1, 1. The + 2 keeps the first two from
    // being 1.
    seedParts((ij / 177) % 177 + 2, ij % 177 + 2, (kl / 169) % 178 + 1, kl % 169);
}

void CRanmarGen::seedParts(int i, int j, int k, int l)
{
    for (int n = 1; n <= 97; ++n) {
        double sum = 0.0;
        double t = 0.5;
        for (int bit = 0; bit < 24; ++bit) {
            const int m = (((i * j) % 179) * k) % 179;
            i = j;
            j = k;
            k = m;
            l = (53 * l + 1) % 169;
            if ((l * m) % 64 >= 32)
                sum += t;
            t *= 0.5;
        }
        u[n] = sum;
    }
    u[0] = 0.0;
    c = 362436.0 / 16777216.0;
    cd = 7654321.0 / 16777216.0;
    cm = 16777213.0 / 16777216.0;
    i97 = 97;
    j97 = 33;
}

} // namespace lumo
