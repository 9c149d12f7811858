// One CSV line holding a single quoted cell of 0.25, 0.5 and 1 MB, loaded from memory: the time
// per byte ("per byte") stays the same as the cell grows, so reading a cell is linear in its size.
#include "CCSVTable.h"
#include "CMemoryReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumo;

void BM_CSVCell(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) << 10;
    std::string text = "1,\"";
    for (size_t i = 0; text.size() < bytes; ++i)
        text += i % 61 == 60 ? ',' : static_cast<char>('a' + i % 26);
    text += "\"\n";
    for (auto _ : state) {
        CMemoryReader reader(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        CCSVTable table;
        if (!table.loadFromStream(reader) || table.getValue(0, 1).getLength() < static_cast<int>(bytes) - 8) {
            state.SkipWithError("the cell did not load whole");
            break;
        }
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // Bytes per second inverted: the time per byte.
    state.counters["per byte"] = benchmark::Counter(static_cast<double>(text.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_CSVCell)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
