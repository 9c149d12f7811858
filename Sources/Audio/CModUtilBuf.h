#pragma once
// Combines the blocks of several sources into one, sample by sample, with an operation (sum or
// maximum), without copying where a reference will do. Up to three added blocks only wait; a
// fourth folds all four left to right into a fresh block, op(op(op(p0, p1), p2), s), which then
// waits alone. So n sources cost about n/3 passes and at most one fresh block beyond the result.
//
// Added blocks are borrowed: the caller keeps them alive until the combination has ended. The
// accumulator holds a reference only to a block it made (an intermediate fold).
//
// Ending the combination returns a block the caller holds one reference to:
//   finalize():         one waiting block passes on shared (a reference taken unless it is
//                       the accumulator's own fold); two or three are folded into a fresh block;
//   finalizeMul(f):     always a fresh block, (fold of the waiting blocks) * f, the average when
//                       f is 1 / the number of sources.
// With no block added, or a length below 1, both return a null block and take none.
//
// Blocks come from the given pool; one accumulator serves one combination on the graph's
// thread.
#include "CDSPBlockManager.h"

#include <algorithm>

namespace lumo {

struct CModUtilSumOp {
    static double apply(double a, double b) { return a + b; }
};

struct CModUtilMaxOp {
    static double apply(double a, double b) { return a < b ? b : a; }
};

template <class Op>
class CModUtilBuf {
public:
    CModUtilBuf(CDSPBlockManager* manager, int samples) : blockManager(manager), length(samples) {}
    // A combination left unfinished gives its own fold back.
    ~CModUtilBuf() { releaseOwned(); }
    CModUtilBuf(const CModUtilBuf&) = delete;
    CModUtilBuf& operator=(const CModUtilBuf&) = delete;

    void add(dspblk source)
    {
        if (pendingCount < 3) {
            pending[pendingCount++] = source;
            return;
        }
        const dspblk r = freshBlock();
        if (!r.isNull()) {
            double* out = r.data();
            const double* p0 = pending[0].data();
            const double* p1 = pending[1].data();
            const double* p2 = pending[2].data();
            const double* s = source.data();
            for (int i = 0; i < length; ++i)
                out[i] = Op::apply(Op::apply(Op::apply(p0[i], p1[i]), p2[i]), s[i]);
        }
        releaseOwned();
        pending[0] = r;
        pendingCount = 1;
        ownsFirst = !r.isNull();
    }

    dspblk finalize()
    {
        if (pendingCount == 1 && length > 0) {
            const dspblk r = pending[0];
            if (!ownsFirst)
                r.addRef();
            ownsFirst = false;
            pendingCount = 0;
            return r;
        }
        return finish(1.0, false);
    }

    dspblk finalizeMul(double factor) { return finish(factor, true); }

    int getPendingCount() const { return pendingCount; }
    bool getOwnsFirst() const { return ownsFirst; }

private:
    dspblk freshBlock() const { return length < 1 ? dspblk() : blockManager->allocSamples(length); }

    void releaseOwned()
    {
        if (ownsFirst)
            pending[0].release();
        ownsFirst = false;
    }

    // A fresh block of the fold of what waits, scaled when asked to.
    dspblk finish(double factor, bool scale)
    {
        dspblk r;
        if (pendingCount > 0)
            r = freshBlock();
        if (!r.isNull()) {
            double* out = r.data();
            const double* p0 = pending[0].data();
            if (pendingCount == 1)
                std::copy(p0, p0 + length, out);
            else {
                const double* p1 = pending[1].data();
                for (int i = 0; i < length; ++i)
                    out[i] = Op::apply(p0[i], p1[i]);
                if (pendingCount == 3) {
                    const double* p2 = pending[2].data();
                    for (int i = 0; i < length; ++i)
                        out[i] = Op::apply(out[i], p2[i]);
                }
            }
            if (scale)
                for (int i = 0; i < length; ++i)
                    out[i] = out[i] * factor;
        }
        releaseOwned();
        pendingCount = 0;
        return r;
    }

    CDSPBlockManager* blockManager;
    int length;
    dspblk pending[3];
    int pendingCount = 0;
    bool ownsFirst = false;
};

} // namespace lumo
