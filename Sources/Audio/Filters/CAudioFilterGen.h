#pragma once
// The base of the filter designers of the shared tree: generate() turns named values and a
// sample rate into IIR sections appended to a stack. A generator reads its attributes once
// while the tree is built and is read-only afterwards, so any thread may design with it; only
// the audio thread passes its execution context, whose filter workspace then receives the
// kernel set of each filter kind on first need.
//
// Every design appends whole sections or nothing: a missing value, a frequency above half the
// sample rate, or a section with a coefficient that is not finite (a zero gain or Q, a zero
// frequency in bandwidth mode...) appends nothing, so no NaN ever reaches a kernel's state.
#include "CAudioFilterStack.h"
#include "CMap.h"
#include "CObject.h"

#include <cstdint>

namespace lumo {

class CAudioFilterGen : public CObject {
public:
    // The values of one design, owned by the caller for the duration of the call.
    class CParams {
    public:
        // The value of name when the map holds it at a position inside the values; otherwise
        // false and value untouched. Names compare by character code.
        bool getValue(const char* name, double& value) const;

        const CMap<CString, int32_t>* nameMap = nullptr;
        const double* values = nullptr;
        int32_t valueCount = 0;
        void* extraData = nullptr; // handed on, never read by the designers
        // The share of MaxBandRingSeconds (BandRingBound.h) that the design's ringing roots may
        // take, and of MaxShelfLagSeconds that a shelf's lagging roots may: less for a band of a
        // chain of more bands than its editor offers, whose tails and lifts multiply
        // (ChainLiftBound.h).
        double ringShare = 1.0;
    };

    // Appends zero or more sections at the end of stack; never touches the ones already there.
    // context may be null: the sections then have no kernel set.
    virtual void generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                          CDCDAWContext* context) const = 0;

    // What a design of these values asks to lift, in dB: at least the most its response rises
    // above 0 dB anywhere from 0 Hz to half the rate, and convex in the log of "gain" about
    // neutralGain, so that a gain drawn s of the way there (in log) asks at most s times the
    // difference more than the neutral gain does. 0 for a design that lifts nothing (the base).
    // A chain's bound sums these (ChainLiftBound.h); no allocation, any thread.
    virtual double liftDB(double sampleRate, const CParams& params) const;
    // The "gain" at which the design asks least: 1 (no boost), or the value that sets a quality
    // without resonance where "gain" is a Q.
    virtual double neutralGain(const CParams& params) const;

    // The kernels and state size a filter kind is registered with.
    struct CKernelSet {
        int kind;
        const CDCDAWFunction* init;
        const CDCDAWFunction* update;
        const CDCDAWFunction* process;
        int32_t stateBytes;
    };

protected:
    // Reads "type" (0 when absent or not an integer) into type; false when it lies outside
    // 0 .. count - 1.
    bool readType(int count, int32_t& type) const;
    // "freq", then "gain" and "bw": false when one is missing or 2 f > sampleRate (exactly half
    // the rate passes).
    static bool readFrequency(const CParams& params, double sampleRate, double& freq);
    static bool readValues(const CParams& params, double sampleRate, double& freq, double& gain, double& bw);

    // Whether a biquad's poles (a0 = 1) lie inside the unit circle by a margin of 1e-12.
    static bool isStableBiquad(double a1, double a2);
    // Appends one section when every coefficient is finite and a biquad is stable; with a
    // context its kernel set is the workspace descriptor of the kind, inserted on first need.
    static void appendSection(CAudioFilterStack& stack, CDCDAWContext* context, const CKernelSet& kernels,
                              const double* num, int numCount, const double* den, int denCount);
};

} // namespace lumo
