/*
 * Delays a signal chunk by chunk: process() calls one of four instances of run() through a member
 * pointer, which selectVariant() sets again whenever a tap starts or stops fading. Each tap holds
 * its own fade state and tells run() through endOfStep() when the ring must be refitted, which
 * run() does once the chunk is finished. The taps use their owner pointer to reach the line's
 * crossfade length, freshness, variant and ring. init() has to come first, as process() does
 * nothing while there are no slots.
 */
#include "CDSPModDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lumo {

// --- taps ---

void CDSPModDelay::CDelay::reset(CDSPModDelay* line, int d, double g)
{
    owner = line;
    delay = d;
    previousDelay = d;
    queuedDelay = -1;
    feedback = g;
    previousFeedback = g;
    queuedFeedback = -1.0;
    crossfading = false;
    stepLeft = 0;
}

void CDSPModDelay::CDelay::startStep()
{
    // A cosine recurrence replaces a cos() call per sample: s runs through 0.5 * cos(pi * i / N),
    // seeded with its values at i = 0 and i = -1. With N = 4 the new signal's weight 0.5 - s goes
    // 0, 0.146, 0.5, 0.854 and would be 1 on the sample after the step. N must be above 0;
    // setDelayAndFeedback() starts no fade otherwise.
    const double c = std::cos(std::numbers::pi / owner->crossfadeLength);
    stepLeft = owner->crossfadeLength;
    s = 0.5;
    sPrevious = 0.5 * c;
    k = 2.0 * c;
}

void CDSPModDelay::CDelay::mix(double* out, const double* next, const double* prev, int n)
{
    double sc = s;
    double sp = sPrevious;
    const double kc = k;
    for (int i = 0; i < n; ++i) {
        out[i] = (0.5 - sc) * next[i] + (0.5 + sc) * prev[i];
        const double sn = kc * sc - sp;
        sp = sc;
        sc = sn;
    }
    s = sc;
    sPrevious = sp;
}

bool CDSPModDelay::CDelay::endOfStep(int n)
{
    // run() never passes more than stepLeft samples, so a step can only end on equality.
    if (stepLeft != n) {
        stepLeft -= n;
        return false;
    }
    if (queuedDelay == -1 && queuedFeedback < 0.0) {
        crossfading = false;
        owner->selectVariant();
        return true;
    }
    // The next step fades from this step's target to the queued one (a gain alone when only
    // the gain was queued).
    previousDelay = delay;
    if (queuedDelay != -1)
        delay = queuedDelay;
    queuedDelay = -1;
    previousFeedback = feedback;
    if (queuedFeedback >= 0.0)
        feedback = queuedFeedback;
    queuedFeedback = -1.0;
    startStep();
    return true;
}

void CDSPModDelay::CDelay::finishCrossfade()
{
    // `delay` already is the fade's target, so only a queued request is left to apply. The variant
    // and the ring are the caller's to update, as clear() does.
    if (queuedDelay != -1)
        delay = queuedDelay;
    if (queuedFeedback >= 0.0)
        feedback = queuedFeedback;
    queuedDelay = -1;
    queuedFeedback = -1.0;
    crossfading = false;
}

void CDSPModDelay::CDelay::setDelayAndFeedback(int d, double g)
{
    d = std::clamp(d, 0, MaxDelaySamples);
    if (crossfading) {
        // -1 marks an unused half of the queue. During a fade from 100 to 200, a request for 300
        // queues 300, and a later one for 200 empties that half again. The ring can wait, since a
        // queued delay is not read until endOfStep() makes it current.
        queuedDelay = d == delay ? -1 : d;
        queuedFeedback = g == feedback ? -1.0 : g;
        return;
    }
    if (d == delay && g == feedback)
        return;
    if (owner->fresh || owner->crossfadeLength <= 0) {
        delay = d;
        feedback = g;
        owner->updateBlockCount();
        return;
    }
    previousDelay = delay;
    previousFeedback = feedback;
    delay = d;
    feedback = g;
    queuedDelay = -1;
    queuedFeedback = -1.0;
    // Must be set before the ring is fitted: updateBlockCount() counts previousDelay only for a
    // fading tap, so a change from 1000 to 10 could otherwise drop samples the old side still
    // reads.
    crossfading = true;
    startStep();
    owner->selectVariant();
    owner->updateBlockCount();
}

// --- the line ---

CDSPModDelay::CDSPModDelay()
{
    outTap.reset(this, 0, 0.0);
    fbTap.reset(this, 0, 0.0);
}

CDSPModDelay::~CDSPModDelay() = default;

void CDSPModDelay::init(CDSPBlockManager* pool, int blockLen, int xfadeLen, bool primeWithFirst, int minCapacitySamples)
{
    blockManager = pool;
    blockLength = blockLen;
    crossfadeLength = xfadeLen;
    primeWithFirstInput = primeWithFirst;
    minCapacity = std::clamp(minCapacitySamples, 0, MaxDelaySamples);
    fillValue = 0.0;
    // Existing blocks have the old length and cannot be reused. Each returns to the pool named in
    // its header, even though blockManager already points to the new one.
    dropRing();
    outTap.reset(this, 0, 0.5);
    selectVariant();
    clear();
    updateBlockCount();
}

void CDSPModDelay::enableFeedback(int delay)
{
    fbTap.reset(this, std::clamp(delay, 0, MaxDelaySamples), 0.5);
    feedbackMode = true;
    selectVariant();
    updateBlockCount();
}

void CDSPModDelay::clear()
{
    freeBlocks();
    rewind();
    fresh = true;
    outTap.finishCrossfade();
    if (feedbackMode)
        fbTap.finishCrossfade();
    selectVariant();
    updateBlockCount();
}

void CDSPModDelay::updateBlockCount()
{
    int needed = outTap.delay;
    if (outTap.crossfading)
        needed = std::max(needed, outTap.previousDelay);
    if (feedbackMode) {
        needed = std::max(needed, fbTap.delay);
        if (fbTap.crossfading)
            needed = std::max(needed, fbTap.previousDelay);
    }
    setBlockCount(needed);
}

void CDSPModDelay::selectVariant()
{
    if (!feedbackMode)
        variant = outTap.crossfading ? &CDSPModDelay::processInnerX : &CDSPModDelay::processInner;
    else
        variant = outTap.crossfading || fbTap.crossfading ? &CDSPModDelay::processInnerFBX : &CDSPModDelay::processInnerFB;
}

void CDSPModDelay::process(const double* src, double* dst, int count)
{
    if (count < 1 || slotCount == 0)
        return;
    if (fresh) {
        // This has to precede the first tap read, because empty slots are filled with this value.
        // A line primed with 0.7 puts out 0.7 until the delay has passed.
        if (primeWithFirstInput)
            fillValue = src[0];
        fresh = false;
    }
    (this->*variant)(src, dst, count);
}

void CDSPModDelay::processFeedback(double feedback, const double* src, const double* tap, double* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = tap[i] * feedback + src[i];
}

void CDSPModDelay::processFeedbackInline(const double* src, double* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] += src[i];
}

void CDSPModDelay::processInner(const double* src, double* dst, int count)
{
    run<false, false>(src, dst, count);
}

void CDSPModDelay::processInnerX(const double* src, double* dst, int count)
{
    run<false, true>(src, dst, count);
}

void CDSPModDelay::processInnerFB(const double* src, double* dst, int count)
{
    run<true, false>(src, dst, count);
}

void CDSPModDelay::processInnerFBX(const double* src, double* dst, int count)
{
    run<true, true>(src, dst, count);
}

// Each chunk is cut so that no tap, the write block included, crosses a block and no crossfade
// step ends inside it; both taps' steps are known before anything is stored, so the feedback
// oscillator advances by exactly the samples the chunk keeps.
template <bool Feedback, bool Crossfade>
void CDSPModDelay::run(const double* src, double* dst, int count)
{
    while (count > 0) {
        const bool outFading = Crossfade && outTap.crossfading;
        const bool fbFading = Feedback && Crossfade && fbTap.crossfading;
        // Every limit is at least 1, so the loop always moves on. With blocks of 512, a write
        // offset of 500 and an output delay of 20, the write block has room for 12 samples and the
        // tap's block for 32, so n is at most 12.
        int n = std::min({ count, static_cast<int>(MarginSampleCount), blockLength - writeOffset, tapRoom(outTap.delay) });
        if (Feedback)
            n = std::min(n, tapRoom(fbTap.delay));
        if (outFading)
            n = std::min({ n, outTap.stepLeft, tapRoom(outTap.previousDelay) });
        if (fbFading)
            n = std::min({ n, fbTap.stepLeft, tapRoom(fbTap.previousDelay) });

        // Readers' slots first, filled; then the write slot, which a reader may have filled.
        int room;
        const double* outNext = tapPointer(outTap.delay, room);
        const double* outPrev = outFading ? tapPointer(outTap.previousDelay, room) : nullptr;
        const double* fbNext = Feedback ? tapPointer(fbTap.delay, room) : nullptr;
        const double* fbPrev = fbFading ? tapPointer(fbTap.previousDelay, room) : nullptr;
        double* w = writePointer();

        bool refit = false;
        if (!Feedback)
            std::memcpy(w, src, static_cast<size_t>(n) * sizeof(double));
        else if (!fbFading)
            processFeedback(fbTap.feedback, src, fbNext, w, n);
        else {
            double a[MarginSampleCount];
            double b[MarginSampleCount];
            // Each side gets its own gain before the mix, so a gain change fades with the same
            // weights as a delay change.
            for (int i = 0; i < n; ++i)
                a[i] = fbTap.feedback * fbNext[i];
            for (int i = 0; i < n; ++i)
                b[i] = fbTap.previousFeedback * fbPrev[i];
            fbTap.mix(w, a, b, n);
            processFeedbackInline(src, w, n);
            refit = fbTap.endOfStep(n);
        }

        if (outFading) {
            outTap.mix(dst, outNext, outPrev, n);
            // endOfStep() stands left of the || so that it runs even when the feedback tap has
            // already asked for a refit.
            refit = outTap.endOfStep(n) || refit;
        } else
            std::memcpy(dst, outNext, static_cast<size_t>(n) * sizeof(double));

        advance(n);
        // Between chunks: nothing read above is still in use.
        if (refit)
            updateBlockCount();
        src += n;
        dst += n;
        count -= n;
    }
}

} // namespace lumo
