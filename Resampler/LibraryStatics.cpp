// The library's process-wide objects, defined in one translation unit so that their
// construction order is fixed: the transform keeper's lock and free lists, then the
// filter cache, then the interpolator bank. Destruction runs in reverse: cached filters,
// the cache lock, the transform objects left on the free lists, the keeper's lock.
#include "CDSPFIRFilterCache.h"
#include "CDSPFracInterpolator.h"
#include "CDSPRealFFTKeeper.h"

namespace q4s {

CSyncObject CDSPRealFFTKeeper::StateSync;
CDSPRealFFT* CDSPRealFFTKeeper::FFTObjects[CDSPRealFFTKeeper::MaxOrder + 1] = {};

namespace {

struct CFreeListReaper {
    ~CFreeListReaper() { CDSPRealFFTKeeper::destroyFreeLists(); }
};
CFreeListReaper FreeListReaper;

} // namespace

CSyncObject CDSPFIRFilterCache::StateSync;
CPtrKeeper<CDSPFIRFilter*> CDSPFIRFilterCache::Objects;
int CDSPFIRFilterCache::ObjCount = 0;

namespace {

struct CBankBuilder {
    CBankBuilder() { CDSPFracInterpolator<18, 137>::buildFilterBank(); }
};
CBankBuilder BankBuilder;

} // namespace

} // namespace q4s
