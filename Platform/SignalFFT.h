#pragma once
// Double-precision real FFT of power-of-two length, with the spectrum in Perm packing:
//   [Re X(0), Re X(N/2), Re X(1), Im X(1), ..., Re X(N/2-1), Im X(N/2-1)]
// (a length of 1 holds X(0) alone). Transforms are unscaled both ways, so an inverse after a
// forward transform multiplies the signal by N. The callers address these functions by the
// names of the signal-processing library they were written against.
//
// Set-up: ippsFFTGetSize_R_64f gives the byte sizes of the spec memory, of the
// initialisation buffer and of the work buffer; ippsFFTInit_R_64f builds the spec
// inside the spec memory (making the plans of that order when none exist yet).
// After that a transform only reads the spec and uses the caller's work buffer: it
// neither allocates nor locks, so it may run on the audio thread. A spec needs no
// tear-down: its memory is simply freed. A spec and its work buffer serve one thread
// at a time; any number of them may transform at once.
namespace lumo {

enum SignalStatus : int {
    SignalOk = 0,
    SignalSizeError = -6,
    SignalNullPointer = -8,
    SignalContextMismatch = -13, // the spec was not made by ippsFFTInit_R_64f
    SignalOrderError = -15,
    SignalFlagError = -16,
};

// Flags: the only scaling supported is none at all, which is what every caller asks for.
constexpr int kSignalFFTNoScaling = 8;

// Hints: accepted and ignored; every transform takes the same path.
constexpr int kSignalHintNone = 0;
constexpr int kSignalHintFast = 1;
constexpr int kSignalHintAccurate = 2;

// Orders 0 to kSignalFFTMaxOrder are supported.
constexpr int kSignalFFTMaxOrder = 26;

struct SignalComplex64 {
    double re;
    double im;
};

// Opaque: lives inside the caller's spec memory.
struct SignalFFTSpecR64;

// Start-up hook; nothing needs choosing ahead of the plans. Always SignalOk.
SignalStatus ippInit();

SignalStatus ippsFFTGetSize_R_64f(int order, int flag, int hint, int* specSize, int* initBufferSize, int* workSize);

// `specMemory` must hold the spec size; `initBuffer` is not used (its size is 0).
SignalStatus ippsFFTInit_R_64f(SignalFFTSpecR64** spec, int order, int flag, int hint, unsigned char* specMemory,
                               unsigned char* initBuffer);

// `src` and `dst` hold N doubles and may be the same array (in place).
SignalStatus ippsFFTFwd_RToPerm_64f(const double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work);
SignalStatus ippsFFTInv_PermToR_64f(const double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work);

// The same transforms with the spectrum in FFTW's own packing: X(0) to X(N/2) as N/2 + 1
// complex values (N + 2 doubles; 2 for a length of 1), the imaginary parts of X(0) and X(N/2) zero. Arrays on the
// 16-byte grid that do not overlap are transformed where they lie, copying nothing; any other
// pair goes through the work buffer. The inverse leaves src's N + 2 doubles as scratch.
SignalStatus signalFFTForwardToCCS(const double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work);
SignalStatus signalFFTInverseFromCCS(double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work);

// Bin-by-bin product of two Perm spectra of `length` doubles; dst may alias either source.
SignalStatus ippsMulPerm_64f(const double* src1, const double* src2, double* dst, int length);

// dst[i] = src1[i] * src2[i]; dst may alias either source.
SignalStatus ippsMul_64fc(const SignalComplex64* src1, const SignalComplex64* src2, SignalComplex64* dst, int length);

// srcDst[i] = srcDst[i] + src1[i] * src2[i].
SignalStatus ippsAddProduct_64fc(const SignalComplex64* src1, const SignalComplex64* src2, SignalComplex64* srcDst,
                                 int length);

} // namespace lumo
