#include "ooura_fft.h"

#include <cmath>
#include <utility>

// The length-n real transform runs as one complex transform of n/2 points over the
// interleaved even and odd samples, followed (forward) or preceded (inverse) by the
// split step that separates the two halves. One quarter-wave table of e^(2*pi*i*k/n),
// k < n/4, serves both the complex twiddles and the split step.

namespace q4s::ooura_fft {

namespace {

void makeTable(int n, int* ip, double* w)
{
    const int quarter = n >> 2;
    const double step = 2.0 * M_PI / n;
    for (int k = 0; k < quarter; k++) {
        // Angles beyond pi/8 come from the complementary angle so that both halves of
        // the table are equally exact.
        if (k * 8 <= n) {
            w[2 * k] = std::cos(step * k);
            w[2 * k + 1] = std::sin(step * k);
        } else {
            w[2 * k] = std::sin(step * (quarter - k));
            w[2 * k + 1] = std::cos(step * (quarter - k));
        }
    }
    ip[0] = n;
    ip[1] = quarter;
}

// cos and sin of 2*pi*t/n for 0 <= t <= n/2.
inline void twiddle(const double* w, int quarter, int t, double& c, double& s)
{
    if (t < quarter) {
        c = w[2 * t];
        s = w[2 * t + 1];
    } else {
        const int u = t - quarter;
        if (u < quarter) {
            c = -w[2 * u + 1];
            s = w[2 * u];
        } else { // t = n/2
            c = -1.0;
            s = 0.0;
        }
    }
}

void bitReverse(double* z, int m)
{
    for (int i = 0, j = 0; i < m; i++) {
        if (i < j) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
        int bit = m >> 1;
        while (bit != 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

// In-place complex transform of m points (interleaved re, im), unnormalised;
// sign -1 uses e^(-i...), sign +1 uses e^(+i...). n = 2m is the table's length.
void complexTransform(double* z, int m, int sign, const double* w, int n)
{
    if (m < 2) {
        return;
    }
    bitReverse(z, m);
    const int quarter = n >> 2;

    int h = 1;
    if (m >= 4) {
        // The first two radix-2 passes merged: their twiddles are 1 and -+i only.
        for (int k = 0; k < m; k += 4) {
            double* p = z + 2 * k;
            const double ar = p[0] + p[2], ai = p[1] + p[3];
            const double br = p[0] - p[2], bi = p[1] - p[3];
            const double cr = p[4] + p[6], ci = p[5] + p[7];
            const double dr = p[4] - p[6], di = p[5] - p[7];
            // d times -+i
            const double er = sign < 0 ? di : -di;
            const double ei = sign < 0 ? -dr : dr;
            p[0] = ar + cr;
            p[1] = ai + ci;
            p[4] = ar - cr;
            p[5] = ai - ci;
            p[2] = br + er;
            p[3] = bi + ei;
            p[6] = br - er;
            p[7] = bi - ei;
        }
        h = 4;
    }
    for (; h < m; h <<= 1) {
        const int span = 2 * h;
        const int tStep = m / h; // twiddle index step: angle 2*pi*j/(2h) = 2*pi*j*(m/h)/n
        for (int j = 0; j < h; j++) {
            double c;
            double s;
            twiddle(w, quarter, j * tStep, c, s);
            const double wr = c;
            const double wi = sign < 0 ? -s : s;
            for (int k = j; k < m; k += span) {
                double* p = z + 2 * k;
                double* q = p + 2 * h;
                const double tr = q[0] * wr - q[1] * wi;
                const double ti = q[0] * wi + q[1] * wr;
                q[0] = p[0] - tr;
                q[1] = p[1] - ti;
                p[0] += tr;
                p[1] += ti;
            }
        }
    }
}

} // namespace

void rdft(int n, int isgn, double* a, int* ip, double* w)
{
    if (n < 2) {
        return;
    }
    if (ip[0] != n) {
        makeTable(n, ip, w);
    }
    const int m = n >> 1;
    const int quarter = n >> 2;

    if (isgn >= 0) {
        complexTransform(a, m, -1, w, n);
        const double z0r = a[0];
        const double z0i = a[1];
        a[0] = z0r + z0i;
        a[1] = z0r - z0i;
        for (int k = 1; 2 * k <= m; k++) {
            const int mk = m - k;
            const double zkr = a[2 * k], zki = a[2 * k + 1];
            const double zmr = a[2 * mk], zmi = a[2 * mk + 1];
            // E = (Zk + conj Zm)/2, O = (Zk - conj Zm)/(2i)
            const double er = 0.5 * (zkr + zmr);
            const double ei = 0.5 * (zki - zmi);
            const double or_ = 0.5 * (zki + zmi);
            const double oi = -0.5 * (zkr - zmr);
            double c;
            double s;
            twiddle(w, quarter, k, c, s);
            // W = c - i s; W*O
            const double wor = c * or_ + s * oi;
            const double woi = c * oi - s * or_;
            // Xk = E + W O; X(m-k) = conj(E - W O); stored as (Re, -Im).
            a[2 * k] = er + wor;
            a[2 * k + 1] = -(ei + woi);
            a[2 * mk] = er - wor;
            a[2 * mk + 1] = ei - woi;
        }
    } else {
        const double x0 = a[0];
        const double xm = a[1];
        a[0] = 0.5 * (x0 + xm);
        a[1] = 0.5 * (x0 - xm);
        for (int k = 1; 2 * k <= m; k++) {
            const int mk = m - k;
            // Xk = a[2k] - i a[2k+1]; conj X(m-k) = a[2mk] + i a[2mk+1]
            const double xkr = a[2 * k], xki = -a[2 * k + 1];
            const double ymr = a[2 * mk], ymi = a[2 * mk + 1];
            const double er = 0.5 * (xkr + ymr);
            const double ei = 0.5 * (xki + ymi);
            const double dr = 0.5 * (xkr - ymr);
            const double di = 0.5 * (xki - ymi);
            double c;
            double s;
            twiddle(w, quarter, k, c, s);
            // O = D * conj(W) = D * (c + i s)
            const double or_ = dr * c - di * s;
            const double oi = dr * s + di * c;
            // Zk = E + i O; Z(m-k) = conj(E) + i conj(O)
            a[2 * k] = er - oi;
            a[2 * k + 1] = ei + or_;
            a[2 * mk] = er + oi;
            a[2 * mk + 1] = -ei + or_;
        }
        complexTransform(a, m, 1, w, n);
    }
}

} // namespace q4s::ooura_fft
