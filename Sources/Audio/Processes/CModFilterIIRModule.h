#pragma once
// One channel of the IIR filter stage node ("audio:modFilterIIR"): a chain of sections designed
// by the generator that the type (slot 0, halves rounded away from zero) picks from the
// "gen-array", fed with the design values of every other slot by "param-name" ("count",
// "index" and "points" are reserved and never bound). A design runs only when the type or a
// value changed (exact comparison, NaN always changed); running sections glide to the new
// coefficients through their update kernels and keep their history. Stages only grow while
// the type stays, so a section a new design no longer yields (a frequency raised above half
// the rate) keeps running on its last coefficients; a fresh design yielding none passes
// through. No stage (no array, no generator, type "Off"): the input block is handed on.
//
// A band of a stacked equalizer (a chain, CFilterChain) is also held to its chain's lift bound
// (ChainLiftBound.h): at each design it sums the asks of every band of the chain, reading their
// elements of the same storages, and plays its gain drawn by the chain's scale. While the bands ask
// no more than the bound the scale is 1 and every band designs from its values as they are. Alike
// tails multiply as lifts do: past the bands offered, every band's roots ring for a share of the
// ring bound, the bands offered over the bands that design something.
#include "CAudioFilterGenArray.h"
#include "CAudioFilterStack.h"
#include "CAudioModule.h"
#include "CInitArray.h"
#include "CMap.h"
#include "cptr.h"

#include <cstdint>
#include <limits>

namespace lumo {

// What a band reads of its chain, kept by its node.
struct CFilterChain {
    // The band count (the stack's parameter), its range's top and its default: the bands the
    // editor offers, whose most the bound is.
    const CAudioParamStorage* bandCount = nullptr;
    int maxBands = -1;
    int offeredBands = 0;
    // The gain's range (its values, not dB).
    double gainLow = 1.0, gainHigh = 1.0;
};

class CModFilterIIRModule : public CAudioModule {
public:
    // The running state of one section: its state block and its kernels.
    struct CFilterStage {
        CDSPBlockRef state;
        CDCDAWFilterWorkspace::CFilterDescr descr;
    };

    static constexpr int InlineValues = 6;

    CModFilterIIRModule() = default;
    ~CModFilterIIRModule() override;

    // First call only: resolves the array and binds the design values.
    long init() override;
    // Restarts every designed section from its current coefficients with cleared history.
    void clear() override;
    void update() override;
    // Binds slot 0, the type.
    void regParam0() override;
    void process();

    // Designs and updates the stages from the values last read.
    void calcFilter();
    // Reads every design value afresh.
    void readValues();
    // Designs again when the chain's scale moved (another band, or the band count, changed).
    void updateChain();
    // The scale the chain's bound asks of this band's gain now, and the share of the ring bound
    // its roots may take (the bands the editor offers over the bands that design something, when
    // more); both 1 outside a chain.
    double chainScale(double& ringShare);
    // The most the bands the chain's editor offers can ask, dB (worked out once).
    double chainLiftBound();
    double getAppliedScale() const { return appliedScale; }

    int getStageCount() const { return stages.getCount(); }
    int getSectionCount() const { return filterStack.getCount(); }
    int getTypeIndex() const { return typeIndex; }
    const CAudioFilterGenArray* getGenArray() const { return genArray.get(); }
    int getValueCount() const { return valueStorages.getCount(); }
    const CAudioFilterStack& filterStackForTests() const { return filterStack; }
    const double* stageStateForTests(int j) const { return stages[j].state.data(); }

    const CAudioParamStorage* typeStorage = nullptr;
    bool typeChanged = false;
    bool firstInitPending = true;
    CMap<CString, int32_t> valueNames;
    cptr<CAudioFilterGenArray const*> genArray;
    CArray<const CAudioParamStorage*, 32> valueStorages;
    bool valuesChanged = false;
    bool force = false;
    int32_t typeIndex = 0;
    const CAudioFilterGen* generator = nullptr;
    // Set by the node for a band of a chain; null otherwise.
    const CFilterChain* chain = nullptr;

private:
    // The section's coefficients in the kernels' form: a new reference the caller releases,
    // and their count.
    dspblk coefficients(const CAudioFilterStackItem& section, int& count) const;
    void dropStages();
    // The type index of v: halves away from zero, then toward zero.
    static int32_t roundType(double v);
    void sizeValues(int count);

    double inlineValues[InlineValues] = {};
    CDSPBlockRef moreValues;
    double* values = inlineValues;
    int valueCount = 0;
    // Where "gain" lies among the values; -1 without one.
    int gainPosition = -1;
    // The scale of the design running now, and the chain's bound once worked out (NaN before).
    double appliedScale = 1.0;
    double appliedRingShare = 1.0;
    double liftBound = std::numeric_limits<double>::quiet_NaN();
    CInitArray<CFilterStage, 32> stages;
    CAudioFilterStack filterStack;
};

} // namespace lumo
