#pragma once
// Real discrete Fourier transform with the packing and sign convention of Ooura's
// published rdft:
//   forward (isgn = 1):  a[0] = R0, a[1] = R(n/2), a[2k] = Rk, a[2k+1] = Ik (0 < k < n/2),
//                        Rk = sum a[j]*cos(2*pi*j*k/n), Ik = sum a[j]*sin(2*pi*j*k/n);
//   inverse (isgn = -1): the transpose on the same packing, unscaled: multiplying the result
//                        by 2/n restores the forward transform's input.
// n is a power of two >= 2. ip holds at least 2 + sqrt(n/2) ints and w n/2 doubles; the
// tables are (re)built whenever ip[0] does not name the length n (ip[0] = 0 forces it).

namespace q4s::ooura_fft {

// passes, when given, holds the twiddles of every butterfly pass laid out pass by pass (made
// once by makePassTable): the same values, read with fewer loads. The result is the same bit
// for bit with or without it.
void rdft(int n, int isgn, double* a, int* ip, double* w, const double* passes = nullptr);

// The length in doubles of the pass table of a length-n transform (0 when it has no passes
// to lay out), and its making.
int passTableLen(int n);
void makePassTable(int n, double* passes);

} // namespace q4s::ooura_fft
