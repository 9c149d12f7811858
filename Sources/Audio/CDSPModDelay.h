#pragma once
// A delay line of whole samples on a ring of pooled blocks (CDSPModDelayBase), read through an
// output tap and, in feedback mode, fed back through a second tap.
//
// Delay changes never jump once audio has passed: a tap crossfades from its old delay (and
// gain) to the new one over the crossfade length N with raised-cosine weights, the new signal's
// weight rising from 0 at the first sample to 1 at sample N. A change asked for during a
// crossfade waits as the tap's one queued request (a later request replaces it, a request equal
// to the running target cancels it) and runs as the next crossfade step. While the line is
// fresh (after init() and clear(), until the first process()) changes take effect at once, as
// they always do with a crossfade length of 0. The output tap carries a gain but never applies
// it; the feedback tap's gain scales what it feeds back, and a gain change fades like a delay
// change.
//
// process() works in chunks of at most MarginSampleCount samples that never cross a block, and
// in every chunk stores before it reads: a delay of 0 passes the input through, and src may be
// dst. The ring is resized at a delay change and between chunks, never inside one, so no block
// that a chunk reads goes away under it.
//
// Delays below 0 are taken as 0. Used from the graph's thread only; after warm-up, processing
// with steady delays allocates nothing.
#include "CDSPModDelayBase.h"

namespace lumo {

class CDSPModDelay : public CDSPModDelayBase {
public:
    class CDelay {
    public:
        // While the tap crossfades the request is queued; otherwise it takes effect at once on
        // a fresh line, or starts a crossfade. Resizes the ring to the new needs.
        void setDelayAndFeedback(int delay, double feedback);

        int getDelay() const { return delay; }
        int getPreviousDelay() const { return previousDelay; }
        int getQueuedDelay() const { return queuedDelay; }
        double getFeedback() const { return feedback; }
        double getQueuedFeedback() const { return queuedFeedback; }
        bool isCrossfading() const { return crossfading; }

    private:
        friend class CDSPModDelay;

        // Idle at `d` and `g`, nothing queued.
        void reset(CDSPModDelay* line, int d, double g);
        // A new step of the line's crossfade length: the oscillator starts at s = 0.5.
        void startStep();
        // out[i] = (0.5 - s) * next[i] + (0.5 + s) * prev[i], the oscillator advancing after
        // each sample.
        void mix(double* out, const double* next, const double* prev, int n);
        // After n samples of the step: ends the step when they were its last. Returns true
        // when the ring must be fitted again.
        bool endOfStep(int n);
        // A running crossfade ends at once, a queued request taking effect.
        void finishCrossfade();

        CDSPModDelay* owner = nullptr;
        int32_t delay = 0;
        int32_t previousDelay = 0;
        int32_t queuedDelay = -1;
        double feedback = 0.0;
        double previousFeedback = 0.0;
        double queuedFeedback = -1.0;
        bool crossfading = false;
        double s = 0.0;
        double sPrevious = 0.0;
        double k = 0.0;
        int32_t stepLeft = 0;
    };

    CDSPModDelay();
    ~CDSPModDelay() override;

    // Forgets everything stored and starts afresh with a pool, its block length, the
    // crossfade length, priming (the first input sample becomes the fill value) and a
    // capacity the ring never goes below. The output tap is reset to delay 0; feedback mode
    // and the feedback tap stay as they are.
    void init(CDSPBlockManager* pool, int blockLen, int xfadeLen, bool primeWithFirst, int minCapacitySamples);
    // Feedback mode on, the feedback tap at `delay` and gain 0.5.
    void enableFeedback(int delay);
    // Delays count samples of src into dst (which may be src); nothing for count below 1.
    void process(const double* src, double* dst, int count);
    // Forgets the stored signal and makes the line fresh; running crossfades end at once.
    void clear();
    // Fits the ring to what the taps read, crossfades included.
    void updateBlockCount();

    // The values stored: out[i] = tap[i] * feedback + src[i], in increasing i, so a tap inside
    // the range being stored reads what this call stored. Nothing for count below 1.
    virtual void processFeedback(double feedback, const double* src, const double* tap, double* out, int count);
    // out[i] += src[i]; nothing for count below 1.
    virtual void processFeedbackInline(const double* src, double* out, int count);

    CDelay& outputTap() { return outTap; }
    CDelay& feedbackTap() { return fbTap; }
    bool isFeedbackMode() const { return feedbackMode; }

    // The variants process() runs, chosen from the feedback mode and the crossfading taps.
    void processInner(const double* src, double* dst, int count);
    void processInnerX(const double* src, double* dst, int count);
    void processInnerFB(const double* src, double* dst, int count);
    void processInnerFBX(const double* src, double* dst, int count);

private:
    typedef void (CDSPModDelay::*Variant)(const double* src, double* dst, int count);

    void selectVariant();
    template <bool Feedback, bool Crossfade>
    void run(const double* src, double* dst, int count);

    bool feedbackMode = false;
    Variant variant = &CDSPModDelay::processInner;
    CDelay outTap;
    CDelay fbTap;
};

} // namespace lumo
