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
#include "CAudioFilterGenArray.h"
#include "CAudioFilterStack.h"
#include "CAudioModule.h"
#include "CInitArray.h"
#include "CMap.h"
#include "cptr.h"

#include <cstdint>

namespace lumo {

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
    CInitArray<CFilterStage, 32> stages;
    CAudioFilterStack filterStack;
};

} // namespace lumo
