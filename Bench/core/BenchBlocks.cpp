// Compressed blocks against the bare library calls on the same 1 MB of preset-like data: the
// framework's share (headers, the streaming adapters, the sequence buffer, allocation of the
// result, the end-of-stream check) is the difference between each pair. The store pair reads
// 60 MB of it (about what the largest preset store the bounds accept inflates to) into fresh
// room each time, as a store's first reading does: there the result's room and its first
// touch count as much as the inflating.
#include "CMemoryReader.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"

#include <benchmark/benchmark.h>
#include <liblzf/lzf.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace lumo;

namespace {

constexpr int DataSize = 1 << 20;
constexpr int Tag = 0x73727061;

// Parameter records as presets hold them: counted names, doubles on a coarse grid, small
// integers, with the repetition of a bank of similar programs.
const std::vector<unsigned char>& presetData()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> out;
        std::mt19937 rng(1);
        static const char* const names[] = { "drive", "tone", "level", "gate-threshold", "gate-release", "cabinet",
            "mix", "reverb-size", "reverb-mix", "eq-low", "eq-mid", "eq-high" };
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        while (out.size() < static_cast<size_t>(DataSize)) {
            const char* name = names[rng() % 12];
            const size_t length = std::strlen(name);
            put32(static_cast<uint32_t>(length));
            out.insert(out.end(), name, name + length);
            const double value = static_cast<double>(rng() % 2000) / 16.0 - 40.0;
            unsigned char bits[8];
            std::memcpy(bits, &value, 8);
            out.insert(out.end(), bits, bits + 8);
            put32(rng() % 8);
        }
        out.resize(DataSize);
        return out;
    }();
    return data;
}

void fill(CBuffer<unsigned char, 48>& blob)
{
    const std::vector<unsigned char>& data = presetData();
    blob.allocinit(DataSize);
    std::memcpy(blob.getPtr(), data.data(), data.size());
}

constexpr int StoreSize = 60 << 20;

std::vector<unsigned char> storedBlock(bool lzf, int size = DataSize)
{
    CBuffer<unsigned char, 48> blob;
    fill(blob);
    if (size != DataSize) {
        CBuffer<unsigned char, 48> large;
        large.allocinit(size);
        for (int at = 0; at < size; at += DataSize)
            std::memcpy(large.getPtr() + at, blob.getPtr(), static_cast<size_t>(std::min(DataSize, size - at)));
        blob.moveFrom(large);
    }
    CWriteSeqBuffer seq(32768);
    if (lzf ? seq.writeCompressedDataLZF(blob, Tag) : seq.writeCompressedData(blob, Tag))
        std::abort();
    CBuffer<unsigned char, 48> out;
    seq.moveToBuffer(out);
    return std::vector<unsigned char>(out.getPtr(), out.getPtr() + out.getCapacity());
}

void BM_ZlibBlockWrite(benchmark::State& state)
{
    CBuffer<unsigned char, 48> blob;
    fill(blob);
    for (auto _ : state) {
        CWriteSeqBuffer seq(32768);
        if (seq.writeCompressedData(blob, Tag))
            state.SkipWithError("write failed");
        CBuffer<unsigned char, 48> stored;
        seq.moveToBuffer(stored);
        benchmark::DoNotOptimize(stored.getPtr());
    }
    state.SetBytesProcessed(state.iterations() * DataSize);
}

void BM_ZlibRawCompress(benchmark::State& state)
{
    const std::vector<unsigned char>& data = presetData();
    std::vector<unsigned char> out(compressBound(DataSize));
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, data.data(), DataSize, Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * DataSize);
}

// A stored block of size bytes read back through the reader, and the same bytes through zlib
// alone.
void zlibBlockRead(benchmark::State& state, int size)
{
    const std::vector<unsigned char> block = storedBlock(false, size);
    for (auto _ : state) {
        CMemoryReader reader(block.data(), static_cast<int>(block.size()));
        CBuffer<unsigned char, 48> out;
        if (reader.readCompressedData(out, Tag))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.getPtr());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void zlibRawUncompress(benchmark::State& state, int size)
{
    const std::vector<unsigned char> block = storedBlock(false, size);
    for (auto _ : state) {
        // Fresh memory each time, as the reader's is.
        std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
        uLongf length = static_cast<uLongf>(size);
        if (uncompress(out.get(), &length, block.data() + 12, static_cast<uLong>(block.size() - 12)) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_ZlibBlockRead(benchmark::State& state) { zlibBlockRead(state, DataSize); }
void BM_ZlibRawUncompress(benchmark::State& state) { zlibRawUncompress(state, DataSize); }
void BM_ZlibStoreBlockRead(benchmark::State& state) { zlibBlockRead(state, StoreSize); }
void BM_ZlibStoreRawUncompress(benchmark::State& state) { zlibRawUncompress(state, StoreSize); }

void BM_LZFBlockWrite(benchmark::State& state)
{
    CBuffer<unsigned char, 48> blob;
    fill(blob);
    for (auto _ : state) {
        CWriteSeqBuffer seq(32768);
        if (seq.writeCompressedDataLZF(blob, Tag))
            state.SkipWithError("write failed");
        CBuffer<unsigned char, 48> stored;
        seq.moveToBuffer(stored);
        benchmark::DoNotOptimize(stored.getPtr());
    }
    state.SetBytesProcessed(state.iterations() * DataSize);
}

void BM_LZFRawCompress(benchmark::State& state)
{
    const std::vector<unsigned char>& data = presetData();
    std::vector<unsigned char> out(DataSize + DataSize / 16 + 64);
    for (auto _ : state) {
        if (lzf_compress(data.data(), DataSize, out.data(), static_cast<unsigned>(out.size())) == 0)
            state.SkipWithError("lzf_compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * DataSize);
}

// From a plain memory reader the packed bytes are copied out first; from embedded data they
// are unpacked in place.
template <class Reader>
void BM_LZFBlockRead(benchmark::State& state)
{
    const std::vector<unsigned char> block = storedBlock(true);
    for (auto _ : state) {
        Reader reader(block.data(), static_cast<int>(block.size()));
        CBuffer<unsigned char, 48> out;
        if (reader.readCompressedDataLZF(out, Tag))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.getPtr());
    }
    state.SetBytesProcessed(state.iterations() * DataSize);
}

void BM_LZFRawDecompress(benchmark::State& state)
{
    const std::vector<unsigned char> block = storedBlock(true);
    std::vector<unsigned char> out(DataSize);
    for (auto _ : state) {
        if (lzf_decompress(block.data() + 16, static_cast<unsigned>(block.size() - 16), out.data(), DataSize) !=
            static_cast<unsigned>(DataSize))
            state.SkipWithError("lzf_decompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * DataSize);
}

} // namespace

BENCHMARK(BM_ZlibBlockWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibRawCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibBlockRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibRawUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibStoreBlockRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibStoreRawUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZFBlockWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZFRawCompress)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LZFBlockRead, CMemoryReader)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LZFBlockRead, CMemoryReaderStatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LZFRawDecompress)->Unit(benchmark::kMillisecond);
