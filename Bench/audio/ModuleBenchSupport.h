#pragma once
// What the single-module benchmarks share: the block length and rate, the "ns/sample" row
// counter, the noise signal, parameter storages holding one value each for slots the
// benchmark binds by hand, and one input block of that noise wired as a module's only input.
#include "CAudioBlock.h"
#include "CAudioModule.h"
#include "CAudioParamStorage.h"
#include "CDSPBlockManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace lumo::bench {

constexpr int BlockLength = 512;
constexpr double Rate = 48000.0;

// Per channel-sample of BlockLength-sample calls.
inline void report(benchmark::State& state)
{
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * BlockLength * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// BlockLength samples of white noise in [-1, 1), seed 1.
inline std::vector<double> noise()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(BlockLength);
    for (double& x : v)
        x = value(rng);
    return v;
}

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

// A pooled block of length samples of that noise (repeated past BlockLength) as module's
// input 0, with the module's sub-block length set to length.
class CModuleInput {
public:
    CModuleInput(CAudioModule& module, int length)
    {
        input = module.blockManager->allocSamples(length);
        const std::vector<double> x = noise();
        for (int i = 0; i < length; ++i)
            input.data()[i] = x[static_cast<size_t>(i) % x.size()];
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
