#pragma once
// What the single-module benchmarks share: parameter storages holding one value each, for
// slots the benchmark binds by hand, and one input block of noise wired as a module's only
// input for every call.
#include "CAudioBlock.h"
#include "CAudioModule.h"
#include "CAudioParamStorage.h"
#include "CDSPBlockManager.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace lumo::bench {

class CSlotValues {
public:
    // A storage of one element holding value, kept as long as this object.
    const CAudioParamStorage* storage(double value)
    {
        auto& s = storages.emplace_back(std::make_unique<CAudioParamStorage>());
        CAudioParamStorageInfo shape;
        shape.elementSize = 1;
        s->setInfo(shape);
        CAudioParamChangeData run;
        run.storageInfo = shape;
        run.elementCount = 1;
        run.isReplacing = true;
        run.values = &value;
        s->setElements(run);
        return s.get();
    }

private:
    std::vector<std::unique_ptr<CAudioParamStorage>> storages;
};

// A pooled block of length samples of white noise (seed 1) as module's input 0, with the
// module's sub-block length set to length.
class CModuleInput {
public:
    CModuleInput(CAudioModule& module, int length)
    {
        input = module.blockManager->allocSamples(length);
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::generate_n(input.data(), length, [&] { return value(rng); });
        record.data = input.data();
        recordPtr = &record;
        module.inputs[0] = &recordPtr;
        module.inputCount = 1;
        module.blockLength = length;
    }
    ~CModuleInput() { input.release(); }
    CModuleInput(const CModuleInput&) = delete;
    CModuleInput& operator=(const CModuleInput&) = delete;

private:
    dspblk input;
    CAudioBlock record;
    const CAudioBlock* recordPtr = nullptr;
};

} // namespace lumo::bench
