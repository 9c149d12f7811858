// Hostile preset and bank files refused at their bounds: a bank of a million empty presets (a
// few MB on disk) and a preset block stating 255 MB of zeros. Each load must end in its refusal
// within a fraction of a second and a few MB. "peak MB" is the growth of the resident set's high
// mark over the load, the process's freed memory given back before it starts.
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace lumo;

namespace {

using bench::statusKB;
using bench::restartHighMark;

// The compressed block of the plain bytes, written to a file named after the process.
std::string writeBlockFile(const char* name, const CBuffer<unsigned char, 48>& plain, int tag)
{
    const std::string path = "/tmp/lumo-bench-" + std::to_string(getpid()) + "-" + name;
    CWriteSeqBuffer out(1 << 16);
    if (out.writeCompressedData(plain, tag) != 0)
        std::abort();
    CBuffer<unsigned char, 48> block;
    out.moveToBuffer(block);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.getPtr()), static_cast<std::streamsize>(block.getCapacity()));
    return path;
}

// The bank form of a million presets named "DRVL:x" without items.
const std::string& millionPresetBank()
{
    static const std::string path = [] {
        constexpr int Presets = 1000000;
        CWriteSeqBuffer form(Presets * 14 + 64);
        form.writeString(CString("Huge"));
        form.writeInt32(Presets);
        for (int i = 0; i < Presets; ++i) {
            form.writeString(CString("DRVL:x"));
            form.writeInt32(0);
        }
        CBuffer<unsigned char, 48> plain;
        form.moveToBuffer(plain);
        return writeBlockFile("million.cbf", plain, CAudioPresetBank::FileTag);
    }();
    return path;
}

// A preset block of 255 MB of zeros.
const std::string& zerosPresetBlock()
{
    static const std::string path = [] {
        CBuffer<unsigned char, 48> plain;
        plain.allocinit(255 << 20);
        std::memset(plain.getPtr(), 0, static_cast<size_t>(plain.getCapacity()));
        return writeBlockFile("zeros.cpf", plain, CAudioPreset::FileTag);
    }();
    return path;
}

template <class Record>
void refusedLoad(benchmark::State& state, const std::string& path)
{
    double peakMB = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long before = restartHighMark();
        state.ResumeTiming();
        Record record;
        const long error = record.load(CString(path.c_str()));
        benchmark::DoNotOptimize(record);
        state.PauseTiming();
        peakMB = std::max(peakMB, static_cast<double>(statusKB("VmHWM") - before) / 1024.0);
        if (error == 0) {
            state.SkipWithError("the hostile file was accepted");
            break;
        }
        isError(error);
        state.ResumeTiming();
    }
    state.counters["peak MB"] = peakMB;
}

void BM_MillionPresetBankRefused(benchmark::State& state)
{
    refusedLoad<CAudioPresetBank>(state, millionPresetBank());
}
BENCHMARK(BM_MillionPresetBankRefused)->Unit(benchmark::kMillisecond);

void BM_ZerosPresetBlockRefused(benchmark::State& state)
{
    refusedLoad<CAudioPreset>(state, zerosPresetBlock());
}
BENCHMARK(BM_ZerosPresetBlockRefused)->Unit(benchmark::kMillisecond);

// The files go with the process.
struct RemoveFiles {
    ~RemoveFiles()
    {
        for (const char* name : { "million.cbf", "zeros.cpf" })
            std::remove(("/tmp/lumo-bench-" + std::to_string(getpid()) + "-" + name).c_str());
    }
} removeFiles;

} // namespace
