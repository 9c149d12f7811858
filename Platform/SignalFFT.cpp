#include "SignalFFT.h"
#include "SignalFFTWisdom.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fftw3.h>
#include <mutex>
#include <new>

namespace lumo {

namespace {

constexpr uint32_t kSpecMagic = 0x52464654; // marks memory that ippsFFTInit_R_64f filled
constexpr size_t kAlign = 64;               // beyond any SIMD alignment FFTW asks for

size_t roundUp(size_t n)
{
    return (n + kAlign - 1) & ~(kAlign - 1);
}

unsigned char* alignUp(unsigned char* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return p + ((kAlign - a % kAlign) % kAlign);
}

// Plans of each order, made once and shared by every spec of that order: FFTW runs a
// plan on any arrays aligned like the ones it was made with, from any number of threads. The
// planner itself is not thread-safe, hence the lock; it is held only while plans are made.
struct Plans {
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

std::mutex& plannerMutex()
{
    static std::mutex* m = new std::mutex; // never destroyed: plans outlive static destruction
    return *m;
}

Plans sPlans[kSignalFFTMaxOrder + 1];

size_t realBytes(size_t n)
{
    return roundUp(n * sizeof(double));
}

size_t complexBytes(size_t n)
{
    return (n / 2 + 1) * sizeof(fftw_complex);
}

bool makePlans(int order, Plans& out)
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    // Plans searched out once ahead of time (SignalFFTWisdom.h) beat the estimate by a good
    // margin and are just as repeatable: the planner still only estimates, taking the stored
    // plan where one applies. A build of FFTW that refuses the text plans by estimate alone.
    static bool wisdomImported = false;
    if (!wisdomImported) {
        wisdomImported = true;
        fftw_import_wisdom_from_string(kSignalFFTWisdom);
    }
    Plans& plans = sPlans[order];
    if (plans.forward == nullptr) {
        const int n = 1 << order;
        // Scratch arrays with the alignment of the work buffer; FFTW_ESTIMATE does not touch
        // them, and picks the same algorithm on every run.
        auto* real = static_cast<double*>(fftw_malloc(realBytes(static_cast<size_t>(n))));
        auto* spectrum = static_cast<fftw_complex*>(fftw_malloc(complexBytes(static_cast<size_t>(n))));
        if (real == nullptr || spectrum == nullptr) {
            fftw_free(real);
            fftw_free(spectrum);
            return false;
        }
        fftw_plan forward = fftw_plan_dft_r2c_1d(n, real, spectrum, FFTW_ESTIMATE);
        fftw_plan inverse = fftw_plan_dft_c2r_1d(n, spectrum, real, FFTW_ESTIMATE);
        fftw_free(real);
        fftw_free(spectrum);
        if (forward == nullptr || inverse == nullptr) {
            if (forward != nullptr)
                fftw_destroy_plan(forward);
            if (inverse != nullptr)
                fftw_destroy_plan(inverse);
            return false;
        }
        plans.forward = forward;
        plans.inverse = inverse;
    }
    out = plans;
    return true;
}

bool validOrder(int order)
{
    return order >= 0 && order <= kSignalFFTMaxOrder;
}

} // namespace

struct SignalFFTSpecR64 {
    uint32_t magic;
    int order;
    int length;
    fftw_plan forward;
    fftw_plan inverse;
};

namespace {

// The work buffer, aligned: N doubles of signal, then N/2 + 1 complex bins.
struct Work {
    double* real;
    fftw_complex* spectrum;
};

Work workOf(unsigned char* work, int length)
{
    unsigned char* base = alignUp(work);
    return Work{reinterpret_cast<double*>(base),
        reinterpret_cast<fftw_complex*>(base + realBytes(static_cast<size_t>(length)))};
}

SignalStatus checkTransform(const void* src, const void* dst, const SignalFFTSpecR64* spec, const void* work)
{
    if (src == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return SignalNullPointer;
    if (spec->magic != kSpecMagic || !validOrder(spec->order))
        return SignalContextMismatch;
    return SignalOk;
}

} // namespace

SignalStatus ippInit()
{
    return SignalOk;
}

SignalStatus ippsFFTGetSize_R_64f(int order, int flag, int hint, int* specSize, int* initBufferSize, int* workSize)
{
    (void)hint;
    if (specSize == nullptr || initBufferSize == nullptr || workSize == nullptr)
        return SignalNullPointer;
    if (!validOrder(order))
        return SignalOrderError;
    if (flag != kSignalFFTNoScaling)
        return SignalFlagError;
    const size_t n = size_t{1} << order;
    *specSize = static_cast<int>(sizeof(SignalFFTSpecR64) + kAlign);
    *initBufferSize = 0;
    *workSize = static_cast<int>(kAlign + realBytes(n) + complexBytes(n));
    return SignalOk;
}

SignalStatus ippsFFTInit_R_64f(SignalFFTSpecR64** spec, int order, int flag, int hint, unsigned char* specMemory,
                               unsigned char* initBuffer)
{
    (void)hint;
    (void)initBuffer;
    if (spec == nullptr || specMemory == nullptr)
        return SignalNullPointer;
    if (!validOrder(order))
        return SignalOrderError;
    if (flag != kSignalFFTNoScaling)
        return SignalFlagError;
    Plans plans;
    if (!makePlans(order, plans))
        return SignalSizeError;
    auto* made = new (alignUp(specMemory)) SignalFFTSpecR64{kSpecMagic, order, 1 << order, plans.forward, plans.inverse};
    *spec = made;
    return SignalOk;
}

// FFTW runs a plan on new arrays of the same alignment class as the ones it was made with (the
// plans were made on fftw_malloc memory); a caller's array of another class goes through the
// work buffer. Past the two real values at its head, the Perm packing is FFTW's own
// interleaved layout, so bins 1 to N/2 - 1 move as one block.
SignalStatus ippsFFTFwd_RToPerm_64f(const double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work)
{
    const SignalStatus status = checkTransform(src, dst, spec, work);
    if (status != SignalOk)
        return status;
    const int n = spec->length;
    const Work w = workOf(work, n);
    double* in = const_cast<double*>(src); // an out-of-place real-to-complex plan leaves its input alone
    if (fftw_alignment_of(in) != 0) {
        std::memcpy(w.real, src, static_cast<size_t>(n) * sizeof(double));
        in = w.real;
    }
    fftw_execute_dft_r2c(spec->forward, in, w.spectrum);
    dst[0] = w.spectrum[0][0];
    if (n == 1)
        return SignalOk;
    const int half = n / 2;
    dst[1] = w.spectrum[half][0];
    std::memcpy(dst + 2, &w.spectrum[1][0], static_cast<size_t>(n - 2) * sizeof(double));
    return SignalOk;
}

SignalStatus ippsFFTInv_PermToR_64f(const double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work)
{
    const SignalStatus status = checkTransform(src, dst, spec, work);
    if (status != SignalOk)
        return status;
    const int n = spec->length;
    const Work w = workOf(work, n);
    w.spectrum[0][0] = src[0];
    w.spectrum[0][1] = 0.0;
    if (n > 1) {
        const int half = n / 2;
        std::memcpy(&w.spectrum[1][0], src + 2, static_cast<size_t>(n - 2) * sizeof(double));
        w.spectrum[half][0] = src[1];
        w.spectrum[half][1] = 0.0;
    }
    // The complex-to-real transform overwrites its input, which is scratch here; src has been
    // read in full, so dst may be the same array.
    if (fftw_alignment_of(dst) == 0) {
        fftw_execute_dft_c2r(spec->inverse, w.spectrum, dst);
        return SignalOk;
    }
    fftw_execute_dft_c2r(spec->inverse, w.spectrum, w.real);
    std::memcpy(dst, w.real, static_cast<size_t>(n) * sizeof(double));
    return SignalOk;
}

namespace {

bool onGrid(const void* p)
{
    return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))) == 0;
}

size_t ccsDoubles(size_t n)
{
    return 2 * (n / 2 + 1);
}

bool overlaps(const double* a, size_t aCount, const double* b, size_t bCount)
{
    const auto a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + bCount * sizeof(double) && b0 < a0 + aCount * sizeof(double);
}

} // namespace

SignalStatus signalFFTForwardToCCS(const double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work)
{
    const SignalStatus status = checkTransform(src, dst, spec, work);
    if (status != SignalOk)
        return status;
    const size_t n = static_cast<size_t>(spec->length);
    const Work w = workOf(work, spec->length);
    const bool apart = !overlaps(src, n, dst, ccsDoubles(n));
    double* in = const_cast<double*>(src); // an out-of-place real-to-complex plan leaves its input alone
    if (!onGrid(in) || !apart) {
        std::memcpy(w.real, src, n * sizeof(double));
        in = w.real;
    }
    if (onGrid(dst)) {
        fftw_execute_dft_r2c(spec->forward, in, reinterpret_cast<fftw_complex*>(dst));
        return SignalOk;
    }
    fftw_execute_dft_r2c(spec->forward, in, w.spectrum);
    std::memcpy(dst, w.spectrum, ccsDoubles(n) * sizeof(double));
    return SignalOk;
}

SignalStatus signalFFTInverseFromCCS(double* src, double* dst, const SignalFFTSpecR64* spec, unsigned char* work)
{
    const SignalStatus status = checkTransform(src, dst, spec, work);
    if (status != SignalOk)
        return status;
    const size_t n = static_cast<size_t>(spec->length);
    const Work w = workOf(work, spec->length);
    auto* in = reinterpret_cast<fftw_complex*>(src);
    if (!onGrid(src)) {
        std::memcpy(w.spectrum, src, ccsDoubles(n) * sizeof(double));
        in = w.spectrum;
    }
    // The complex-to-real transform overwrites its input, so a destination overlapping the
    // source takes the result from the work buffer.
    if (onGrid(dst) && !(in == reinterpret_cast<fftw_complex*>(src) && overlaps(src, ccsDoubles(n), dst, n))) {
        fftw_execute_dft_c2r(spec->inverse, in, dst);
        return SignalOk;
    }
    fftw_execute_dft_c2r(spec->inverse, in, w.real);
    std::memcpy(dst, w.real, n * sizeof(double));
    return SignalOk;
}

SignalStatus ippsMulPerm_64f(const double* src1, const double* src2, double* dst, int length)
{
    if (src1 == nullptr || src2 == nullptr || dst == nullptr)
        return SignalNullPointer;
    if (length <= 0)
        return SignalSizeError;
    // Real-only values lead the packing: X(0), and X(N/2) when the length is even.
    int i = 0;
    dst[i] = src1[i] * src2[i];
    ++i;
    if (length % 2 == 0) {
        dst[i] = src1[i] * src2[i];
        ++i;
    }
    for (; i + 1 < length; i += 2) {
        const double ar = src1[i], ai = src1[i + 1];
        const double br = src2[i], bi = src2[i + 1];
        dst[i] = ar * br - ai * bi;
        dst[i + 1] = ar * bi + ai * br;
    }
    return SignalOk;
}

// The complex products run two bins at a time in four-double vectors: the AVX2 clone holds a
// vector in one register, the default clone in two SSE2 registers. Each element is computed
// exactly as the scalar formula writes it (no contraction), so both clones and the scalar tail
// give identical results.
namespace {

typedef double v4d __attribute__((vector_size(32)));

template <bool Accumulate>
inline void complexProducts(const SignalComplex64* src1, const SignalComplex64* src2, SignalComplex64* dst,
                            int length)
{
    const auto* a = reinterpret_cast<const double*>(src1);
    const auto* b = reinterpret_cast<const double*>(src2);
    auto* d = reinterpret_cast<double*>(dst);
    const v4d flip = { -1.0, 1.0, -1.0, 1.0 };
    int i = 0;
    for (; i + 2 <= length; i += 2) {
        v4d va, vb;
        std::memcpy(&va, a + 2 * i, sizeof va);
        std::memcpy(&vb, b + 2 * i, sizeof vb);
        const v4d re = __builtin_shufflevector(va, va, 0, 0, 2, 2); // a.re a.re
        const v4d im = __builtin_shufflevector(va, va, 1, 1, 3, 3); // a.im a.im
        const v4d swapped = __builtin_shufflevector(vb, vb, 1, 0, 3, 2); // b.im b.re
        // (a.re b.re - a.im b.im, a.re b.im + a.im b.re)
        v4d product = re * vb + (im * swapped) * flip;
        if constexpr (Accumulate) {
            v4d vd;
            std::memcpy(&vd, d + 2 * i, sizeof vd);
            product = vd + product;
        }
        std::memcpy(d + 2 * i, &product, sizeof product);
    }
    for (; i < length; ++i) {
        const SignalComplex64 x = src1[i], y = src2[i];
        const double re = x.re * y.re - x.im * y.im;
        const double im = x.re * y.im + x.im * y.re;
        if constexpr (Accumulate) {
            dst[i].re = dst[i].re + re;
            dst[i].im = dst[i].im + im;
        } else {
            dst[i].re = re;
            dst[i].im = im;
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void mulComplex(const SignalComplex64* src1,
                                                                 const SignalComplex64* src2, SignalComplex64* dst,
                                                                 int length)
{
    complexProducts<false>(src1, src2, dst, length);
}

__attribute__((target_clones("avx2", "default"))) void addProductComplex(const SignalComplex64* src1,
                                                                        const SignalComplex64* src2,
                                                                        SignalComplex64* dst, int length)
{
    complexProducts<true>(src1, src2, dst, length);
}

} // namespace

SignalStatus ippsMul_64fc(const SignalComplex64* src1, const SignalComplex64* src2, SignalComplex64* dst, int length)
{
    if (src1 == nullptr || src2 == nullptr || dst == nullptr)
        return SignalNullPointer;
    if (length <= 0)
        return SignalSizeError;
    mulComplex(src1, src2, dst, length);
    return SignalOk;
}

SignalStatus ippsAddProduct_64fc(const SignalComplex64* src1, const SignalComplex64* src2, SignalComplex64* srcDst,
                                 int length)
{
    if (src1 == nullptr || src2 == nullptr || srcDst == nullptr)
        return SignalNullPointer;
    if (length <= 0)
        return SignalSizeError;
    addProductComplex(src1, src2, srcDst, length);
    return SignalOk;
}

} // namespace lumo
