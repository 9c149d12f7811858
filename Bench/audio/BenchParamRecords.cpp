// Parameter records against the bare library call under them: loading a preset file of 231
// items (resource or file, block reader, preset reader, one pool block per large item) beside
// zlib inflating the same block alone, so the pair's difference is the framework's share; and
// the cost of the most frequent change, one numeric element written into a storage.
#include "CAudioParamStorage.h"
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr int PresetItemCount = 231;

// The state one parameter exports: its definition's full name, then a data set of one or two
// groups of one numeric element, as most of a product's parameters are.
void exportState(CAudioPresetItem& item, int index)
{
    CAudioParamStorageInfo shape;
    CAudioParamStorage storage;
    storage.setInfo(shape);
    const double value = index * 0.125 - 3.0;
    CAudioParamChangeData record;
    record.elementCount = 1;
    record.storageInfo = shape;
    record.values = &value;
    storage.setElements(record);
    if (index % 3 == 0) {
        record.group = 1;
        storage.setElements(record);
    }
    CWriteSeqBuffer out(256);
    if (out.writeString(CString(("plugin.modMain.modDravel.param-" + std::to_string(index)).c_str())) ||
        storage.store(out, -1))
        std::abort();
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    item.data.moveFrom(bytes);
}

// The compressed preset file and the name of the resource that holds it.
const std::vector<unsigned char>& presetFile()
{
    static const std::vector<unsigned char> file = [] {
        CAudioPreset preset;
        preset.name = CString("plugin.modMain:Default");
        for (int i = 0; i < PresetItemCount; ++i)
            exportState(preset.items[CString(("dravel.param-" + std::to_string(i)).c_str())], i);
        CWriteSeqBuffer form(16384);
        if (preset.exportData(form))
            std::abort();
        CBuffer<unsigned char, 48> bytes;
        form.moveToBuffer(bytes);
        CWriteSeqBuffer block(16384);
        if (block.writeCompressedData(bytes, CAudioPreset::FileTag))
            std::abort();
        block.moveToBuffer(bytes);
        return std::vector<unsigned char>(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
    }();
    return file;
}

const CString& resourceName()
{
    static const CString name = [] {
        const std::vector<unsigned char>& file = presetFile();
        CResourceReader::addMemoryResource(CString("bench-preset.cpf"), file.data(), static_cast<int>(file.size()));
        return CString("bench-preset.cpf");
    }();
    return name;
}

// The same bytes as a file in the temporary folder, removed at exit.
const std::string& filePath()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "lumo-bench-preset.cpf").string();
        const std::vector<unsigned char>& file = presetFile();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        std::atexit([] { std::remove((std::filesystem::temp_directory_path() / "lumo-bench-preset.cpf").c_str()); });
        return p;
    }();
    return path;
}

int uncompressedSize()
{
    const std::vector<unsigned char>& file = presetFile();
    return static_cast<int>(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24);
}

void BM_PresetLoadResource(benchmark::State& state)
{
    const CString& name = resourceName();
    for (auto _ : state) {
        CAudioPreset preset;
        if (preset.load(name) || preset.items.getCount() != PresetItemCount)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(preset.items.getCount());
    }
    state.SetBytesProcessed(state.iterations() * uncompressedSize());
}

void BM_PresetLoadFile(benchmark::State& state)
{
    const CString path(filePath().c_str());
    for (auto _ : state) {
        CAudioPreset preset;
        if (preset.load(path) || preset.items.getCount() != PresetItemCount)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(preset.items.getCount());
    }
    state.SetBytesProcessed(state.iterations() * uncompressedSize());
}

// The reference: zlib inflating the block's data into a buffer that is already there.
void BM_PresetBlockZlibInflate(benchmark::State& state)
{
    const std::vector<unsigned char>& file = presetFile();
    std::vector<unsigned char> out(static_cast<size_t>(uncompressedSize()));
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, file.data() + 12, static_cast<uLong>(file.size() - 12)) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * uncompressedSize());
}

// The two halves of a resource load: the compressed block, then the preset form from memory.
void BM_PresetBlockRead(benchmark::State& state)
{
    const CString& name = resourceName();
    for (auto _ : state) {
        CBuffer<unsigned char, 48> bytes;
        if (CAudioPreset::readFileBlock(name, CAudioPreset::FileTag, bytes))
            state.SkipWithError("block read failed");
        benchmark::DoNotOptimize(bytes.getPtr());
    }
    state.SetBytesProcessed(state.iterations() * uncompressedSize());
}

void BM_PresetImport(benchmark::State& state)
{
    CBuffer<unsigned char, 48> bytes;
    if (CAudioPreset::readFileBlock(resourceName(), CAudioPreset::FileTag, bytes))
        std::abort();
    for (auto _ : state) {
        CAudioPreset preset;
        CMemoryReader reader(bytes);
        if (preset.importData(reader))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(preset.items.getCount());
    }
    state.SetBytesProcessed(state.iterations() * uncompressedSize());
}

// One numeric element of a run of eight, as host automation and controls write it.
void BM_StorageSetElementsOne(benchmark::State& state)
{
    CAudioParamStorageInfo shape;
    CAudioParamStorage storage;
    storage.setInfo(shape);
    const double run[8] = {};
    CAudioParamChangeData record;
    record.elementCount = 8;
    record.storageInfo = shape;
    record.values = run;
    storage.setElements(record);
    double value = 0.0;
    record.elementOffset = 3;
    record.elementCount = 1;
    record.values = &value;
    for (auto _ : state) {
        value += 1.0;
        storage.setElements(record);
        benchmark::DoNotOptimize(storage.getGroupValues(0));
    }
}

} // namespace

BENCHMARK(BM_PresetLoadResource);
BENCHMARK(BM_PresetLoadFile);
BENCHMARK(BM_PresetBlockZlibInflate);
BENCHMARK(BM_PresetBlockRead);
BENCHMARK(BM_PresetImport);
BENCHMARK(BM_StorageSetElementsOne);
